/*
 * Supplies the gauge driver's operator texts by number. The whole table goes into the shared
 * built-in string table in one call, and GaugeText then looks a number up there. Registration is
 * triggered by the first lookup that finds its number absent, so callers of GaugeText need no
 * setup step.
 */
#include "unitGauge_Strings.h"

#include "unitCore_StringTable.h"

#include <array>

// Hands all the texts over at once, so a later lookup of a different number from the same table
// finds it already present.
void RegisterStrings_Gauge()
{
    using namespace gaugestring;
    // The size must follow the list: an extra entry does not compile, while a missing one leaves
    // an empty record at the end that would be registered too. Static storage keeps the array
    // alive after the function returns. Some texts end in a blank, which is part of the text.
    static constexpr std::array<TStringEntry, 45> kTexts = {{
        {kRunTitle, "Запускаем рабочий режим"},
        {kStopTitle, "Заканчиваем рабочий режим"},
        {kReadShemeTitle, "Чтение схемы работы"},
        {kWriteShemeTitle, "Запись схемы работы"},
        {kReadObjectTitle, "Запрос данных прибора"},
        {kWriteDataTitle, "Передача данных в прибор"},
        {kDirectoryTitle, "Запрос списка измерений"},
        {kMeasureTitle, "Чтение измерения"},
        {kRunFailed, "Не удалось перейти в рабочий режим"},
        {kStopFailed, "Не удалось закончить рабочий режим"},
        {kReadShemeFailed, "Не удалось прочитать схему работы"},
        {kWriteShemeFailed, "Не удалось сохранить схему работы"},
        {kReadObjectFailed, "Не удалось прочитать данные"},
        {kWriteDataFailed, "Не удалось передать данные в прибор"},
        {kReadOwnerFailed, "Не удалось прочитать владельца"},
        {kNoLocations, "Нет поддержки этой возможности в приборе"},
        {kErrorCode, "Код ошибки"},
        {kErrorDescription, "Описание ошибки"},
        {kUnknown, "Unknown"},
        {kLinkFailure, "Нет связи с прибором"},
        {kGaugeBusy, "Прибор не завершил операцию"},
        {kGaugeRefused, "Прибор отклонил команду"},
        {kRunAlready, "Рабочий режим уже запущен"},
        {kShemeDamaged, "Схема работы повреждена"},
        {kShemeEmpty, "Пустая схема работы"},
        {kNoStartTime, "Отказ ввода параметра \"Время запуска\""},
        {kNoStopTime, "Отказ ввода параметра \"Работать до даты\""},
        {kRunNotStarted, "Рабочий режим не запущен"},
        {kShemeEmptyWrite, "Схема работы пустая"},
        {kTaskDamaged, "Задание в схеме повреждено"},
        {kStepStatusQuery, "Запрос состояния прибора"},
        {kStepStatusCheck, "Проверка состояние прибора"},
        {kStepSaving, "Сохранение настроек"},
        {kStepWaitSave, "Ожидаем завершение сохранения"},
        {kStepToWork, "Переход в рабочий режим"},
        {kStepWaitMode, "Ожидаем завершение перехода"},
        {kStepEndWork, "Завершаем рабочий режим"},
        {kStepReadTask, "Чтение задания # "},
        {kStepWriteTask, "Запись задания # "},
        {kAskStart, "Для записи задания необходимо установить дату и время запуска"},
        {kAskStop, "Для записи задания необходимо установить дату и время окончания работы"},
        {kAskTitle, "Введите"},
        {kAskAbort, "Прервать выгрузку?"},
        {kMeasureSize, "Размер измерения : "},
        {kMeasureReceived, "Получено : "},
    }};
    RegisterBuiltinStrings(kTexts);
}

QString GaugeText(int number)
{
    // The test is for the requested number, not for the table as a whole. A number that the table
    // lacks therefore registers the texts again on each call, and the result is whatever
    // BuiltinString gives for an unknown number.
    if (!HasBuiltinString(number)) RegisterStrings_Gauge();
    return BuiltinString(number);
}
