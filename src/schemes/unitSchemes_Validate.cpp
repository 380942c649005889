/*
 * Checks a task record group by group and collects a translated message for each rule that fails.
 * The group count is cumulative: start, work, stop and break rules are added in that order. Later
 * rules still run after an earlier one has failed, so the user sees all problems at once. Time
 * limits are compared in milliseconds through the unit table, and both exits of a task share one
 * check, which needs the task's place in its scheme.
 */
#include "unitSchemes_Validate.h"

#include "unitSchemes_Encoding.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitSensors_Ids.h"

namespace zorvtask {

namespace {

QString tr(const char* text)
{
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

QString timeUnitName(int unit)
{
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    return units ? units->UnitName(sensorkind::kRTC, unit) : QString();
}

std::int64_t intervalMs(std::int64_t count, int unit)
{
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    // Without the unit table the result is 0, which a measuring period then fails as being below
    // its 100 ms minimum.
    return units ? units->IntervalToMs(count, unit) : 0;
}

// These tests run before a unit number is used for a conversion, so the table is asked only about
// units 0 to 5.
bool timeUnitValid(std::int32_t unit) { return unit >= 0 && unit <= 5; }
bool temperatureUnitValid(std::int32_t unit) { return unit == 0 || unit == 1; }
bool pressureUnitValid(std::int32_t unit) { return unit >= 0 && unit <= 5; }

// "<heading>:\n\tминимум: <min> <unit>\n\tмаксимум: <max> <unit>"
QString rangeMessage(const char* heading, const char* min, int minUnit, const char* max, int maxUnit)
{
    // The limits are passed as ready text with their own units, because the two ends may differ:
    // 100 milliseconds against 1 day. They are not derived from the compared values, so a changed
    // limit must be changed in both places.
    return tr(heading) + QLatin1String("\n\t") + tr("минимум: ") + QLatin1String(min) + QLatin1Char(' ')
           + timeUnitName(minUnit) + QLatin1String("\n\t") + tr("максимум: ") + QLatin1String(max)
           + QLatin1Char(' ') + timeUnitName(maxUnit);
}

// The three rules of an exit that goes to another task, each checked on its own: an exit without
// a number also names no task of the scheme, and both are said.
void checkExit(std::uint16_t exit, const TValidateContext& where, TQueryValidation& out)
{
    if (!(exit & zorvexit::kGoto)) return;
    // In a scheme of 3 tasks, task 3 with kNext leads to 4, which only warns that the target was
    // not found. Target 0 gives an error and that warning together, and task 2 leading to 2 gives
    // the error alone.
    const int target = ExitTarget(exit, where);
    if (target == 0) out.Fail(TQueryValidation::kError, tr("Не указан номер задания для перехода"));
    if (target == where.ownNumber) out.Fail(TQueryValidation::kError, tr("Задание для перехода на это же задание"));
    if (target < 1 || target > where.taskCount)
        out.Fail(TQueryValidation::kWarning, tr("Задание для перехода не найдено"));
}

}  // namespace

int ExitTarget(std::uint16_t exit, const TValidateContext& where)
{
    // A task outside the list counts as one about to be appended: with 3 tasks it would become
    // number 4, yet its "next" is taken as 3 + 1 = 4. The number bits are ignored when kNext is
    // set.
    if (exit & zorvexit::kNext) return (where.ownNumber > 0 ? where.ownNumber : where.taskCount) + 1;
    return exit & zorvexit::kTargetMask;
}

TQueryValidation Validate(const TEDeviceZORVQueryRecord& r, int groups, const TValidateContext& where)
{
    TQueryValidation out;
    if (groups >= querygroup::kStart) {
        // Any one of these bits satisfies the first rule. A condition made up only of unknown bits
        // breaks both rules and gets both messages.
        const std::uint16_t any = zorvbegin::kAtOnce | zorvbegin::kCalendar | zorvbegin::kSensor | zorvbegin::kDelay;
        if (!(r.Begin.Condition & any))
            out.Fail(TQueryValidation::kError, tr("Необходимо задать условие для начала работы задания"));
        // The gauge refuses a task whose condition carries bits it does not know.
        if (r.Begin.Condition & ~any)
            out.Fail(TQueryValidation::kError, tr("Неизвестное условие начала работы задания"));
        // The units are checked even when no sensor condition is set, so an unused field must
        // still hold a valid number.
        if (!temperatureUnitValid(r.Begin.ValueTUOM))
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения температуры при запуске"));
        if (!pressureUnitValid(r.Begin.ValuePUOM))
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения давления при запуске"));
    }
    if (groups >= querygroup::kWork) {
        // The unit is tested first because a period in an unknown unit has no meaningful length;
        // the range message would only add confusion.
        if (!timeUnitValid(r.Params.PeriodUOM)) {
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения времени при измерениях"));
        } else {
            const std::int64_t ms = intervalMs(r.Params.Period, r.Params.PeriodUOM);
            // Both ends are allowed: 100 ms passes and 99 ms fails.
            if (ms < 100 || ms > intervalMs(1, timeunit::kDay))
                out.Fail(TQueryValidation::kError,
                         rangeMessage("Дискретность измерений должна находиться в диапазоне:", "100",
                                      timeunit::kMillisecond, "1", timeunit::kDay));
        }
        // Measuring nothing is an error, while measuring without recording is only a warning.
        if (r.Params.Measure == 0) out.Fail(TQueryValidation::kError, tr("Каналы измерений не выбраны"));
        if (r.Params.Write == 0) out.Fail(TQueryValidation::kWarning, tr("Каналы записи не выбраны"));
    }
    if (groups >= querygroup::kStop) {
        // kBreak is included because it shares this condition word with the stop bits; left out, a
        // task with a break condition would be reported as unknown.
        const std::uint16_t known =
            zorvend::kForever | zorvend::kCycles | zorvend::kDuration | zorvend::kCalendar | zorvend::kBreak;
        if (r.End.Condition & ~known)
            out.Fail(TQueryValidation::kError, tr("Неизвестное условие завершения задания"));
        if (!timeUnitValid(r.End.ValueUOM)) {
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения времени при завершении задания"));
        } else if (r.End.Condition & zorvend::kDuration) {
            // Only a duration is converted, since with the other conditions the same Value holds
            // cycles or calendar seconds. The limits, 1 minute and 30 days, are themselves
            // allowed.
            const std::int64_t ms = intervalMs(r.End.Value, r.End.ValueUOM);
            if (ms < intervalMs(1, timeunit::kMinute) || ms > intervalMs(30, timeunit::kDay))
                out.Fail(TQueryValidation::kError,
                         rangeMessage("Интервал работы задания должен находиться в диапазоне:", "1",
                                      timeunit::kMinute, "30", timeunit::kDay));
        }
        // The exit is checked whatever the stop condition is; an exit without kGoto passes at
        // once.
        checkExit(r.End.QueryE, where, out);
    }
    if (groups >= querygroup::kBreak) {
        if (!temperatureUnitValid(r.End.ValueTUOM))
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения температуры при прерывании задания"));
        if (!pressureUnitValid(r.End.ValuePUOM))
            out.Fail(TQueryValidation::kError, tr("Неверная единица измерения давления при прерывании задания"));
        // The break exit follows the same rules as the normal one, so one task can get the same
        // exit message twice.
        checkExit(r.End.QueryB, where, out);
    }
    return out;
}

}  // namespace zorvtask
