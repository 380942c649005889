# The marker file of a stored measurement.
vorlane_fuzz(NAME fuzz_markers
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/fuzzMarkers_Load.cpp
  LIBS vorlane_charts
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/charts/corpus_markers
  SECONDS 20)
