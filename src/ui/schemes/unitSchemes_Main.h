#pragma once
// The main window's "Редактор" opens the scheme library window; also installs the task editor, the
// check dialog and the library window as the schemes' hooks.
void InstallShemeMainWindow();
