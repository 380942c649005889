# The scheme library's files (wellhead and downhole kinds).
vorlane_fuzz(NAME fuzz_scheme_file
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/schemes/fuzzSchemes_File.cpp
  LIBS vorlane_schemes
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/schemes/corpus_scheme
  SECONDS 20)
