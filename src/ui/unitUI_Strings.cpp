// The windows' built-in Russian texts.
#include "unitUI_Strings.h"

#include "unitCore_StringTable.h"

namespace {
constexpr TStringEntry kUIStrings[] = {
    {9102, "Наименование"},
    {9103, "Описание"},
    {9204, "Изменение"},
};
}  // namespace

void RegisterStrings_UI() { RegisterBuiltinStrings(kUIStrings); }
