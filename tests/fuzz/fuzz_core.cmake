# The INI reader and writer, language-file escapes and date masks.
vorlane_fuzz(NAME fuzz_core_ini
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/fuzzCore_Ini.cpp
  LIBS vorlane_core
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/core/corpus_ini
  SECONDS 20)
