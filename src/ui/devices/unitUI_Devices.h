#pragma once
// Plugs the device windows into the main window: the gauge widgets of the connected panel and the
// connection wizard behind "Добавить", "Выполнить поиск" and the panel's clickable label.
void InstallDeviceWindows();
