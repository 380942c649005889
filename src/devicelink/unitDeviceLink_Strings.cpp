// The device link's numbered texts, in Russian as the program shows them.
#include "unitDeviceLink_Strings.h"

#include "unitCore_StringTable.h"

#include <span>

namespace {

// Each number is a base from the header plus a code: state 8 is 31000 + 8 = 31008, "Протокол", and
// phase 6 is 31020 + 6 = 31026, "Ошибка". Rows may stand in any order, but a changed number must
// keep in step with those bases.
constexpr TStringEntry kTexts[] = {
    // Session states.
    {31000, ""},
    {31001, "Пауза"},
    {31002, "Ожидание работы"},
    {31003, "Инициализация"},
    {31004, "Проверка параметров"},
    {31005, "Поиск оборудования"},
    {31006, "Подключение"},
    {31007, "Подключились"},
    {31008, "Протокол"},
    {31009, "Отключение"},
    {31010, "Отключено"},
    {31011, "ECommon"},
    {31012, "ESoftware"},
    {31013, "EHardware"},
    {31014, "EConnnect"},
    {31015, "ENULL"},
    {31016, "Terminate"},
    // Protocol phases.
    {31020, "Пауза"},
    {31021, "Ожидание запроса"},
    {31022, "Подготовка запроса"},
    {31023, "Выполнение"},
    {31024, "Разбор ответа"},
    {31025, "Закончено"},
    {31026, "Ошибка"},
    {31027, "psNULL"},
    // Connection kinds.
    {31030, "Не настроено"},
    {31031, "Конвертер манчестер 5 KHz"},
    {31032, "Конвертер 1-проводный"},
    {31033, "USB"},
    {31034, "Неизвестно"},
    // Repeater modes (captions).
    {31040, "Одно-проводный интерфейс"},
    {31041, "Манчестер 5 кГц"},
};

}  // namespace

QString DeviceLinkText(int number)
{
    // A linear scan in which the first row with the number wins; the text is decoded as UTF-8.
    for (const TStringEntry& e : kTexts)
        if (e.number == number) return QString::fromUtf8(e.text);
    return {};
}

void RegisterStrings_DeviceLink()
{
    // The span only views the table, which has static storage and so outlives any holder of the
    // view.
    RegisterBuiltinStrings(std::span<const TStringEntry>(kTexts));
}
