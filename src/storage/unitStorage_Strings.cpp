/*
 * Puts the storage's numbered texts into the shared built-in string table and reads them back,
 * registering them on demand so that a lookup needs no earlier setup call.
 */
#include "unitStorage_Strings.h"

#include "unitCore_StringTable.h"

#include <array>

void RegisterStrings_Storage()
{
    using namespace storagestring;
    // The size must follow the rows: an extra row fails to compile, a missing one leaves a
    // value-initialised entry.
    static constexpr std::array<TStringEntry, 17> kTexts = {{
        {kInSystem, "Есть в системе"},
        {kNew, "Новое"},
        {kSkip, "Не загружать"},
        {kAppend, "Дописать"},
        {kReload, "Перезагрузить"},
        {kLoad, "Загрузить"},
        {kAbandoned, "Отказ от выгрузки"},
        {kError, "Ошибка в работе"},
        {kCode, "Код: "},
        {kNoNew, "Новых измерений нет"},
        {kDeviceGone, "Устройство было отключено"},
        {kDownloadTitle, "Выгрузка данных"},
        {kNoEntry, "?NIL"},
        {kKept, "Сохранено измерений: "},
        {kDiskFull, "Недостаточно места на диске"},
        {kNoPermission, "Нет прав на запись в папку хранилища"},
        {kReadOnly, "Диск хранилища доступен только для чтения"},
    }};
    RegisterBuiltinStrings(kTexts);
}

QString StorageText(int number)
{
    // Tests the requested number itself, so one that no table holds runs the registration again on
    // each call.
    if (!HasBuiltinString(number)) RegisterStrings_Storage();
    return BuiltinString(number);
}
