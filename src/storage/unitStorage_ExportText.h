#pragma once
// The texts the table exports write for every row, appended straight to a byte buffer: millions of
// rows go through these, so nothing here makes a QString or a locale lookup. Each gives the bytes
// of the Qt call named beside it (the tests compare them over many values).
#include <QByteArray>

#include <cstdint>

namespace mfdexport {

// QByteArray::number(v, 'g', 10), but for a value exactly half-way between two texts, which goes
// to the even one (Qt rounds it up).
void AppendGeneral10(QByteArray& out, double v);
// QByteArray::number(v, 'f', decimals), 0 <= decimals <= 9, but for a value exactly half-way
// between two texts, which goes to the even one (Qt rounds it up).
void AppendFixed(QByteArray& out, double v, int decimals);

// IsoTime(ms).toLatin1() ("yyyy-MM-ddTHH:mm:ss.zzz", device wall time), with the date's text kept
// from the row before while the day stays the same.
class TIsoTimeWriter {
public:
    void Append(QByteArray& out, std::int64_t msSince2000);

private:
    std::int64_t m_day = -1;
    char m_date[10] = {};  // "yyyy-MM-dd"
};

}  // namespace mfdexport
