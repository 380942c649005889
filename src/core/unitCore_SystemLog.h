#pragma once
// ISystemLog: the daily text log. One file per calendar day (yyyy-mm-dd.txt) in
// <local app data>/<InternalName>/Log/, cp1251, CRLF. The service writes a start header when it is
// created and a Stop footer when it is destroyed; any thread may write in between (one lock).
#include "unitCore_DeviceTime.h"

#include <QMutex>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ISystemLog {
public:
    virtual ~ISystemLog() = default;
    // Appends one line to today's file: code != 0 gives an event line
    // "dd/mm/yyyy hh:nn:ss:zzz xxxxxxxx <indent blanks>text"; code 0 the text alone (empty text:
    // an empty line). Failures to open the file are silent.
    virtual void Write(std::uint32_t code, const QString& text, int indent = 0) = 0;
};

// The moment a line is written: the wall clock and its offset from UTC (unset: the zone could not
// be read, the header then says "time zone error").
struct TLogMoment {
    TWallTime wall;
    std::optional<int> utcOffsetSeconds;

    static TLogMoment now();
};

// What TSystemLog takes from its surroundings; every field has a default from the services, and
// tests replace them (a private folder, a clock that crosses midnight, failing header values).
struct TSystemLogOptions {
    // The log folder; unset: <local app data>/<InternalName>/Log. An empty string means "no folder":
    // nothing is written.
    std::optional<QString> folder;
    std::function<TLogMoment()> clock;
    // The header value of line `line` (1 Version, 5 OS, 6 IP, 7 AppPath, 8 UserAccount). nullopt, an
    // empty text or an exception gives " Unknown (<line>)".
    std::function<std::optional<QString>(int line)> headerValue;
};

class TSystemLog : public ISystemLog {
public:
    static constexpr int kLogLevel = 100;

    TSystemLog();
    explicit TSystemLog(TSystemLogOptions options);
    ~TSystemLog() override;

    void Write(std::uint32_t code, const QString& text, int indent = 0) override;

    // The folder in use, ending with a separator; empty when there is none.
    QString Folder() const { return m_folder; }
    // The file a line written at `moment` goes to.
    QString FileFor(const TWallTime& moment) const;

    // Line builders (exposed for tests and for the dead log's sibling formats).
    static QString EventLine(const TWallTime& t, std::uint32_t code, const QString& text, int indent);
    static QString LabelLine(const QString& label, const QString& value);  // "%-20.20s %s"
    static QString UtcOffsetText(std::optional<int> offsetSeconds);

private:
    void appendLines(const TWallTime& day, const QStringList& lines);
    QString headerValue(int line) const;

    TSystemLogOptions m_options;
    QString m_folder;
    mutable QMutex m_lock;
};

// The default log folder: <local app data>/<InternalName>/Log/ (not created).
QString DefaultLogFolder();

std::shared_ptr<ISystemLog> GetSystemLog();

namespace services {
void InstallSystemLog(std::shared_ptr<ISystemLog> instance);
void ReleaseSystemLog();
}  // namespace services

// Event codes of the core itself (the device manager uses 0x80017650).
namespace logcodes {
constexpr std::uint32_t kCoreNote = 0x80010001;  // start-up notes: skipped language files, failed rows
}
