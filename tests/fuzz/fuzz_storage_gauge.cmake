# The gauge raw-image decoder over random images, seeded with whole, recording and broken images.
vorlane_fuzz(NAME fuzz_storage_gauge_convert
  SOURCES storage_gauge/fuzzStorageGauge_Convert.cpp
  LIBS vorlane_storage_gauge
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/storage_gauge/corpus_convert
  SECONDS 20)
# The gauge measurement file reader over random containers, seeded with stored measurements.
vorlane_fuzz(NAME fuzz_storage_gauge_measure_file
  SOURCES storage_gauge/fuzzStorageGauge_MeasureFile.cpp
  LIBS vorlane_storage_gauge
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/storage_gauge/corpus_measure_file
  SECONDS 20)
