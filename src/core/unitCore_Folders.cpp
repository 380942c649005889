#include "unitCore_Folders.h"

#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace folders {

namespace {

QString clean(const QString& path)
{
    if (path.isEmpty()) return {};
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p;
}

}  // namespace

QString Special(int kind)
{
    switch (kind) {
    case kRoamingAppData: return clean(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    case kLocalAppData: return clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case kDocuments: return clean(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    case kCommonAppData: {
        // The first system-wide entry: the list starts with the user's own writable folder.
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        for (const QString& p : all)
            if (clean(p) != clean(user)) return clean(p);
        return {};
    }
    default: return {};
    }
}

QString ProgramFolder(int kind)
{
    const QString base = Special(kind);
    if (base.isEmpty()) return {};
    QString name = GetSystemVersion()->InternalName();
    if (name.isEmpty() || name == QLatin1String("N/A")) name = QStringLiteral("Vorlane");
    return base + '/' + name;
}

QString ProgramDir()
{
    if (!QCoreApplication::instance()) return {};
    return clean(QCoreApplication::applicationDirPath());
}

QString RunDir()
{
    const QString root = qEnvironmentVariable("VORLANE_ROOT");
    if (!root.isEmpty()) return clean(QDir(root).absolutePath());
    const QString dir = ProgramDir();
    if (!dir.isEmpty() && QFileInfo(dir).isWritable()) return dir;
    return ProgramFolder(kLocalAppData);
}

}  // namespace folders
