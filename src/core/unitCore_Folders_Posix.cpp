// The special folders on POSIX systems: the XDG folders, through QStandardPaths.
#include "unitCore_Folders.h"

#include <QStandardPaths>

namespace folders {

QString Special(int kind)
{
    switch (kind) {
    case kRoamingAppData: return CleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    case kLocalAppData: return CleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case kDocuments: return CleanFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case kCommonAppData: {
        // The first system-wide entry: the list starts with the user's own writable folder.
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        const QString user = CleanFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        for (const QString& p : all)
            if (CleanFolder(p) != user) return CleanFolder(p);
        return {};
    }
    default: return {};
    }
}

QStringList SettingsFolders()
{
    // ~/.config then /etc/xdg: system settings live under the XDG configuration folders here, not
    // under the common data folder of Special(kCommonAppData).
    QStringList out;
    for (const QString& p : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        out.append(CleanFolder(p));
    return out;
}

}  // namespace folders
