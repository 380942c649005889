// The special folders on Windows: the known folders (SHGetKnownFolderPath), or the stand-ins under
// VORLANE_USER_FOLDERS.
#include "unitCore_Folders.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace folders {

namespace {

QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    QString out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = QString::fromWCharArray(path);
    CoTaskMemFree(path);  // owed even when the call failed
    return CleanFolder(out);
}

// The known folders' layout under one base folder, as a profile folder holds them.
QString underUserFolders(const QString& base, int kind)
{
    const QString b = CleanFolder(QDir(QDir::fromNativeSeparators(base)).absolutePath());
    switch (kind) {
    case kRoamingAppData: return b + QStringLiteral("/AppData/Roaming");
    case kLocalAppData: return b + QStringLiteral("/AppData/Local");
    case kDocuments: return b + QStringLiteral("/Documents");
    case kCommonAppData: return b + QStringLiteral("/ProgramData");
    default: return {};
    }
}

}  // namespace

QString Special(int kind)
{
    const QString base = qEnvironmentVariable("VORLANE_USER_FOLDERS");
    if (!base.isEmpty()) return underUserFolders(base, kind);
    switch (kind) {
    case kRoamingAppData: return knownFolder(FOLDERID_RoamingAppData);
    case kLocalAppData: return knownFolder(FOLDERID_LocalAppData);
    case kDocuments: return knownFolder(FOLDERID_Documents);
    case kCommonAppData: return knownFolder(FOLDERID_ProgramData);
    default: return {};
    }
}

QStringList SettingsFolders()
{
    QStringList out;
    for (int kind : {kRoamingAppData, kCommonAppData})
        if (const QString f = Special(kind); !f.isEmpty()) out.append(f);
    return out;
}

}  // namespace folders
