#pragma once
// Plugs the gauge dialog and the download dialog into the program: the gauge widget's "Развернуть"
// opens the gauge dialog, the gauge's MeasureDownload (the widget's download button, the main
// window after a connection) opens the download dialog, and a closed download dialog refreshes the
// main window's dictionary; the firmware action runs the firmware window's update.
void InstallGaugeDialogs();
