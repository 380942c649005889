# The run-to-work wizard on the virtual bench, with the program's start-up list.
vorlane_gtest(NAME test_ui_gauge_runtowork
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testUI_RunToWork.cpp
  LIBS vorlane_ui_gauge_runtowork vorlane_app vorlane_sim)
