/*
 * Finds out why files in the library folder are missing from the scheme list or were read only in
 * part. FindBrokenShemeFiles walks the folder, skips what the library already lists and passes the
 * rest to diagnose, which tests one condition after another until one fails. FindDamagedShemeFiles
 * instead reads the load reports of schemes that are listed.
 */
#include "unitSchemes_FolderCheck.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"

#include "unitCore_IniFile.h"
#include "unitCore_SafeFile.h"
#include "unitCore_SystemLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString tr8(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

// What keeps a file from the list; empty when it should load (or is of a kind not registered).
QString diagnose(const IApplicationEmbeddedShemes& library, const QString& path)
{
    // Opened here to get the system's reason for a failure, and closed again before TIniFile reads
    // the file by its path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return tr8("файл не открывается: ") + file.errorString();
    file.close();
    TIniFile ini;
    if (!ini.Load(path)) return tr8("файл не читается");
    const QString common = QStringLiteral("common");
    if (!ini.SectionExists(common)) return tr8("нет раздела [common]: это не файл схемы работы");
    const QString uid = ini.ReadString(common, QStringLiteral("DeviceUID")).trimmed();
    if (uid.isEmpty()) return tr8("в разделе [common] не указан DeviceUID");
    const std::optional<TEGUID> kind = TEGUID::fromString(uid);
    if (!kind || kind->isNull()) return tr8("неверный DeviceUID: ") + uid;
    if (!library.KindById(*kind)) return QString();
    // The kind is registered and the checks above passed, yet the library did not list the file,
    // so only a general reason is left.
    return tr8("схема не загружена");
}

}  // namespace

std::vector<TBrokenShemeFile> FindBrokenShemeFiles(const IApplicationEmbeddedShemes& library)
{
    std::vector<TBrokenShemeFile> out;
    const QString folder = library.Folder();
    // QDir takes an empty path as the current directory, so without this return unrelated files
    // would be examined.
    if (folder.isEmpty()) return out;
    QSet<QString> listed;
    for (int i = 0; i < library.ShemeCount(); ++i)
        if (const TEmbeddedSheme* s = library.Sheme(i)) listed.insert(QFileInfo(s->FullPath()).fileName().toUpper());
    // The same choice of files as the folder load: every file whose name holds the extension.
    const QString extension = library.Extension().toUpper();
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // The extension may stand anywhere in the name: with .ext, both A.EXT and a.ext.bak are
        // taken. Upper case on both sides keeps a listed file from being reported over a
        // difference in case.
        if (!name.toUpper().contains(extension) || listed.contains(name.toUpper()) || safefile::IsTemporaryName(name))
            continue;
        const QString error = diagnose(library, QDir(folder).filePath(name));
        if (!error.isEmpty()) out.push_back({name, error, QString()});
    }
    return out;
}

std::vector<TBrokenShemeFile> FindDamagedShemeFiles(const IApplicationEmbeddedShemes& library)
{
    std::vector<TBrokenShemeFile> out;
    for (int i = 0; i < library.ShemeCount(); ++i) {
        const auto* s = dynamic_cast<const TEDeviceZORVSheme*>(library.Sheme(i));
        if (!s) continue;
        const TShemeLoadReport& report = s->LastLoad();
        QStringList what;
        // Two notes and one ignored task give two parts joined by a semicolon, and the notes go
        // into the details one per line.
        if (!report.notes.isEmpty())
            what << tr8("значений прочитано как 0: ") + QString::number(report.notes.size());
        if (report.tasksIgnored > 0) what << tr8("заданий сверх 30 пропущено: ") + QString::number(report.tasksIgnored);
        if (what.isEmpty()) continue;
        out.push_back({QFileInfo(s->FullPath()).fileName(), what.join(QStringLiteral("; ")), report.notes.join(QLatin1Char('\n'))});
    }
    return out;
}
