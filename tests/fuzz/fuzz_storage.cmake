# Storage: the container loader and series loading, seeded with the container and series edge cases
# (regenerate the seeds with storage/make_corpus.py).
vorlane_fuzz(NAME fuzz_storage_load
  SOURCES storage/fuzzStorage_Load.cpp
  LIBS vorlane_storage
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/storage/corpus_load
  SECONDS 20)
vorlane_fuzz(NAME fuzz_storage_series
  SOURCES storage/fuzzStorage_Series.cpp
  LIBS vorlane_storage
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/storage/corpus_series
  SECONDS 20)
