// The measurement list's settings file ("zorv.mlv") over arbitrary content: the values read are
// always in their ranges, and written back into the same file they read back unchanged.
#include "unitCore_IniFile.h"
#include "unitMeasureDataVide_ZORV_Settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using measurevide::TListSettings;
    TIniFile ini;
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const TListSettings read = measurevide::ReadListSettings(ini);
    if (read.vide < TListSettings::kGrid || read.vide > TListSettings::kThumbnails) std::abort();
    if (read.sortDirect != 0 && read.sortDirect != 1) std::abort();
    measurevide::WriteListSettings(ini, read);
    TIniFile back;
    back.LoadFromBytes(ini.ToBytes());
    if (!(measurevide::ReadListSettings(back) == read)) std::abort();
    return 0;
}
