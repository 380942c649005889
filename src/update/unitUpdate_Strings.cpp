/*
 * Supplies the update module's texts by number. RegisterStrings_Update() puts the Russian texts
 * into the shared built-in table, and UpdateText() looks in the current locale first and falls
 * back to that table.
 */
#include "unitUpdate_Strings.h"

#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"

#include <array>

void RegisterStrings_Update()
{
    using namespace updatestring;
    // The array size must follow the list: an entry too many does not compile, and one too few
    // leaves an empty entry at the end. Spaces at the ends of texts matter, since callers join
    // them directly, as with " из " between two numbers.
    static constexpr std::array<TStringEntry, 31> kTexts = {{
        {kReasonTimeout, "Сервер не ответил"},
        {kReasonRefused, "Отказано в доступе"},
        {kReasonBadRequest, "Ошибка в запросе"},
        {kReasonNoData, "Нет доступных данных"},
        {kReasonUnknown, "Неизвестно"},
        {kReasonSendFailed, "Не удалось отправить запрос"},
        {kReasonTooLarge, "Размер данных превышает допустимый"},
        {kReasonNoSpace, "Недостаточно места на диске"},
        {kReasonTooMany, "Слишком много обновлений"},
        {kReasonAborted, "Операция прервана"},
        {kConnectServerFailed, "Не удалось подключиться к серверу обновлений"},
        {kConnectFailed, "Не удалось подключиться"},
        {kCountFailed, "Запрос количества обновлений неуспешно"},
        {kUpdateFailed, "Запрос обновления неуспешно"},
        {kSaveFailed, "Не удалось сохранить обновление"},
        {kCaption, "Обновление"},
        {kSavedAs, "успешно получено и сохранено как "},
        {kStepConnect, "Подключение"},
        {kStepLookup, "Поиск сервера"},
        {kStepConnected, "Подключено"},
        {kStepCount, "Запрос количества обновлений"},
        {kStepDescribe, "Запрос описания обновлений "},
        {kStepOf, " из "},
        {kStepFetch, "Запрос обновления "},
        {kActRefresh, "Обновить список"},
        {kActFetch, "Получить обновление"},
        {kActClose, "Завершить"},
        {kGroupList, "Список доступных обновлений"},
        {kColumnTitle, "Наименование"},
        {kColumnVersion, "Версия"},
        {kColumnSize, "Размер"},
    }};
    RegisterBuiltinStrings(kTexts);
}

QString UpdateText(int number)
{
    // Registers on demand, so callers need no set-up call first. The test is made for the number
    // asked, and once that number is in the table the registration is skipped.
    if (!HasBuiltinString(number)) RegisterStrings_Update();
    // A language file may carry its own text; the built-in Russian one stands in otherwise.
    const QString text = GetSystemLocale()->GetString(number);
    return text.isEmpty() ? BuiltinString(number) : text;
}
