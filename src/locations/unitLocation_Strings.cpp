/*
 * Registers the locations' built-in texts and looks texts up by number, asking the locale service
 * first and using the caller's fallback last.
 */
#include "unitLocation_Strings.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"

namespace {
constexpr TStringEntry kTexts[] = {
    {locstrings::kNumber, "Номер"},
    {locstrings::kCaption, "Наименование"},
    {locstrings::kDescription, "Описание"},
    {locstrings::kAdd, "Добавить"},
    {locstrings::kEdit, "Изменить"},
    {locstrings::kChange, "Изменение"},
    {locstrings::kSaveFailed, "Не удалось сохранить данные"},
    {locstrings::kDamaged, "Данные повреждены"},
};
}  // namespace

void RegisterStrings_Locations() { RegisterBuiltinStrings(kTexts); }

QString locstrings::Text(int number, const char* fallback)
{
    if (auto locale = GetSystemLocale()) {
        const QString s = locale->GetString(number);
        // An empty answer counts as no text, so the fallback is used as it is without a service.
        if (!s.isEmpty()) return s;
    }
    return QString::fromUtf8(fallback);
}
