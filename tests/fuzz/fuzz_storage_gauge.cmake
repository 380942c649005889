# The gauge raw-image decoder over random images, seeded with whole, recording and broken images.
vorlane_fuzz(NAME fuzz_storage_gauge_convert
  SOURCES storage_gauge/fuzzStorageGauge_Convert.cpp
  LIBS vorlane_storage_gauge
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/storage_gauge/corpus_convert
  SECONDS 20)
