#pragma once
// Markers: named time ranges of a measurement ("диапазон": begin, end, name, description) that the
// operator places in the chart window. They are kept per measurement in a small INI file beside it.
#include "unitExChart_Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace markerstatus {
constexpr std::int32_t Shown = 0x1;  // drawn on the chart (set for new markers)
}  // namespace markerstatus

// Results of saving a marker file.
namespace markercode {
constexpr int kOk = 0;
constexpr int kWriteFailed = -1;   // the new file could not be written; the old one is untouched
constexpr int kBackupFailed = -2;  // the previous version could not be kept as ".bak"; nothing replaced
constexpr int kReplaceFailed = -3; // the new file could not be put in place; the old one is untouched
}  // namespace markercode

struct TMarkerData {
    std::int32_t Index = 0;    // position in the list when loaded
    std::int32_t Status = 0;   // markerstatus bits
    QString Name;
    QString Description;
    TChartTime Begin = 0;      // ms since 2000
    TChartTime End = 0;
    bool operator==(const TMarkerData&) const = default;
    bool Shown() const { return (Status & markerstatus::Shown) != 0; }
};

class TMarkerItem {
public:
    TMarkerData Data;
};

class TMarkerList {
public:
    virtual ~TMarkerList() = default;
    // A new empty marker at the end.
    TMarkerItem* Add();
    // Ignored out of range.
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // None out of range.
    TMarkerItem* Get(int index) const;
    int IndexOf(const TMarkerItem* item) const;

    // Replaces the list with the file's markers. A missing file gives an empty list. Only the
    // "marker.N" sections that exist are read: a TotalCount far beyond them costs nothing. A marker
    // whose begin or end does not fit a TChartTime (or is no number) is left out; the result is
    // how many were left out, for the caller's log.
    int Load(const QString& path);
    // Writes the list: the new file goes to a temporary file first, the previous version is kept
    // as "<path>.bak" (replacing an older one) and the new file is renamed into place, so a failed
    // save never leaves the measurement without its markers. markercode result.
    int Save(const QString& path) const;

private:
    std::vector<std::unique_ptr<TMarkerItem>> m_items;
};

// The markers of a stored measurement.
class TStorageMarkerList : public TMarkerList {};

namespace markertext {
// A name as a flag label shows it: trimmed, cut to 12 characters plus "…" when longer.
QString ShortName(const QString& name);
}  // namespace markertext
