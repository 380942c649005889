#pragma once
// The program's folders: the special folders of the user and the system, the program's own folders
// under them (named by the version's InternalName, "Vorlane") and "Run".
//
// Two forms give the special folders:
//   Windows (unitCore_Folders_Win32.cpp): the known folders, as Windows gives them
//     1 roaming application data -> FOLDERID_RoamingAppData
//     2 local application data   -> FOLDERID_LocalAppData
//     3 documents                -> FOLDERID_Documents
//     4 common application data  -> FOLDERID_ProgramData
//     With VORLANE_USER_FOLDERS=B set (tests, portable use) they are B/AppData/Roaming,
//     B/AppData/Local, B/Documents and B/ProgramData instead: Windows has no environment form of them.
//   POSIX (unitCore_Folders_Posix.cpp): the XDG folders through QStandardPaths
//     1 -> GenericConfigLocation, 2 -> GenericDataLocation, 3 -> DocumentsLocation,
//     4 -> the first system entry of GenericDataLocation.
#include <QString>
#include <QStringList>

namespace folders {

enum SpecialFolder { kNone = 0, kRoamingAppData = 1, kLocalAppData = 2, kDocuments = 3, kCommonAppData = 4 };

// The special folder of `kind` with '/' separators and without a trailing one; empty for kNone or an
// unknown kind, or when the platform has none. Not created.
QString Special(int kind);

// Where a setting file of the program's family is looked for, the user's folder first, then the
// system's. Windows: roaming, then common application data. POSIX: the XDG configuration folders
// ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS). Callers append their own sub-folder.
QStringList SettingsFolders();

// The program's folder under a special folder: Special(kind)/<InternalName>. Not created.
QString ProgramFolder(int kind);

// "Run", the program's own folder: VORLANE_ROOT when set; otherwise the program file's directory
// when it is writable; otherwise <local app data>/Vorlane. Without a trailing separator.
QString RunDir();

// Whether a file can be made in `dir` now (tried, not guessed from attributes); false for a
// folder that is missing or is not a folder.
bool CanCreateFilesIn(const QString& dir);

// The program file's directory (where language files are installed beside it).
QString ProgramDir();

// A folder path in the form the functions above give: '/' separators, cleaned, no trailing '/'.
QString CleanFolder(const QString& path);

}  // namespace folders
