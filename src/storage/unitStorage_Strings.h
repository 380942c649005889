#pragma once
// The measurement storage's numbered texts (the download's states and messages) in the built-in
// string table.
#include <QString>

namespace storagestring {
constexpr int kInSystem = 48001;      // "Есть в системе"
constexpr int kNew = 48002;           // "Новое"
constexpr int kSkip = 48003;          // "Не загружать"
constexpr int kAppend = 48004;        // "Дописать"
constexpr int kReload = 48005;        // "Перезагрузить"
constexpr int kLoad = 48006;          // "Загрузить"
constexpr int kAbandoned = 48007;     // "Отказ от выгрузки"
constexpr int kError = 48008;         // "Ошибка в работе"
constexpr int kCode = 48009;          // "Код: "
constexpr int kNoNew = 48010;         // "Новых измерений нет"
constexpr int kDeviceGone = 48011;    // "Устройство было отключено"
constexpr int kDownloadTitle = 48012; // "Выгрузка данных"
constexpr int kNoEntry = 48013;       // "?NIL"
constexpr int kKept = 48014;          // "Сохранено измерений: "
// Why a measurement could not be stored, after "Ошибка в работе" and its code.
constexpr int kDiskFull = 48015;      // "Недостаточно места на диске"
constexpr int kNoPermission = 48016;  // "Нет прав на запись в папку хранилища"
constexpr int kReadOnly = 48017;      // "Диск хранилища доступен только для чтения"
}  // namespace storagestring

void RegisterStrings_Storage();
// The text of a number of this table (registering the table on first use).
QString StorageText(int number);
