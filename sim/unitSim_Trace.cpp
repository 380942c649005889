/*
 * Renders trace entries as one text line each and keeps them in a bounded list. Adding, copying,
 * clearing and counting take the same mutex, so frames can be recorded while another thread reads.
 */
#include "unitSim_Trace.h"

#include <QMutexLocker>

namespace vsim {

QString TraceEntry::toText() const
{
    // Indexed by the Kind value, so the order must match the enum.
    static const char* const kinds[] = {">", "<", "!", "~"};
    QString line = QStringLiteral("%1 %2 %3").arg(atMs).arg(QLatin1String(kinds[int(kind)]), device);
    if (!bytes.isEmpty()) line += QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' '));
    if (!note.isEmpty()) line += QStringLiteral(" (") + note + QLatin1Char(')');
    if (kind == Kind::Reply && readyAtUs) line += QStringLiteral(" [ready +%1 us]").arg(readyAtUs - atMs * 1000);
    return line;
}

void Trace::add(TraceEntry e)
{
    QMutexLocker lock(&m_mutex);
    // A full list drops its oldest quarter at once: 5000 of 20000.
    if (m_entries.size() >= m_capacity) m_entries.remove(0, m_capacity / 4);
    m_entries.append(std::move(e));
}

QVector<TraceEntry> Trace::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

void Trace::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int Trace::count(TraceEntry::Kind kind) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const auto& e : m_entries) n += e.kind == kind;
    return n;
}

}  // namespace vsim
