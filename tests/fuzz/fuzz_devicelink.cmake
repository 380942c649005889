# Device link: the reply parser and the early exception check over arbitrary device bytes.
vorlane_fuzz(NAME fuzz_devicelink_reply
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/devicelink/fuzzDeviceLink_Reply.cpp
  LIBS vorlane_devicelink
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/devicelink/corpus_reply
  SECONDS 20)
