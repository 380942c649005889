# The gauge dialog and the download dialog, with what plugs them into the program.
vorlane_library(NAME vorlane_ui_gauge_dialog
  SOURCES
    unitGauge_DialogHooks.h unitGauge_DialogHooks.cpp
    unitEDevice_MFD_ZORV_Dialog_Main.h unitEDevice_MFD_ZORV_Dialog_Main.cpp
    unitEDevice_MFD_ZORV_Dialog_Download.h unitEDevice_MFD_ZORV_Dialog_Download.cpp
    unitGauge_Dialogs.h unitGauge_Dialogs.cpp
  DEPS vorlane_ui_gauge_firmware vorlane_ui_devices vorlane_ui_main vorlane_ui_dialogs vorlane_ui_locations vorlane_ui_deviceinfo
       vorlane_ui_resources vorlane_storage_gauge vorlane_gauge vorlane_schemes vorlane_locations vorlane_config
       vorlane_core Qt6::Widgets)
