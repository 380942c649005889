#pragma once
// The locations' numbered texts, registered by RegisterStrings_Locations() (start-up row 0).
#include <QString>

void RegisterStrings_Locations();

namespace locstrings {
constexpr int kNumber = 9101;       // "Номер"
constexpr int kCaption = 9102;      // "Наименование"
constexpr int kDescription = 9103;  // "Описание"
constexpr int kAdd = 9201;          // "Добавить"
constexpr int kEdit = 9203;         // "Изменить"
constexpr int kChange = 9204;       // "Изменение"
constexpr int kCompanyCard = 5301;  // the organization card caption's first part (not built in)
constexpr int kSaveFailed = 12001;  // "Не удалось сохранить данные"
constexpr int kDamaged = 12002;     // "Данные повреждены"
// The text of `number` through the locale service; `fallback` when no table has it.
QString Text(int number, const char* fallback);
}  // namespace locstrings
