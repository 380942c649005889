#pragma once
// The windows built in other libraries plug into the main window here: one line per family, in
// unitApp_MainPlugins.cpp (TfrmMain::SetActionHandler, AddPlugin, SetGaugeWidgetFactory; see
// src/ui/main/README.md). Called once, before the main window is made.
void InstallMainWindowPlugins();
