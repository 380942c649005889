# The gauge family's measurement actions (resource module) and the measurement edit dialog.
vorlane_library(NAME vorlane_ui_gauge_resource
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/unitZORV_Resource.h ${CMAKE_CURRENT_LIST_DIR}/unitZORV_Resource.cpp
  DEPS vorlane_ui_resources Qt6::Widgets)
