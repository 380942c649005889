// The windows' built-in Russian texts.
#include "unitUI_Strings.h"

#include "unitCore_StringTable.h"

namespace {
constexpr TStringEntry kUIStrings[] = {
    // The connection wizard's welcome page (the line breaks are carriage returns).
    {5001, "Этот мастер помогает выполнить все необходимые операции\rпо подключению к известному прибору\r"
           "или поиск прибора, если его параметры неизвестны\r\r\r\rПри работе мастера будут выполнены следующие "
           "пункты:\r\r• выбор известного прибора и его подключения\r\r• поиск неизвестного подключенного прибора\r\r"
           "• подключение к прибору\r\r• регистрация прибора в системе"},
    {5005, "Для продолжения нажмите кнопку 'Далее >'"},
    {9102, "Наименование"},
    {9103, "Описание"},
    {9204, "Изменение"},
};
}  // namespace

void RegisterStrings_UI() { RegisterBuiltinStrings(kUIStrings); }
