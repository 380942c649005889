# The gauge dialog and the download dialog on the virtual bench, with the program's start-up list.
vorlane_gtest(NAME test_ui_gauge_dialog SOURCES testUI_GaugeDialog.cpp
  LIBS vorlane_ui_gauge_dialog vorlane_app vorlane_sim)
