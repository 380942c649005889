#pragma once
// What the checked writer needs of the system, one form per platform
// (unitCore_SafeFile_Posix.cpp, unitCore_SafeFile_Win32.cpp). Internal to core.
#include <QFile>
#include <QString>

namespace safefile::platform {

// Asks the system to put the written bytes of an open file on the disk before the rename, so a
// power loss after the rename does not find a renamed but empty file. Best effort: a file system
// that cannot sync is no failure of the save.
void SyncToDisk(QFile& file);

// Renames `from` over `to` in one step; an existing `to` is replaced. (Not "ReplaceFile": windows.h
// makes that name a macro.) False, with the system's
// reason in `why`, when the system refused.
bool RenameOver(const QString& from, const QString& to, QString* why);

}  // namespace safefile::platform
