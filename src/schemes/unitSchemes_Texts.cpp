/*
 * Turns task records into the Russian texts the windows show, passing wording through the locale
 * service and units through the unit table. Four fixed channel rows tie mask bits to sensor kinds,
 * and the grid lines, description and box summary all pick their channels from them. Small helpers
 * write intervals, thresholds and calendar moments, so the longer texts only choose which
 * condition bits to report and in what order. The functions keep no state, and a missing service
 * gives a plainer text instead of a failure. The check rows join the grid line of each task with
 * the findings of the scheme check.
 */
#include "unitSchemes_Texts.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitSchemes_Check.h"

#include "unitCore_SystemLocale.h"
#include "unitEmbedded_Sensor.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sensors.h"
#include "unitSensors_Format.h"
#include "unitSensors_Ids.h"
#include "unitSensors_Pressure.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

namespace zorvtask {

namespace {

QString tr(const char* text)
{
    // The literals hold Cyrillic text as UTF-8 bytes, so they must be decoded as UTF-8 before the
    // lookup. Without a locale service the source text itself is shown.
    const QString t = QString::fromUtf8(text);
    const std::shared_ptr<ISystemLocale> locale = GetSystemLocale();
    return locale ? locale->Translate(t) : t;
}

// A channel row: its bits in the measure and write masks, its kind and the kind's code (short name).
struct TChannel {
    // May hold more than one bit: the pressure row covers both pressure bits, and either one is
    // enough for the channel to count as measured or written.
    std::uint32_t bits;
    TEGUID kind;
    const char* code;
    const char* caption;
};
const TChannel kPWR{zorvchannel::kBattery, sensorkind::kPWR, "PWR", "Батарея"};
const TChannel kT{zorvchannel::kTemperature, sensorkind::kT, "T", "Температура"};
const TChannel kP{zorvchannel::kPressure | zorvchannel::kPressureComp, sensorkind::kP, "P", "Давление"};
const TChannel kHR{zorvchannel::kConductivity, sensorkind::kHR, "HR", "Уд.Эл.Проводимость"};

bool measured(const TEDeviceZORVQueryParams& p, const TChannel& c) { return (std::uint32_t(p.Measure) & c.bits) != 0; }
// A write bit counts only for a channel that is also measured, so a stray bit in Write never
// produces a "*" or a memory note.
bool written(const TEDeviceZORVQueryParams& p, const TChannel& c)
{
    return measured(p, c) && (std::uint32_t(p.Write) & c.bits) != 0;
}

QString fullName(const TChannel& c)
{
    // The caption registered for the sensor kind wins; the row's own caption serves when there is
    // no registry, no such kind, or an empty caption. Both go through the translation.
    if (const std::shared_ptr<IEmbeddedSensors> sensors = GetEmbeddedSensors())
        if (const std::optional<TMasterInfo> kind = sensors->FindKind(c.kind); kind && !kind->caption.isEmpty())
            return tr(kind->caption.toUtf8().constData());
    return tr(c.caption);
}

// The caller's order decides the output order. With T and P measured and only T written, the order
// T, P, HR, PWR gives "T*, P".
QString channelList(const TEDeviceZORVQueryParams& p, std::initializer_list<const TChannel*> order)
{
    QStringList names;
    for (const TChannel* c : order)
        if (measured(p, *c)) names << QString::fromLatin1(c->code) + (written(p, *c) ? QStringLiteral("*") : QString());
    return names.isEmpty() ? QStringLiteral("---") : names.join(QStringLiteral(", "));
}

QString interval(std::int64_t count, int unit)
{
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    // The unit comes straight from the record and may be out of range, so it is tested before the
    // table is asked. An empty formatted text also ends as "0", so the sentences built around it
    // never have a gap.
    if (!units || unit < timeunit::kMillisecond || unit > timeunit::kDay) return QStringLiteral("0");
    const QString text = units->FormatInterval(count, unit).trimmed();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString unitShort(const TEGUID& kind, int number)
{
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    // An empty name is a valid answer here: withUnit then leaves out the separating space too.
    return units ? units->UnitShortName(kind, number) : QString();
}

QString number2(double v) { return sensorsformat::FormatFloat(QStringLiteral("#,##0.00"), v); }

QString withUnit(const QString& value, const QString& unit) { return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit; }

// "больше 20.00 °C" / "меньше 10.00 атм (1.01 МПа)".
QString threshold(bool above, double value, const TEGUID& kind, int unit)
{
    // The flag picks only the word; the sign and size of the value play no part in it.
    QString text = tr(above ? "больше" : "меньше") + QLatin1Char(' ') + withUnit(number2(value), unitShort(kind, unit));
    // Pressure in another unit than number 1 (MPa) is repeated in MPa, as in "10.00 атм (1.01
    // МПа)". When the conversion has no result, the bracket is simply left out.
    if (kind == sensorkind::kP && unit != 1)
        if (const std::optional<double> mpa = ConvertPressure(value, unit, 1))
            text += QStringLiteral(" (") + withUnit(number2(*mpa), unitShort(kind, 1)) + QLatin1Char(')');
    return text;
}

bool hasT(std::uint16_t sensor) { return sensor & (zorvsensor::kTAbove | zorvsensor::kTBelow); }
bool hasP(std::uint16_t sensor) { return sensor & (zorvsensor::kPAbove | zorvsensor::kPBelow); }

// The sensor conditions of a start or break group, one line each, "И"/"ИЛИ" between the two.
QStringList sensorLines(std::uint16_t sensor, std::int32_t valueT, std::int32_t unitT, std::int32_t valueP,
                        std::int32_t unitP, const QString& indent)
{
    QStringList lines;
    // When both temperature bits are set, the "above" bit decides the wording; the pressure line
    // below works the same way.
    if (hasT(sensor))
        lines << indent + tr("при изменении температуры") + QLatin1Char(' ')
                     + threshold(sensor & zorvsensor::kTAbove, valueT, sensorkind::kT, unitT);
    // The joining word appears only between two conditions. kAll means both must hold ("И");
    // without it either one is enough ("ИЛИ").
    if (hasT(sensor) && hasP(sensor)) lines << indent + tr(sensor & zorvsensor::kAll ? "И" : "ИЛИ");
    if (hasP(sensor))
        lines << indent + tr("при изменении давления") + QLatin1Char(' ')
                     + threshold(sensor & zorvsensor::kPAbove, valueP, sensorkind::kP, unitP);
    return lines;
}

QString exitHeading(std::uint16_t exit)
{
    // Without kGoto the task just ends, whatever the other bits say. With it, kNext is tested
    // before the number bits, so a number stored beside kNext is not shown.
    if (exit & zorvexit::kGoto) {
        if (exit & zorvexit::kNext) return tr("Перейти к следующему заданию");
        return tr("Перейти к заданию ") + QStringLiteral(" № ") + QString::number(exit & zorvexit::kTargetMask);
    }
    return tr("Завершить работу задания");
}

QString calendarOrAsk(std::int32_t seconds)
{
    // Zero stands for "ask for the date and time before the start", so the moment 2000-01-01 00:00
    // itself cannot be shown as a date.
    return seconds == 0 ? tr("с запросом время/дата перед запуском") : CalendarText(seconds);
}

}  // namespace

std::vector<TTaskChannel> TaskChannels(std::uint32_t mask)
{
    std::vector<TTaskChannel> out;
    // Each entry keeps only those of its bits that the mask contains. A mask with just one of the
    // two pressure bits still yields a pressure entry, but with that single bit.
    for (const TChannel* c : {&kPWR, &kT, &kP, &kHR})
        if (mask & c->bits) out.push_back({c->bits & mask, c->kind, fullName(*c)});
    return out;
}

QString PeriodText(const TEDeviceZORVQueryParams& params) { return interval(params.Period, params.PeriodUOM); }

QString CalendarText(std::int32_t seconds)
{
    // The gauge's clock counts wall time; no zone shift may apply.
    const QDateTime base(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    // 86400 seconds gives "02/01/2000 00:00". In Qt's format "MM" is the month and "mm" the
    // minute, so their case matters; seconds are dropped.
    return base.addSecs(seconds).toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

QString GridLine(const TEDeviceZORVQueryRecord& r) { return channelList(r.Params, {&kT, &kP, &kHR, &kPWR}); }

QString GridLine2(const TEDeviceZORVQueryRecord& r, int number)
{
    return QStringLiteral("#") + QString::number(number) + QStringLiteral(" : ") + channelList(r.Params, {&kPWR, &kT, &kP, &kHR})
           + QStringLiteral(" (") + PeriodText(r.Params) + QLatin1Char(')');
}

// Each group is tested with >=, so a larger count adds groups after the earlier ones and never
// replaces them. The window that shows the text relies on the control characters at the line
// starts, so a new line needs the right prefix.
QString Description(const TEDeviceZORVQueryRecord& r, int number, int groups)
{
    QStringList lines;
    const QString b = QStringLiteral("\b");
    const QString t = QStringLiteral("\t");
    const QString bullet = QStringLiteral("\t\t• ");
    if (groups >= querygroup::kStart) {
        lines << b + tr("Начать выполнение задания");
        const std::uint16_t c = r.Begin.Condition;
        bool timed = false;
        // An immediate start hides a delay when both bits are set.
        if (c & zorvbegin::kAtOnce) {
            lines << t + tr("сразу после запуска");
            timed = true;
        } else if (c & zorvbegin::kDelay) {
            lines << t + tr("через ") + interval(r.Begin.Time, r.Begin.TimeUOM) + tr(" после запуска");
            timed = true;
        }
        // Only the first task of a scheme gets its calendar start described. Begin.Time serves two
        // conditions: with kDelay it is a count in TimeUOM, with kCalendar it is seconds since
        // 2000.
        if ((c & zorvbegin::kCalendar) && number == 1) {
            lines << t + tr("по календарю") << t + t + calendarOrAsk(r.Begin.Time);
            timed = true;
        }
        const QStringList sensors = (c & zorvbegin::kSensor)
                                        ? sensorLines(r.Begin.Sensor, r.Begin.ValueT, r.Begin.ValueTUOM, r.Begin.ValueP,
                                                      r.Begin.ValuePUOM, t)
                                        : QStringList();
        // "ИЛИ" is placed only when a time condition and at least one sensor line exist, so it
        // never stands at the edge of the list.
        if (timed && !sensors.isEmpty()) lines << t + tr("ИЛИ");
        lines << sensors;
    }
    if (groups >= querygroup::kWork) {
        lines << b + tr("Во время работы");
        if (r.Params.Measure != 0) {
            lines << t + tr("с интервалом") + QLatin1Char(' ') + PeriodText(r.Params);
            lines << t + tr("выполнять измерение каналов") + QLatin1Char(':');
            for (const TChannel* c : {&kPWR, &kT, &kP, &kHR})
                if (measured(r.Params, *c))
                    lines << bullet + fullName(*c)
                                 + (written(r.Params, *c) ? QStringLiteral(" (") + tr("с записью в память") + QLatin1Char(')')
                                                          : QString());
        } else {
            lines << t + tr("не выполнять измерений");
        }
    }
    if (groups >= querygroup::kStop) {
        const std::uint16_t c = r.End.Condition;
        // An endless task has no exit, so this branch leaves out the exit heading and any other
        // stop condition.
        if (c & zorvend::kForever) {
            lines << b + tr("Работать бесконечно") << bullet + tr("запись данных по кругу")
                  << bullet + tr("новые измерения замещают старые") << bullet + tr("авто создание измерения каждые сутки");
        } else {
            // The conditions below are tested independently and all read End.Value: as a number of
            // cycles, as a count in ValueUOM, or as seconds since 2000.
            lines << b + exitHeading(r.End.QueryE);
            if (c & zorvend::kCycles)
                lines << t + tr("после выполнения") + QLatin1Char(' ') + QString::number(r.End.Value) + QLatin1Char(' ')
                             + tr(r.End.Value == 1 ? "цикла" : "циклов") + QLatin1Char(' ') + tr("измерений");
            if (c & zorvend::kDuration) lines << t + tr("спустя") + QLatin1Char(' ') + interval(r.End.Value, r.End.ValueUOM);
            if (c & zorvend::kCalendar) lines << t + tr("по календарю") << t + t + calendarOrAsk(r.End.Value);
        }
    }
    // The sensor bits alone decide whether the break group appears. Its heading comes from QueryB,
    // while the normal end uses QueryE.
    if (groups >= querygroup::kBreak && (hasT(r.End.Sensor) || hasP(r.End.Sensor))) {
        lines << b + exitHeading(r.End.QueryB);
        lines << sensorLines(r.End.Sensor, r.End.ValueT, r.End.ValueTUOM, r.End.ValueP, r.End.ValuePUOM, t);
    }
    return lines.join(QLatin1Char('\n'));
}

QString BoxSummary(const TEDeviceZORVQueryRecord& r, int number)
{
    QStringList lines;
    lines << tr("Задание № ") + QString::number(number) << tr("Запуск");
    const std::uint16_t c = r.Begin.Condition;
    QStringList start;
    // As in the description, an immediate start takes precedence over a delay, while calendar and
    // sensor conditions are added to either.
    if (c & zorvbegin::kAtOnce) start << tr("сразу");
    else if (c & zorvbegin::kDelay) start << tr("через ") + interval(r.Begin.Time, r.Begin.TimeUOM) + tr(" после запуска");
    if (c & zorvbegin::kCalendar) start << calendarOrAsk(r.Begin.Time);
    if (c & zorvbegin::kSensor) {
        const std::uint16_t s = r.Begin.Sensor;
        QStringList sensors;
        if (hasT(s))
            sensors << QString::fromUtf8("Т") + (s & zorvsensor::kTAbove ? QStringLiteral(" > ") : QStringLiteral(" < "))
                           + withUnit(number2(r.Begin.ValueT), unitShort(sensorkind::kT, r.Begin.ValueTUOM));
        if (hasP(s))
            sensors << QStringLiteral("P") + (s & zorvsensor::kPAbove ? QStringLiteral(" > ") : QStringLiteral(" < "))
                           + withUnit(number2(r.Begin.ValueP), unitShort(sensorkind::kP, r.Begin.ValuePUOM));
        if (!start.isEmpty() && !sensors.isEmpty()) start << tr("ИЛИ");
        start << sensors.join(QLatin1Char(' ') + tr(s & zorvsensor::kAll ? "И" : "ИЛИ") + QLatin1Char(' '));
    }
    // The indent is added once here, so the entries collected above must stay without a leading
    // tab.
    for (const QString& s : start) lines << QStringLiteral("\t") + s;
    if (r.Params.Measure != 0) {
        lines << tr("Измерять") << QStringLiteral("\t") + GridLine(r);
        lines << tr("Интервал") + QLatin1Char(' ') + PeriodText(r.Params);
    } else {
        lines << QStringLiteral("---");
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<TCheckRow> CheckRows(const TEDeviceZORVSheme& sheme)
{
    const TShemeCheck check = CheckSheme(sheme, true);
    std::vector<TCheckRow> rows;
    const int count = sheme.Queries().Count();
    for (int i = 0; i < count; ++i) {
        TCheckRow row;
        row.number = i + 1;
        // A null task still gets a row, so row numbers keep matching the positions in the scheme.
        const TEDeviceZORVQuery* task = sheme.Task(i);
        row.params = task ? GridLine(task->Record) : QStringLiteral("NIL");
        // The check may hold fewer entries than the scheme has tasks; a row beyond them keeps
        // severity 0 and an empty result.
        if (i < int(check.tasks.size())) {
            row.severity = check.tasks[std::size_t(i)].severity;
            row.result = check.tasks[std::size_t(i)].Text();
        }
        rows.push_back(row);
    }
    return rows;
}

TEditRange EditRange(TEditField field)
{
    // Both limits belong to the allowed range. They do not depend on the unit chosen beside the
    // edit.
    switch (field) {
    case TEditField::kTemperature: return {-55, 150};
    case TEditField::kPressure: return {1, 1000};
    case TEditField::kTaskNumber: return {0, 30};
    }
    return {};
}

bool InEditRange(TEditField field, double value)
{
    const TEditRange r = EditRange(field);
    // NaN fails both comparisons and is therefore rejected.
    return value >= r.min && value <= r.max;
}

}  // namespace zorvtask
