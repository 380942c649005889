/*
 * Holds the decisions of the run-to-work wizard as functions that keep no state between calls.
 * CheckDevice decides whether a gauge may be started, QuickTask turns the operator's choices into
 * a task record, and NextPage picks the following page from the current page, the option and that
 * task. Info validates the task, adds the findings of MomentProblems, and shows either the
 * problems or a description with memory and battery reserve. Begin.Time and End.Value change
 * meaning with their Condition, so code reading them must test the condition first.
 */
#include "unitRunToWork_Logic.h"

#include "unitEDevice_MFD_ZORV.h"
#include "unitSchemes_Estimate.h"
#include "unitSchemes_Texts.h"
#include "unitSchemes_Validate.h"

#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitRES_controls.h"
#include "unitSensors_Format.h"
#include "unitSensors_Ids.h"

#include <cmath>

namespace runtowork {

namespace {

// Tests that the value exists, not what it holds; a null sensor counts as having none.
bool HasValue(const TSensor* sensor, const char* name) { return sensor && sensor->Value(QString::fromLatin1(name)); }

// A line between the parts of the information text.
const QString kRule = QStringLiteral("\n\n――――――――――\n");

}  // namespace

// Returns the code of the first check that fails, so the order decides what the operator sees. The
// casts come first because the later checks need the gauge; a null object already fails the first
// one with kNotADevice.
int CheckDevice(QObject* object)
{
    auto* device = qobject_cast<TEDevice*>(object);
    if (!device) return kNotADevice;
    auto* gauge = qobject_cast<TEDeviceZORV*>(device);
    if (!gauge) return kNotAGauge;
    if (gauge->Identity().group.guid.isNull()) return kNoIdentity;
    if (gauge->factory.typeCode == 0) return kNoFactoryParams;
    const TSensor* pwr = gauge->sensors.FindByKind(sensorkind::kPWR);
    if (!pwr) return kNoPWR;
    const TSensor* rtc = gauge->sensors.FindByKind(sensorkind::kRTC);
    if (!rtc) return kNoRTC;
    if (!HasValue(pwr, "Present")) return kNoPresent;
    if (!HasValue(pwr, "PercentRemaining")) return kNoPercentRemaining;
    if (!HasValue(pwr, "Nominal")) return kNoNominal;
    if (!HasValue(pwr, "Minimum")) return kNoMinimum;
    if (!HasValue(rtc, "Counter")) return kNoCounter;
    if (!HasValue(rtc, "Date") || !HasValue(rtc, "Time")) return kNoDateTime;
    // WorkEngaged() counts only once kStatusRead is set; without that flag the gauge passes this
    // check.
    if (gauge->status.Any(TEDeviceZORV::kStatusRead) && gauge->WorkEngaged()) return kInWork;
    return 0;
}

TEDeviceZORVQueryRecord QuickTask(const TQuickChoice& c)
{
    TEDeviceZORVQueryRecord r;
    r.Params.Measure = std::int32_t(c.channels);
    r.Params.Write = std::int32_t(c.channels);
    r.Params.Period = c.period;
    r.Params.PeriodUOM = c.periodUnit;
    // The start kind decides what Begin.Time holds: a length in TimeUOM units for kDelay, or an
    // absolute device time for kAtTime. An immediate start leaves both fields at their defaults.
    switch (c.start) {
    case TQuickChoice::kAtOnce: r.Begin.Condition = zorvbegin::kAtOnce; break;
    case TQuickChoice::kDelay:
        r.Begin.Condition = zorvbegin::kDelay;
        r.Begin.Time = c.delay;
        r.Begin.TimeUOM = c.delayUnit;
        break;
    case TQuickChoice::kAtTime:
        r.Begin.Condition = zorvbegin::kCalendar;
        r.Begin.Time = std::int32_t(devicetime::toDevice(c.startAt));
        break;
    }
    switch (c.stop) {
    case TQuickChoice::kNever: r.End.Condition = zorvend::kForever; break;
    case TQuickChoice::kAfter:
        r.End.Condition = zorvend::kDuration;
        r.End.Value = c.after;
        r.End.ValueUOM = c.afterUnit;
        break;
    case TQuickChoice::kAtStopTime:
        r.End.Condition = zorvend::kCalendar;
        r.End.Value = std::int32_t(devicetime::toDevice(c.stopAt));
        break;
    }
    r.End.QueryE = 0;
    return r;
}

std::vector<TChannelRow> ChannelRows(std::uint32_t mask)
{
    std::vector<TChannelRow> out;
    for (const zorvtask::TTaskChannel& c : zorvtask::TaskChannels(mask)) out.push_back({c.bits, c.kind, c.caption});
    return out;
}

// A bit test, not a comparison, so a condition that combines the calendar bit with others still
// counts as a calendar start.
bool StartsByCalendar(const TEDeviceZORVQueryRecord& task) { return (task.Begin.Condition & zorvbegin::kCalendar) != 0; }
bool StopsByCalendar(const TEDeviceZORVQueryRecord& task) { return (task.End.Condition & zorvend::kCalendar) != 0; }

// The quick option needs no task yet, because its page comes before one is built; the other
// choices return -1 without a task. A task with a calendar start or stop passes through kOptions,
// any other goes straight to kWork. The quick page leads to kWork directly, even for calendar
// moments.
int NextPage(int page, int option, const TEDeviceZORVQueryRecord* task)
{
    switch (page) {
    case kWelcome: return kChoice;
    case kChoice:
        if (option == kQuickScheme) return kQuick;
        if (!task) return -1;
        return StartsByCalendar(*task) || StopsByCalendar(*task) ? kOptions : kWork;
    case kQuick:
    case kOptions: return task ? kWork : -1;
    default: return -1;
    }
}

QStringList MomentProblems(const TEDeviceZORVQueryRecord& task, std::uint32_t now)
{
    QStringList out;
    const bool start = StartsByCalendar(task) && task.Begin.Time != 0;
    const bool stop = StopsByCalendar(task) && task.End.Value != 0;
    // The record keeps device times as signed 32-bit numbers, so they are turned back to unsigned
    // before comparing: 3000000000 is stored as -1294967296 and would otherwise look long past.
    const auto startAt = std::uint32_t(task.Begin.Time);
    const auto stopAt = std::uint32_t(task.End.Value);
    if (start && startAt <= now) out << ResText("Время запуска уже прошло");
    if (stop && stopAt <= now) out << ResText("Время завершения уже прошло");
    else if (start && stop && stopAt <= startAt) out << ResText("Время завершения должно быть позже времени запуска");
    return out;
}

QString MemoryReserveText(const TEDeviceZORVQueryRecord& task, std::uint32_t freeBytes)
{
    const double days = zorvtask::RemainingDays(&task, freeBytes);
    // A negative estimate is raised to 0, then rounded to the nearest day: 12.6 gives 13, 0.4
    // gives 0.
    const auto whole = std::int64_t(std::llround(std::max(days, 0.0)));
    QString text;
    if (const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM()) text = units->FormatInterval(whole, timeunit::kDay);
    // A reserve under half a day writes no day part at all.
    if (text.trimmed().isEmpty()) text = QStringLiteral("0 ") + ResText("дней");
    return text.trimmed();
}

QString BatteryText(const TSensor* pwr)
{
    const TSensorValue* percent = pwr ? pwr->Value(QStringLiteral("PercentRemaining")) : nullptr;
    const TSensorValue* present = pwr ? pwr->Value(QStringLiteral("Present")) : nullptr;
    const QString share = percent ? QString::number(std::llround(percent->AsDouble())) : QStringLiteral("---");
    QString volts = QStringLiteral("---");
    if (present) {
        // The stored number is scaled by the sensor's own divisor: 360 with a divisor of 100 is
        // 3.6 volts. A divisor of 0 means the number is used as it is. A missing sensor or value
        // leaves the dashes in place.
        const double divisor = present->Transform.divisor;
        volts = sensorsformat::FormatNumber(present->Transform.format,
                                            divisor != 0.0 ? present->AsDouble() / divisor : present->AsDouble());
    }
    return ResText("Остаток батареи: ") + share + QStringLiteral("%") + QStringLiteral(" ( ") + volts + QStringLiteral(" В") +
           QStringLiteral(" )");
}

TInfo Info(const TEDeviceZORVQueryRecord* task, int taskCount, const TGaugeFacts& gauge)
{
    TInfo info;
    if (!task) {
        info.severity = -1;
        info.text = ResText("Нет задания для работы");
        return info;
    }
    // The lower limit of 1 keeps the count from falling below the task number 1 when taskCount is
    // 0.
    TQueryValidation v = zorvtask::Validate(*task, querygroup::kAll, {1, std::max(taskCount, 1)});
    for (const QString& problem : MomentProblems(*task, gauge.now)) v.Fail(TQueryValidation::kError, problem);
    // Read after the loop, so that the calendar problems count in the severity as well.
    info.severity = v.severity;
    // Any severity other than kClean replaces the whole description, so memory and battery reserve
    // appear only for a task without remarks.
    if (v.severity != TQueryValidation::kClean) {
        info.text = v.Text();
        return info;
    }
    // The description marks headings with "\b" and indents with tabs; the label shows plain lines.
    QString description = zorvtask::Description(*task, 1, querygroup::kAll + 1);
    description.replace(QLatin1Char('\b'), QString()).replace(QLatin1Char('\t'), QStringLiteral("    "));
    info.text = description + kRule + ResText("Остаток памяти без перезаписи ") + MemoryReserveText(*task, gauge.freeBytes) +
                kRule + BatteryText(gauge.pwr);
    return info;
}

// The failure text is ignored when the code is 0. Code -21 with a text gives "Ошибка : -21" and
// the text on a second line.
QString ResultText(int code, const QString& failure)
{
    if (code == 0) return ResText("Успешно");
    QString text = ResText("Ошибка : ") + QString::number(code);
    if (!failure.isEmpty()) text += QLatin1Char('\n') + failure;
    return text;
}

}  // namespace runtowork
