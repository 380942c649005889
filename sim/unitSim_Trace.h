#pragma once
// Trace: every frame the bench receives and sends, and every fault it applies, in order. Tests
// read it to see what went over the wire; the tool prints it.
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include <cstdint>

namespace vsim {

struct TraceEntry {
    enum class Kind { Request, Reply, Fault, Event };
    std::int64_t atMs = 0;  // bench time
    QString device;         // the device path, or a name
    Kind kind = Kind::Event;
    QByteArray bytes;
    QString note;
    // A reply: the bench time it is ready to be read, in µs since 2000 (write time + line delay).
    std::int64_t readyAtUs = 0;

    QString toText() const;
};

class Trace {
public:
    explicit Trace(int capacity = 20000) : m_capacity(capacity) {}

    void add(TraceEntry e);
    QVector<TraceEntry> entries() const;
    void clear();
    int count(TraceEntry::Kind kind) const;

private:
    mutable QMutex m_mutex;
    QVector<TraceEntry> m_entries;
    int m_capacity;
};

}  // namespace vsim
