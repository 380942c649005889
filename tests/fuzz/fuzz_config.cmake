# The configuration files' JSON parser.
vorlane_fuzz(NAME fuzz_config_json
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/config/fuzz_json.cpp
  LIBS vorlane_config
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/config/corpus_json
  SECONDS 20)
