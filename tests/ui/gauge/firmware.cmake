# The firmware update window group on the virtual bench (the device model's bench fixture).
vorlane_gtest(NAME test_ui_gauge_firmware
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testUI_Firmware.cpp
          ${CMAKE_SOURCE_DIR}/tests/devicemodel/unitTest_DeviceBench.h
          ${CMAKE_SOURCE_DIR}/tests/devicemodel/unitTest_DeviceBench.cpp
  LIBS vorlane_ui_gauge_firmware vorlane_ui_process vorlane_sim)
target_include_directories(test_ui_gauge_firmware PRIVATE ${CMAKE_SOURCE_DIR}/tests/devicemodel)
