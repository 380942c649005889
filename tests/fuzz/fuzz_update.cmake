# The update server's replies: statuses, package descriptions, login chunks.
vorlane_fuzz(NAME fuzz_update_replies
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/update/fuzzUpdate_Replies.cpp
  LIBS vorlane_update
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/update/corpus_replies
  SECONDS 20)
