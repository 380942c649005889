#include "benchProcessCpu.h"

#include <QFile>
#include <QList>

#include <unistd.h>

std::int64_t ProcessCpuMs(std::int64_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold blanks: count from after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields 14 and 15 (utime, stime) are the 12th and 13th after the name.
    if (fields.size() < 13) return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks;
}
