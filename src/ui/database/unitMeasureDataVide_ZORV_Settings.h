#pragma once
// The measurement list's settings file ("zorv.mlv"): the layout and the sort order, section "common",
// keys "Vide", "SortBy", "SortDirect". Read from whatever the file holds: a value out of its range
// gives the default.
#include <QString>

class TIniFile;

namespace measurevide {

struct TListSettings {
    static constexpr int kGrid = 0, kExtGrid = 1, kThumbnails = 2;  // the layouts ("Vide")
    int vide = kGrid;
    int sortBy = 1;      // a column key (TColumnKey); one that sorts nothing leaves the file order
    int sortDirect = 0;  // 0 ascending, 1 descending
    bool operator==(const TListSettings&) const = default;
};

TListSettings ReadListSettings(const TIniFile& ini);
void WriteListSettings(TIniFile& ini, const TListSettings& settings);

}  // namespace measurevide
