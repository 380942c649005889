# The measurement list's settings file.
vorlane_fuzz(NAME fuzz_measure_list_settings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/fuzzMeasureList_Settings.cpp
  LIBS vorlane_ui_measurelist_settings
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/ui/corpus_list_settings
  SECONDS 20)
