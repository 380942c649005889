# The run-to-work wizard and its entry (vorlane_ui_gauge_runtowork); its installation as the gauge
# dialog's run-to-work window (vorlane_ui_gauge_runtowork_main), kept apart so that neither window
# library needs the other.
vorlane_library(NAME vorlane_ui_gauge_runtowork
  SOURCES
    unitRunToWork_Logic.h unitRunToWork_Logic.cpp
    unitEDevice_MFD_ZORV_Dialog_RunToWork.h unitEDevice_MFD_ZORV_Dialog_RunToWork.cpp
    unitRunToWork.h unitRunToWork.cpp
  DEPS vorlane_gauge vorlane_schemes vorlane_sensors vorlane_devicemodel vorlane_ui_schemes vorlane_ui_dialogs
       vorlane_ui_resources vorlane_ui_deviceinfo vorlane_core Qt6::Widgets)

vorlane_library(NAME vorlane_ui_gauge_runtowork_main
  SOURCES
    unitRunToWork_Main.h unitRunToWork_Main.cpp
  DEPS vorlane_ui_gauge_runtowork vorlane_ui_gauge_dialog)
