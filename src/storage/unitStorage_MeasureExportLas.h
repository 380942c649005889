#pragma once
// Exporting a stored gauge measurement as a LAS 2.0 file, what log-analysis software reads: a time
// index (TIME, seconds from the measurement start) as the first curve, one curve per value series
// in physical units (the same columns as the CSV export), NULL -999.25 where a series has no value
// at a time. The start date and time go into ~Well as ISO 8601, the gauge's model, serial and
// bindings into ~Well and ~Parameter. ASCII only: Cyrillic captions are transliterated into the
// descriptions, units get their usual Latin names.
//
// The index must only grow. A gauge whose clock was set back records times that go back; those
// rows are left out, counted in the summary and named in ~Other, never written out of order.
#include <QString>

#include <cstdint>

class QIODevice;
class TMeasureVideMFD;

namespace mfdexport {

struct TLasSummary {
    std::int64_t rows = 0;     // rows of ~A
    std::int64_t leftOut = 0;  // rows whose time was not after the previous one
    int curves = 0;            // curves including the index
};

// Writes the file; false when the device refuses a write.
bool WriteLas(const TMeasureVideMFD& vide, QIODevice& out, TLasSummary* summary = nullptr);

// Latin letters for Cyrillic ones (a simple, readable transliteration); other non-ASCII
// characters become '?'. Never longer than needed, never containing a character below 0x20.
QString Transliterate(const QString& text);
// A unit as LAS writes it: "MPA" for "МПа", "DEGC" for "°C", "V" for "В", ... ; anything else
// transliterated, without spaces, dots or colons (which delimit a LAS line).
QString LasUnit(const QString& unit);

}  // namespace mfdexport
