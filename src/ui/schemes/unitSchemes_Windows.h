#pragma once
// Installs the scheme windows as the schemes' hooks: the task editor and the check dialog.
void InstallShemeWindows();
