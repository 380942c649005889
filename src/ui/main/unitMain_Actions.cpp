/*
 * Holds the constant table that describes the main window's actions, and a search for a program
 * that opens the desktop's date and time settings. The table is plain data handed out as a view:
 * no action is created and no rule evaluated here, so whoever reads a row has to apply its rule.
 * The search does not use the table, keeps no state between calls and starts nothing; it only
 * reports what could be started.
 */
#include "unitMain_Actions.h"

#include <QStandardPaths>

namespace {
using R = TMainActionRule;
// A row takes its text from one of two places: actDictNew has string number 9201 and a null
// literal, while actDictFind has 0 and its own literal. actFileSelectDB has 0 and null, so a
// reader must cope with a row without text. actDictOrderBy and actDictOrderByDuplo share image and
// text but not the rule: only the first depends on the dictionary having items.
constexpr TMainActionRow kRows[] = {
    {"actFile", -1, 0, "Файл", R::kAlways},
    {"actFileReport", 1648, 0, "Отчеты", R::kNever},
    {"actFileNewDB", 171, 0, "Новое хранилище", R::kNever},
    {"actFileSelectDB", -1, 0, nullptr, R::kNever},
    {"actFileCreateBackup", 192, 0, "Создать резервную копию", R::kNever},
    {"actFileRestoreBackup", 191, 0, "Восстановить из резервной копии", R::kNever},
    {"actFileLocale", -1, 168, nullptr, R::kAlways},
    {"actFileExit", 45, 1002, nullptr, R::kAlways},
    {"actFileHelp", -1, 0, "Помощь", R::kAlways},
    {"actFileUpdate", -1, 0, "Обновление", R::kAlways},
    {"actFileAbout", 42, 167, nullptr, R::kAlways},
    {"actDict", -1, 0, "Справочник", R::kAlways},
    {"actDictFeature", -1, 0, "Возможности прибора", R::kGauges},
    {"actDictNew", 239, 9201, nullptr, R::kAlways},
    {"actDictEdit", 240, 9203, nullptr, R::kDictDevice},
    {"actDictDelete", 241, 9205, nullptr, R::kDictDevice},
    {"actDictFind", 242, 0, "Найти", R::kDictItems},
    {"actDictOrderSwitch", 1327, 0, "Сортировать по", R::kDictItems},
    {"actDictOrderBy", 1333, 0, "Направление сортировки", R::kDictItems},
    {"actDictOrderByDuplo", 1333, 0, "Направление сортировки", R::kAlways},
    {"actDictOrderByAsc", 1331, 0, "По возрастанию", R::kDictItems},
    {"actDictOrderByDesc", 1332, 0, "По убыванию", R::kDictItems},
    {"actDictExpand", 1123, 0, "Развернуть", R::kDictItems},
    {"actDictCollapse", 1124, 0, "Свернуть", R::kDictItems},
    {"actDictRefresh", 1126, 0, "Обновить", R::kAlways},
    {"actDictShow", 1158, 0, "Показать панель", R::kAlways},
    {"actDictHide", 1157, 0, "Спрятать панель", R::kAlways},
    {"actDictShowHide", 1157, 0, "Спрятать панель", R::kAlways},
    {"actDictConnectedArrange", 1166, 0, "Расставить окна", R::kGauges},
    {"actDictConnectedCloseAll", 1167, 0, "Закрыть все окна", R::kGauges},
    {"actDevice", -1, 9301, nullptr, R::kAlways},
    {"actDeviceConnect", 539, 0, "Выполнить поиск~Выполнить поиск подключенных в данный момент приборов", R::kAlways},
    {"actDeviceMeasure", -1, 0, "Измерения", R::kAlways},
    {"actDeviceSheme", 612, 0, "Алгоритмы работы", R::kAlways},
    {"actDeviceShemeEdit", 628, 0, "Редактор", R::kAlways},
    {"actDeviceShemeImport", 633, 0, "Импорт", R::kNever},
    {"actDeviceShemeExport", 634, 0, "Экспорт", R::kNever},
    {"actSetup", -1, 5302, nullptr, R::kAlways},
    {"actSetupCommon", -1, 5304, nullptr, R::kAlways},
    {"actSetupDict", -1, 5303, nullptr, R::kAlways},
    {"actSetupAutomatic", -1, 5305, nullptr, R::kAlways},
    {"actSetupBattery", 476, 5306, nullptr, R::kAlways},
    {"actSetupObject", 1870, 0, "Объекты учета", R::kAlways},
    {"actSetupOwner", 1875, 0, "Рабочие бригады", R::kAlways},
    {"actSetupOrganization", 1874, 0, "Карточка предприятия", R::kAlways},
};
}  // namespace

// The span refers to the static array, so it stays valid after the call and its length follows the
// table when rows are added.
std::span<const TMainActionRow> MainActionRows() { return kRows; }

TClockTool FindClockTool()
{
    // Known date and time settings of the desktops, first found wins; never through a shell.
    struct Candidate {
        const char* program;
        QStringList arguments;
    };
    const Candidate candidates[] = {
        {"gnome-control-center", {QStringLiteral("datetime")}},
        {"systemsettings", {QStringLiteral("kcm_clock")}},
        {"kcmshell6", {QStringLiteral("kcm_clock")}},
        {"kcmshell5", {QStringLiteral("clock")}},
        {"xfce4-datetime-settings", {}},
        {"control.exe", {QStringLiteral("timedate.cpl")}},
    };
    // The order of the list decides, not the running desktop: with both gnome-control-center and
    // systemsettings installed, the first is returned.
    for (const Candidate& c : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(c.program));
        // The full path found is returned, with the arguments kept as a separate list.
        if (!path.isEmpty()) return {path, c.arguments};
    }
    return {};
}
