# The gauge family's measurement actions (resource module) and the measurement edit dialog.
vorlane_library(NAME vorlane_ui_gauge_resource
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/unitZORV_Resource.h ${CMAKE_CURRENT_LIST_DIR}/unitZORV_Resource.cpp
  DEPS vorlane_ui_resources Qt6::Widgets)

# The measurement edit dialog and the editing of a stored measurement's info.
vorlane_library(NAME vorlane_ui_gauge_measure_edit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/unitEDevice_MFD_ZORV_Dialog_MeasureEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/unitEDevice_MFD_ZORV_Dialog_MeasureEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unitMeasure_EditStored.h ${CMAKE_CURRENT_LIST_DIR}/unitMeasure_EditStored.cpp
  DEPS vorlane_ui_locations vorlane_locations vorlane_storage_gauge vorlane_ui_resources vorlane_core Qt6::Widgets)
