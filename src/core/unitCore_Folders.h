#pragma once
// The program's folders. The Windows special folders map to QStandardPaths:
//   1 roaming application data -> GenericConfigLocation
//   2 local application data   -> GenericDataLocation
//   3 documents                -> DocumentsLocation
//   4 common application data  -> the first system entry of GenericDataLocation
// The program's own folders under them are named by the version's InternalName ("Vorlane").
#include <QString>

namespace folders {

enum SpecialFolder { kNone = 0, kRoamingAppData = 1, kLocalAppData = 2, kDocuments = 3, kCommonAppData = 4 };

// The special folder of `kind` without a trailing separator; empty for kNone or an unknown kind,
// or when the platform has none.
QString Special(int kind);

// The program's folder under a special folder: Special(kind)/<InternalName>. Not created.
QString ProgramFolder(int kind);

// "Run", the program's own folder: VORLANE_ROOT when set; otherwise the program file's directory
// when it is writable; otherwise <local app data>/Vorlane. Without a trailing separator.
QString RunDir();

// The program file's directory (where language files are installed beside it).
QString ProgramDir();

}  // namespace folders
