/*
 * Puts the unit names into the built-in string table under fixed ids, where a full name's id is
 * its short name's id plus 1000, as in 20101 and 21101.
 */
#include "unitSensors_Strings.h"

#include "unitCore_StringTable.h"

#include <array>

void RegisterStrings_Sensors()
{
    // The size must follow the list: an extra text fails to compile, while a removed one leaves an
    // empty entry that is registered too.
    static constexpr std::array<TStringEntry, 12> kTexts = {{
        {sensorstring::kCelsius, "°C"},
        {sensorstring::kMPa, "МПа"},
        {sensorstring::kAtm, "атм"},
        {sensorstring::kBar, "бар"},
        {sensorstring::kKgfCm2, "кгс/см2"},
        {sensorstring::kPsi, "psi"},
        {sensorstring::kCelsiusFull, "Градус цельсия"},
        {sensorstring::kMPaFull, "МПаскаль (ньютон на квадратный метр)"},
        {sensorstring::kAtmFull, "Атмосфера физическая"},
        {sensorstring::kBarFull, "Бар"},
        {sensorstring::kKgfCm2Full, "Килограмм-сила на квадратный сантиметр"},
        {sensorstring::kPsiFull, "Фунт-сила на квадратный дюйм"},
    }};
    RegisterBuiltinStrings(kTexts);
}
