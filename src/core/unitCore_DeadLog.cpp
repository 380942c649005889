/*
 * Builds dated error entries and appends them to one file per day. Append supplies the default
 * folder and the current wall time to AppendAt, which uses that one moment for both the file name
 * and the entry's heading. A process-wide mutex covers folder creation, opening and writing, so
 * entries from different threads do not mix.
 */
#include "unitCore_DeadLog.h"

#include "unitCore_CP1251.h"
#include "unitCore_DateFormat.h"
#include "unitCore_Folders.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace deadlog {

namespace {
QMutex& lock()
{
    static QMutex m;
    return m;
}
}  // namespace

QString Folder()
{
    return folders::ProgramFolder(folders::kLocalAppData);
}

QString FileFor(const QString& folder, const TWallTime& day)
{
    return folder + '/' + FormatDateTime(QStringLiteral("yyyy-mm-dd"), day) + QStringLiteral(".dead.log");
}

QByteArray Entry(const TWallTime& when, const QString& text, const QString& identifier)
{
    QString body = text;
    // CRLF is folded to LF first; otherwise the CR step would turn one break into two. "a\r\nb\rc"
    // becomes "a\nb\nc", then "a\r\nb\r\nc".
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QString all = DateTimeToStr(when) + "\r\n\r\n" + body + "\r\n\r\n" + identifier + "\r\n" +
                        QString(70, QLatin1Char('-')) + "\r\n";
    return cp1251::encode(all);
}

bool AppendAt(const QString& folder, const TWallTime& when, const QString& text, const QString& identifier)
{
    if (folder.isEmpty()) return false;
    QMutexLocker guard(&lock());
    if (!QDir().mkpath(folder)) return false;
    QFile f(FileFor(folder, when));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = Entry(when, text, identifier);
    return f.write(bytes) == bytes.size();
}

bool Append(const QString& text, const QString& identifier)
{
    return AppendAt(Folder(), TWallTime::now(), text, identifier);
}

}  // namespace deadlog
