# Tests of the measurement actions and the measurement edit dialog.
vorlane_gtest(NAME test_ui_gauge_resource
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testUI_ZORV_Resource.cpp
  LIBS vorlane_ui_gauge_resource)
vorlane_gtest(NAME test_ui_gauge_measure_edit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testUI_MeasureEdit.cpp
  LIBS vorlane_ui_gauge_measure_edit vorlane_database)
