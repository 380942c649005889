// The built-in texts of the resource module, the main window and the small input dialogs.
#include "unitRES_controls.h"
#include "unitCore_Strings.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"

namespace {
constexpr TStringEntry kResourceStrings[] = {
    {94, "Отменить"},
    {95, "Вырезать"},
    {96, "Копировать"},
    {97, "Вставить"},
    {98, "Удалить"},
    {99, "Выделить все"},
    {201, "https://vorlane.example/"},
    {202, "mailto:support@vorlane.example"},
    {203, "mailto:service@vorlane.example"},
    {204, "Необходима техподдержка по системе"},
    {2301, "Выполнить ввод данных вручную"},
    {2401, "Использовать дату и время системы"},
    {3002, "Если выбрать этот вариант установки даты и времени то в прибор будет переданы текущие дата и время "
           "установленные в данный момент в системе"},
    {5302, "Настройки"},
    {5303, "Справочники"},
    {5304, "Общие"},
    {5305, "Автоматизация"},
    {5306, "Источники питания"},
    {9001, "Система"},
    {9002, "Подсистема"},
    {9003, "Версия"},
    {9004, "Авторские права"},
    {9104, "Дата"},
    {9105, "Время"},
    {9106, "Время системы"},
    {9111, "Цвет"},
    {9201, "Добавить"},
    {9203, "Изменить"},
    {9205, "Удалить"},
    {9301, "Прибор"},
    {9401, "Значение"},
    {9402, "Введите значение"},
};
}  // namespace

void RegisterStrings_Resources() { RegisterBuiltinStrings(kResourceStrings); }

QString ResString(int number)
{
    // The static's initializer runs once, on the first call, and both tables are registered inside
    // it, so no lookup below can come before them. Later calls go straight to the lookup.
    static const bool registered = (RegisterStrings_Resources(), RegisterStrings_Core(), true);
    (void)registered;
    // While a locale exists it answers for the number; the built-in table is asked directly only
    // without one.
    if (auto locale = GetSystemLocale()) return locale->GetString(number);
    return BuiltinString(number);
}

// The Russian text itself is the key, so this needs no number and no registered table, and without
// a locale the text comes back unchanged. The bytes are read as UTF-8, so the caller must pass the
// key in that encoding.
QString ResText(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}
