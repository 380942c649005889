/*
 * Builds the log's lines and appends them to a file chosen by the date of the moment being logged.
 * The constructor settles the clock and the folder, then writes the whole start header as one
 * batch; Write adds single lines and the destructor adds the footer. All three read the clock once
 * per call and hand their lines to appendLines, the one place that touches the file and takes the
 * lock. With no usable folder FileFor returns an empty path, and appendLines drops the lines.
 */
#include "unitCore_SystemLog.h"

#include "unitCore_CP1251.h"
#include "unitCore_DateFormat.h"
#include "unitCore_Folders.h"
#include "unitCore_Service.h"
#include "unitCore_SystemVersion.h"
#include "unitCore_WindowsNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

// The position in this table is the line number used by the constructor's switch, by
// defaultHeaderValue and in the "Unknown" text, so reordering the labels means changing all of
// them.
const char* const kLabels[9] = {"Start", "Version", "ID", "Loglevel", "License", "OS", "IP", "AppPath", "UserAccount"};

QString stamp(const TWallTime& t)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss:zzz"), t);
}

// A line may not carry its own line break into the file.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

std::optional<QString> defaultHeaderValue(int line)
{
    switch (line) {
    case 1: return GetSystemVersion()->FileVersion();
    case 5: return GetWindowsNames()->OSName();
    case 6: return GetWindowsNames()->HostAddress();
    case 7:
        // Without an application object there is no program path to ask for, so the header shows "
        // Unknown (7)".
        if (!QCoreApplication::instance()) return std::nullopt;
        return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    case 8: return GetWindowsNames()->UserName();
    default: return std::nullopt;
    }
}

TServiceSlot<ISystemLog>& slot()
{
    static TServiceSlot<ISystemLog> s([] { return std::make_shared<TSystemLog>(); });
    return s;
}

}  // namespace

TLogMoment TLogMoment::now()
{
    const QDateTime n = QDateTime::currentDateTime();
    TLogMoment m;
    m.wall = TWallTime::from(n.date(), n.time());
    // An invalid time leaves the offset unset, which UtcOffsetText turns into its error text.
    if (n.isValid()) m.utcOffsetSeconds = n.offsetFromUtc();
    return m;
}

QString DefaultLogFolder()
{
    const QString base = folders::ProgramFolder(folders::kLocalAppData);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Log/");
}

TSystemLog::TSystemLog() : TSystemLog(TSystemLogOptions{}) {}

TSystemLog::TSystemLog(TSystemLogOptions options) : m_options(std::move(options))
{
    if (!m_options.clock) m_options.clock = &TLogMoment::now;
    // An unset folder selects the default, while a set but empty one stays empty and switches
    // writing off.
    QString folder = m_options.folder ? *m_options.folder : DefaultLogFolder();
    if (!folder.isEmpty()) {
        if (!folder.endsWith('/')) folder += '/';
        // A folder that cannot be made leaves the log silent; the program goes on.
        if (QDir().mkpath(folder)) m_folder = folder;
    }

    const TLogMoment now = m_options.clock();
    QStringList lines;
    lines << QString();
    for (int i = 0; i < 9; ++i) {
        const QString label = QString::fromLatin1(kLabels[i]) + ':';
        QString value;
        switch (i) {
        case 0: value = stamp(now.wall) + " (" + UtcOffsetText(now.utcOffsetSeconds) + ")"; break;
        case 2:
        case 4: value = QStringLiteral("---"); break;
        case 3: value = QString::number(kLogLevel); break;
        default: value = headerValue(i); break;
        }
        lines << LabelLine(label, value);
    }
    lines << QString();
    // The file is chosen by the same moment that stamps the Start line, so both carry one date
    // even if midnight passes while the header values are gathered.
    appendLines(now.wall, lines);
}

TSystemLog::~TSystemLog()
{
    const TLogMoment now = m_options.clock();
    appendLines(now.wall, {QString(), LabelLine(QStringLiteral("Stop:"),
                                                stamp(now.wall) + " (" + UtcOffsetText(now.utcOffsetSeconds) + ")")});
}

QString TSystemLog::headerValue(int line) const
{
    std::optional<QString> v;
    try {
        // The value may come from a supplied function that throws; catching it here keeps the
        // constructor, and so the log, alive.
        v = m_options.headerValue ? m_options.headerValue(line) : defaultHeaderValue(line);
    } catch (...) {
        v.reset();
    }
    if (!v || v->isEmpty()) return QStringLiteral(" Unknown (%1)").arg(line);
    return oneLine(*v);
}

void TSystemLog::Write(std::uint32_t code, const QString& text, int indent)
{
    const TLogMoment now = m_options.clock();
    appendLines(now.wall, {code != 0 ? EventLine(now.wall, code, text, indent) : oneLine(text)});
}

QString TSystemLog::FileFor(const TWallTime& moment) const
{
    if (m_folder.isEmpty()) return {};
    return m_folder + FormatDateTime(QStringLiteral("yyyy-mm-dd"), moment) + QStringLiteral(".txt");
}

void TSystemLog::appendLines(const TWallTime& day, const QStringList& lines)
{
    // The lock is held from choosing the path to closing the file, so the lines of one batch stay
    // together when several threads write.
    QMutexLocker guard(&m_lock);
    const QString path = FileFor(day);
    if (path.isEmpty()) return;
    QByteArray bytes;
    for (const QString& l : lines) bytes += cp1251::encode(l) + "\r\n";
    // The file is opened for each write, so the date is evaluated anew and a write after midnight
    // goes to the new day's file.
    QFile f(path);
    // ReadWrite creates a new file but does not truncate an existing one; the seek to the end then
    // makes this an append.
    if (!f.open(QIODevice::ReadWrite)) return;
    if (!f.seek(f.size())) return;
    f.write(bytes);
    f.close();
}

QString TSystemLog::EventLine(const TWallTime& t, std::uint32_t code, const QString& text, int indent)
{
    return stamp(t) + ' ' + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')) + ' ' +
           QString(qMax(0, indent), QLatin1Char(' ')) + oneLine(text);
}

QString TSystemLog::LabelLine(const QString& label, const QString& value)
{
    // "Stop:" is padded with 15 blanks to 20 characters, so values line up in column 22; a longer
    // label is cut.
    return label.left(20).leftJustified(20, QLatin1Char(' ')) + ' ' + value;
}

QString TSystemLog::UtcOffsetText(std::optional<int> offsetSeconds)
{
    if (!offsetSeconds) return QStringLiteral("time zone error");
    // Windows keeps the bias (UTC minus local, in minutes); "+" when local time is ahead of UTC.
    const int biasMinutes = -(*offsetSeconds / 60);
    // The sign is chosen from the bias and the digits from its absolute value: 10800 s gives bias
    // -180 and "UTC+03:00", -12600 s gives bias 210 and "UTC-03:30".
    const int a = std::abs(biasMinutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(biasMinutes < 0 ? '+' : '-')
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

std::shared_ptr<ISystemLog> GetSystemLog()
{
    return slot().Get();
}

namespace services {
void InstallSystemLog(std::shared_ptr<ISystemLog> instance) { slot().Install(std::move(instance)); }
void ReleaseSystemLog() { slot().Release(); }
}  // namespace services
