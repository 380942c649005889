# The object location files (field, pad, well), as the program loads them at start.
vorlane_fuzz(NAME fuzz_locations
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/locations/fuzzLocations_Load.cpp
  LIBS vorlane_locations
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/locations/corpus_locations
  SECONDS 20)
