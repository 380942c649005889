vorlane_fuzz(NAME fuzz_calibrate
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sensors/fuzz_calibrate.cpp
  LIBS vorlane_sensors
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/sensors/corpus_calibrate
  SECONDS 20)
