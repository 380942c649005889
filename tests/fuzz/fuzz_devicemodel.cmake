# A gauge program file: the header check and the loader's data chunks.
vorlane_fuzz(NAME fuzz_firmware_file
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/devicemodel/fuzzFirmware_File.cpp
  LIBS vorlane_devicemodel
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/devicemodel/corpus_firmware
  SECONDS 20)
