#pragma once
// Plugs the update window into the main window: its action "Обновление" (actFileUpdate) opens
// TfrmApplicationUpdate modally. Called once by the program before the main window is made.
void InstallApplicationUpdateWindow();
