/*
 * Loads the list's layout and sort order from an ini file and writes them back under the same
 * section and key names, which must stay equal in both functions.
 */
#include "unitMeasureDataVide_ZORV_Settings.h"

#include "unitCore_IniFile.h"

namespace measurevide {
namespace {
const QString kSection = QStringLiteral("common");
}

TListSettings ReadListSettings(const TIniFile& ini)
{
    TListSettings s;
    s.vide = ini.ReadInteger(kSection, QStringLiteral("Vide"), TListSettings::kGrid);
    if (s.vide < TListSettings::kGrid || s.vide > TListSettings::kThumbnails) s.vide = TListSettings::kGrid;
    // Not checked against the column keys: SortOrder keeps the listed order for an unknown one.
    s.sortBy = ini.ReadInteger(kSection, QStringLiteral("SortBy"), 1);
    // Only 1 means descending; 2 or -1 is read as 0.
    s.sortDirect = ini.ReadInteger(kSection, QStringLiteral("SortDirect"), 0) == 1 ? 1 : 0;
    return s;
}

void WriteListSettings(TIniFile& ini, const TListSettings& settings)
{
    ini.WriteInteger(kSection, QStringLiteral("Vide"), settings.vide);
    ini.WriteInteger(kSection, QStringLiteral("SortBy"), settings.sortBy);
    ini.WriteInteger(kSection, QStringLiteral("SortDirect"), settings.sortDirect);
}

}  // namespace measurevide
