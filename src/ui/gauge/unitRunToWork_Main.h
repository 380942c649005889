#pragma once
// The main window's way into the run-to-work wizard while the gauge dialog is not there: the
// "Устройство" menu gets "Запустить рабочий режим с параметрами" for a connected gauge (asked
// which one when several are connected).
void InstallRunToWorkMainWindow();
