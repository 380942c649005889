# The firmware update window group: file choice, confirmation, progress with abort and the outcome.
vorlane_library(NAME vorlane_ui_gauge_firmware
  SOURCES
    unitFirmware_Update.h unitFirmware_Update.cpp
  DEPS vorlane_devicemodel vorlane_ui_resources vorlane_ui_deviceinfo vorlane_config vorlane_core Qt6::Widgets)
