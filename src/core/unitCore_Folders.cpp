#include "unitCore_Folders.h"

#include "unitCore_SystemVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

// Special() and SettingsFolders() are in unitCore_Folders_Win32.cpp and unitCore_Folders_Posix.cpp.
namespace folders {

QString CleanFolder(const QString& path)
{
    if (path.isEmpty()) return {};
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    while (p.size() > 1 && p.endsWith('/')) p.chop(1);
    return p;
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
    return CleanFolder(QCoreApplication::applicationDirPath());
}

QString RunDir()
{
    const QString root = qEnvironmentVariable("VORLANE_ROOT");
    if (!root.isEmpty()) return CleanFolder(QDir(root).absolutePath());
    const QString dir = ProgramDir();
    if (!dir.isEmpty() && CanCreateFilesIn(dir)) return dir;
    return ProgramFolder(kLocalAppData);
}

bool CanCreateFilesIn(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return false;
    // Only a trial tells: on NTFS QFileInfo::isWritable reads the read-only attribute, not the
    // folder's access rights, so "Program Files" looks writable to a user who may not write there.
    QTemporaryFile trial(dir + QStringLiteral("/.vorlane-write-trial-XXXXXX"));
    return trial.open();  // removed again when `trial` goes
}

}  // namespace folders
