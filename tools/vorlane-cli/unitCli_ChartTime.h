#pragma once
// Times on the command line of the chart and report commands: a local wall time as the operator
// types it, and the form the commands print it in.
#include "unitCore_DeviceTime.h"
#include "unitExChart_Types.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace clitime {

// "2025-04-11T12:00[:00]", "2025-04-11 12:00[:00]", "11/04/2025 12:00[:00]" or a bare date: local
// wall time, no zone applied.
inline std::optional<TChartTime> Parse(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                               "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd", "dd/MM/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid()) return devicetime::toMs(TWallTime::from(dt.date(), dt.time()));
    }
    return std::nullopt;
}

inline QString Text(TChartTime t) { return charttime::Format(QStringLiteral("dd/mm/yyyy hh:nn:ss"), t); }

}  // namespace clitime
