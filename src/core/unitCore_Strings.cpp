// The core's built-in Russian texts.
#include "unitCore_Strings.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"

#include <QString>

namespace {

// The numbers must stay equal to the constants in corestrings: 153, for example, is kCancel. The
// locale service also reads many of them as plain literals when it fills the standard dialog
// texts.
constexpr TStringEntry kCoreStrings[] = {
    {100, "Предупреждение"},
    {101, "Ошибка"},
    {102, "Информация"},
    {103, "Подтверждение"},
    {104, "Неизвестно"},
    {150, "&Да"},
    {151, "&Нет"},
    {152, "OK"},
    {153, "Отмена"},
    {154, "П&рервать"},
    {155, "&Повторить"},
    {156, "Про&должить"},
    {157, "&Все"},
    {158, "Н&ет для всех"},
    {159, "Д&а для всех"},
    {160, "&Справка"},
    {161, "< Назад"},
    {162, "Далее >"},
    {163, "Закрыть"},
    {164, "Готово"},
    {165, "Сохранить"},
    {167, "О программе"},
    {168, "Язык"},
    {1001, "Вы действительно желаете закончить работу в программе?"},
    {1002, "Закончить работу"},
    {1005, "Вы уверены что желаете удалить эти данные?"},
    {1009, "Извините\nРежим пока не реализован"},
    {1010, "Извините\nДанных по заданным критериям нет"},
};

}  // namespace

void RegisterStrings_Core()
{
    RegisterBuiltinStrings(kCoreStrings);
}

QString CoreString(int number)
{
    // The initialiser of this static runs once, on the first call, so the built-in table holds the
    // core texts even when nobody registered them earlier.
    static const bool registered = (RegisterStrings_Core(), true);
    (void)registered;
    // The first call may build the locale service here.
    if (auto locale = GetSystemLocale()) return locale->GetString(number);
    return BuiltinString(number);
}
