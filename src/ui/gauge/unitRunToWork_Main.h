#pragma once
// Plugs the run-to-work wizard into the program: the gauge dialog's "Запустить рабочий режим с
// параметрами" opens it for its gauge.
void InstallRunToWorkWindow();
