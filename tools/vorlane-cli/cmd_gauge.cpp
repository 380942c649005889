// The gauge family's operations on a chosen gauge (USB, or the virtual bench with --virtual):
// `status`, `clock [set [TIME]]`, `scheme read [--out=FILE]`, `scheme write FILE`,
// `run [--start=TIME]`, `stop` (the bindings `owner` and `object` are in cmd_locations). The gauge is chosen like
// `info` does (--device=N from `devices`); the driver's failure messages become the failure line.
#include "unitCli_Command.h"
#include "unitCli_ShemeFile.h"
#include "unitCli_GaugeSession.h"
#include "unitCli_Output.h"

#include "unitCore_DeviceTime.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSchemes_Check.h"
#include "unitSchemes_Encoding.h"
#include "unitSchemes_Results.h"
#include "unitSensors_Ids.h"
#include "unitSim_Control.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <csignal>

namespace {

// Carries out the gauge commands: each opens a TGaugeSession, works on the driver object it yields
// and prints the outcome as text or JSON. Input that can be judged without the gauge (moments, the
// output path, a scheme file) is checked before the session opens. Changes to the clock, scheme
// and work mode go through ExecuteCommand, and a nonzero result becomes a failure line in Failed.
// That line ends with the last driver text held in this one process-wide list, which the callback
// set in TGaugeSession::Open fills.
QStringList& Messages()
{
    // Static because the driver's callback captures nothing and still has to reach the same list
    // that Failed reads.
    static QStringList m;
    return m;
}

// The shared gauge session; the driver's failure messages are collected for the failure line.
struct TGaugeSession : TCliGaugeSession {
    // Hides the base Open rather than matching it: the base takes a third parameter, needScheme,
    // so the commands here run with its default.
    bool Open(const TCliContext& ctx, int* rc)
    {
        // Set before the base Open so that texts from connecting are gathered too. A carriage
        // return would break the single failure line, so "a\rb" is kept as "a; b".
        TEDeviceZORV::SetShowMessage(
            [](const QString& text) { Messages() << QString(text).replace(QLatin1Char('\r'), QStringLiteral("; ")); });
        return TCliGaugeSession::Open(ctx, rc);
    }
};

// Only the newest message is added, since it is the nearest to the failure; with none gathered the
// line ends after the code. For example, code 5 and the text "no answer" give "clock set failed:
// code 5 (no answer)". The value of ctx.fail is handed back so that a command can return it
// directly.
int Failed(const TCliContext& ctx, const QString& what, int code)
{
    QString line = QStringLiteral("%1 failed: code %2").arg(what).arg(code);
    if (!Messages().isEmpty()) line += QStringLiteral(" (") + Messages().last() + QLatin1Char(')');
    return ctx.fail(line);
}

// The moments the gauge clock can hold: seconds since 2000 in 32 bits, less a year of room so
// that a clock set near the end still runs (past the end it would stick).
constexpr int kFirstClockYear = 2000;
// 2^32 seconds are about 49710 days, which counted from 2000-01-01 end in February 2136, so 2135
// is the last whole year that fits.
constexpr int kLastClockYear = 2135;

// Built from the same two constants as the check in ParseClockMoment, so the message follows when
// a limit is changed. Whole years are right here because the check compares years only.
QString ClockRangeText()
{
    return QStringLiteral("%1-01-01 00:00:00 .. %2-12-31 23:59:59").arg(kFirstClockYear).arg(kLastClockYear);
}

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-ddTHH:mm:ss" as the gauge's local wall time.
bool ParseMoment(const QString& text, TWallTime* out)
{
    // A date without a time is accepted and means the start of that day. An offset in the text is
    // not applied: date() and time() give the numbers as written, so 07:08:09Z becomes 07:08:09
    // wall time.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The target is written only after one of the two formats matched, so a failed parse leaves
    // *out as it was.
    if (!dt.isValid()) return false;
    *out = TWallTime::from(dt.date(), dt.time());
    return true;
}

// A moment for the gauge clock, or a failure line saying why not (format, or outside the range).
bool ParseClockMoment(const QString& text, const QString& what, TWallTime* out, QString* error)
{
    // The user's text goes in through one arg call with several strings, which fills the markers
    // in a single pass. Chained calls would take a "%2" typed by the user for a marker.
    if (!ParseMoment(text, out)) {
        *error = QStringLiteral("bad %1 '%2' (yyyy-MM-ddTHH:mm:ss)").arg(what, text);
        return false;
    }
    // Comparing the year is enough because the limits are whole years: 2135-12-31 23:59:59 passes
    // and 2136-01-01 00:00:00 does not. Note that *out is already filled when this returns false,
    // so callers must go by the result.
    if (out->year < kFirstClockYear || out->year > kLastClockYear) {
        *error = QStringLiteral("%1 '%2' is outside the gauge clock's range %3").arg(what, text, ClockRangeText());
        return false;
    }
    return true;
}

// Ctrl-C while a scheme is written: the write is finished first (the gauge never keeps a scheme
// cut in the middle), then the command ends as interrupted.
std::atomic<bool> g_interrupted{false};
// A signal handler may do very little; storing to a lock-free atomic is allowed, while printing or
// calling the driver is not. The command looks at the flag at its own chosen points, and a
// repeated Ctrl-C changes nothing more.
void onSchemeWriteInterrupt(int)
{
    g_interrupted = true;
}

// The scheme check every road shares; false after ctx.fail with the reasons.
bool ShemeAccepted(const TCliContext& ctx, const TEDeviceZORVSheme& sheme, const QString& what, int* rc)
{
    // The option is read from the context of the calling command, so scheme write and run go
    // through the same code. On success *rc is left alone.
    const zorvtask::TShemeCheck check = zorvtask::CheckSheme(sheme, ctx.hasOption(QStringLiteral("cut")));
    if (check.Ok()) return true;
    // Errors of the whole scheme come first, then those of the tasks, so that one run shows all
    // the reasons. Tasks are numbered from 1, and line breaks and tabs in their messages are taken
    // out to keep one line, such as "w.ini: task 2: first reason, second reason". The exit code is
    // 2.
    QStringList why = check.schemeErrors;
    for (size_t i = 0; i < check.tasks.size(); ++i)
        if (check.tasks[i].HasError())
            why << QStringLiteral("task %1: %2").arg(i + 1).arg(check.tasks[i].messages.join(QStringLiteral(", "))
                                                               .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                                               .replace(QLatin1Char('\t'), QString()));
    *rc = ctx.fail(QStringLiteral("%1: %2").arg(what, why.join(QStringLiteral("; "))), 2);
    return false;
}

QString MomentText(std::uint32_t deviceSeconds)
{
    const TWallTime t = devicetime::fromDevice(deviceSeconds);
    return QStringLiteral("%1 %2").arg(t.date().toString(Qt::ISODate), t.time().toString(QStringLiteral("HH:mm:ss")));
}

// The status in the words the gauge's windows use for it.
QStringList StatusMeaning(std::uint16_t w)
{
    // The order of the tests matters: work mode wins over a pending start, and stopped is what
    // remains when neither bit is set. The fast bit counts only inside work mode. Each branch
    // returns a list of one entry.
    if (w & TEDeviceZORV::kWorkMode) {
        QString s = QString::fromUtf8("В рабочем режиме");
        if (w & TEDeviceZORV::kFast) s += QString::fromUtf8(" (быстрые замеры)");
        return {s};
    }
    // Time and sensor may both be set; the two words are then joined by "или", giving "Ждем запуск
    // по времени или датчику".
    if (w & TEDeviceZORV::kWaitStart) {
        QStringList by;
        if (w & TEDeviceZORV::kWaitTime) by << QString::fromUtf8("времени");
        if (w & TEDeviceZORV::kWaitSensor) by << QString::fromUtf8("датчику");
        return {QString::fromUtf8("Ждем запуск по ") + by.join(QString::fromUtf8(" или "))};
    }
    return {QString::fromUtf8("Остановлен")};
}

using TPollBlock = TEDeviceZORV::TPollBlock;

// What a value the gauge did not give shows in the text form (null in JSON).
const QString kNotRead = QString::fromUtf8("—");

// Why the poll cycle has no reading of a block, for a failure line.
QString NotReadReason(const TEDeviceZORV* d, TPollBlock block)
{
    const int refusal = d->PollRefusal(block);
    return refusal != 0 ? QStringLiteral("the gauge refused the read (code %1)").arg(refusal)
                        : QStringLiteral("the gauge did not answer the read");
}

// A number the poll cycle read, or null when its block was not read.
QJsonValue ReadNumber(const TEDeviceZORV* d, TPollBlock block, qint64 value)
{
    return d->PollRead(block) ? QJsonValue(value) : QJsonValue();
}

// A missing sensor, a missing value and an invalid value all give JSON null. Null keeps the key in
// the object, where an undefined value would remove it, so readers of the JSON find the same keys.
QJsonValue ValueJson(TSensor* s, const char* name)
{
    if (!s) return QJsonValue();
    TSensorValue* v = s->Value(QString::fromLatin1(name));
    if (!v || !v->Valid) return QJsonValue();
    return v->GetValue().toJsonValue();
}

// The unit a physical reading is shown in, as the sensor's own summary names it: its calibration
// table's unit, else the value's own ("" when it has neither).
QString UnitOf(TSensor* s, const char* name)
{
    TSensorValue* v = s ? s->Value(QString::fromLatin1(name)) : nullptr;
    // A null sensor has already led to a null value above, so from here on s can be used without
    // another test.
    if (!v) return {};
    if (s->table) return GetTableSensorUOM()->UnitShortName(s->info.kind, s->table->UnitOfTable);
    return v->Transform.unit;
}

// A physical reading with the digits its sensor resolves (not a double's seventeen) and its unit.
QString ReadingText(TSensor* s, const char* name, int decimals)
{
    TSensorValue* v = s ? s->Value(QString::fromLatin1(name)) : nullptr;
    if (!v || !v->Valid) return kNotRead;
    bool ok = false;
    const double value = v->GetValue().toDouble(&ok);
    const QString number = ok ? QString::number(value, 'f', decimals) : v->GetValue().toString();
    const QString unit = UnitOf(s, name);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// A battery reading outside its nominal range gives a percentage past the ends: shown clamped.
QJsonValue Percent(const QJsonValue& v)
{
    // Null passes through unchanged, so an unread battery is not reported as 0 percent. Numbers
    // are limited to the ends: 104.2 becomes 100 and -3 becomes 0.
    if (!v.isDouble()) return v;
    return std::clamp(v.toDouble(), 0.0, 100.0);
}

// The array serves both the JSON output and PrintTasks, so the two cannot disagree. A null scheme
// gives an empty array.
QJsonArray TasksJson(const TEDeviceZORVSheme* sheme)
{
    QJsonArray tasks;
    if (!sheme) return tasks;
    for (int i = 0; i < sheme->Queries().Count(); ++i) {
        const TEDeviceZORVQuery* q = sheme->Task(i);
        // A skipped task keeps its place in the numbering: if the second of three is null, the
        // numbers are 1 and 3.
        if (!q) continue;
        QJsonArray words;
        // The words as the gauge holds them, calendar moments included.
        for (std::uint16_t w : zorvtask::HeldWords(q->Record)) words.append(int(w));
        const TEDeviceZORVQueryRecord& r = q->Record;
        tasks.append(QJsonObject{{"number", i + 1},
                                 {"measure", r.Params.Measure},
                                 {"write", r.Params.Write},
                                 {"period", r.Params.Period},
                                 {"periodUOM", r.Params.PeriodUOM},
                                 {"begin", r.Begin.Condition},
                                 {"end", r.End.Condition},
                                 {"words", words}});
    }
    return tasks;
}

void PrintTasks(const TCliContext& ctx, const QJsonArray& tasks)
{
    ctx.print(QStringLiteral("Tasks: %1").arg(tasks.size()));
    for (const QJsonValue& v : tasks) {
        const QJsonObject o = v.toObject();
        QStringList hex;
        // Words are padded to four hexadecimal digits so that the columns line up: 26 is printed
        // as 001A.
        for (const QJsonValue& w : o["words"].toArray()) hex << QStringLiteral("%1").arg(w.toInt(), 4, 16, QLatin1Char('0')).toUpper();
        ctx.print(QStringLiteral("%1: %2").arg(o["number"].toInt()).arg(hex.join(QLatin1Char(' '))));
    }
}

}  // namespace

VORLANE_CLI_COMMAND(cmdGaugeStatus, "status", "[--device=N] [--virtual[=BENCH]] [--json]",
                    "Show a gauge's status word, clock, battery, raw and physical readings and memory")
{
    int rc = 0;
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    // The status word is what the command is for: without it, it says so and fails.
    if (!d->PollRead(TPollBlock::Status))
        return ctx.fail(QStringLiteral("the gauge's status word was not read: %1").arg(NotReadReason(d, TPollBlock::Status)));
    TSensor* t = d->sensors.FindByKind(sensorkind::kT);
    TSensor* p = d->sensors.FindByKind(sensorkind::kP);
    TSensor* hr = d->sensors.FindByKind(sensorkind::kHR);
    TSensor* pwr = d->sensors.FindByKind(sensorkind::kPWR);
    TSensor* rtc = d->sensors.FindByKind(sensorkind::kRTC);
    // The sensors' values as the last poll round gave them; a block it did not read is null.
    const bool battery = d->PollRead(TPollBlock::Battery), readings = d->PollRead(TPollBlock::Readings);
    auto read = [](bool given, const QJsonValue& v) { return given ? v : QJsonValue(); };
    const TSensorValue* counter = rtc ? rtc->Value(QStringLiteral("Counter")) : nullptr;
    const QJsonValue clock = d->PollRead(TPollBlock::Clock) && counter && counter->Valid
                                 ? QJsonValue(MomentText(std::uint32_t(counter->AsInt64())))
                                 : QJsonValue();
    const TMeasureListMFD* list = d->MeasureList();
    QJsonObject o{{"model", d->Identity().name.ShortName},
                  {"serial", qint64(d->factory.serial)},
                  {"status", int(d->StatusWord())},
                  {"statusText", StatusMeaning(d->StatusWord()).join(QStringLiteral(", "))},
                  {"clock", clock},
                  {"batteryPresent", read(battery, ValueJson(pwr, "Present"))},
                  {"batteryNominal", read(battery, ValueJson(pwr, "Nominal"))},
                  {"batteryMinimum", read(battery, ValueJson(pwr, "Minimum"))},
                  {"batteryMaximum", read(battery, ValueJson(pwr, "Maximum"))},
                  {"batteryPercent", read(battery, Percent(ValueJson(pwr, "PercentRemaining")))},
                  {"tRaw", read(readings, ValueJson(t, "RAW"))},
                  {"t", read(readings, ValueJson(t, "Value"))},
                  {"tUnit", UnitOf(t, "Value")},
                  {"pRaw", read(readings, ValueJson(p, "RAWP"))},
                  {"ptRaw", read(readings, ValueJson(p, "RAWPT"))},
                  {"p", read(readings, ValueJson(p, "Value"))},
                  {"pUnit", UnitOf(p, "Value")},
                  {"memorySize", ReadNumber(d, TPollBlock::Storage, d->storage.memorySize)},
                  {"freeMemory", ReadNumber(d, TPollBlock::Storage, d->storage.freeMemory)},
                  {"measurements", list ? ReadNumber(d, TPollBlock::MeasureCount, list->MeasureCount) : QJsonValue()},
                  {"writePosition", list ? ReadNumber(d, TPollBlock::WritePosition, list->WritePosition) : QJsonValue()},
                  {"recordingRecords", list ? ReadNumber(d, TPollBlock::Recording, list->RecordingBytes / 11) : QJsonValue()}};
    if (hr) {
        o["hrRaw"] = read(readings, ValueJson(hr, "RAW"));
        o["hr"] = read(d->PollRead(TPollBlock::Humidity), ValueJson(hr, "Value"));
        o["hrUnit"] = UnitOf(hr, "Value");
    }
    if (ctx.json) {
        ctx.printJson(o);
        return 0;
    }
    auto text = [](const QJsonValue& v) { return v.isNull() || v.isUndefined() ? kNotRead : v.toVariant().toString(); };
    auto reading = [&](bool given, TSensor* s, const char* name, int decimals) { return given ? ReadingText(s, name, decimals) : kNotRead; };
    ctx.print(QStringLiteral("Gauge: %1 № %2").arg(o["model"].toString()).arg(d->factory.serial));
    ctx.print(QStringLiteral("Status: 0x%1 (%2)").arg(d->StatusWord(), 4, 16, QLatin1Char('0')).arg(o["statusText"].toString()));
    ctx.print(QStringLiteral("Clock: %1").arg(text(o["clock"])));
    // The maximum only when the gauge gave one (not every model reads it).
    const QString maximum = o["batteryMaximum"].isNull() || o["batteryMaximum"].isUndefined()
                                ? QString()
                                : QStringLiteral(", maximum %1").arg(text(o["batteryMaximum"]));
    ctx.print(QStringLiteral("Battery: %1 mV (nominal %2, minimum %3%4), %5 %")
                  .arg(text(o["batteryPresent"]), text(o["batteryNominal"]), text(o["batteryMinimum"]), maximum,
                       text(o["batteryPercent"])));
    ctx.print(QStringLiteral("T: %1 (raw %2)").arg(reading(readings, t, "Value", 2), text(o["tRaw"])));
    ctx.print(QStringLiteral("P: %1 (raw %2, compensation %3)").arg(reading(readings, p, "Value", 4), text(o["pRaw"]), text(o["ptRaw"])));
    if (hr) ctx.print(QStringLiteral("HR: %1 (raw %2)").arg(reading(d->PollRead(TPollBlock::Humidity), hr, "Value", 1), text(o["hrRaw"])));
    ctx.print(QStringLiteral("Memory: %1 bytes, %2 free; %3 measurement(s), write position %4, about %5 record(s) in the current one")
                  .arg(text(o["memorySize"]), text(o["freeMemory"]), text(o["measurements"]), text(o["writePosition"]),
                       text(o["recordingRecords"])));
    return 0;
}

VORLANE_CLI_COMMAND(cmdGaugeClock, "clock", "[set [TIME]] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Show the gauge clock, or set it to TIME (yyyy-MM-ddTHH:mm:ss) or to now")
{
    const bool set = !ctx.args.isEmpty() && ctx.args.at(0) == QLatin1String("set");
    if (!ctx.args.isEmpty() && !set) return ctx.fail(QStringLiteral("usage: clock [set [TIME]]"));
    std::uint32_t seconds = 0;  // 0: the present time
    if (set && ctx.args.size() > 1) {
        TWallTime t;
        QString error;
        if (!ParseClockMoment(ctx.args.at(1), QStringLiteral("TIME"), &t, &error)) return ctx.fail(error);
        seconds = devicetime::toDevice(t);
    }
    int rc = 0;
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    if (set) {
        d->StopPolling();
        d->SetCommandValue(203, &seconds);
        const int result = d->ExecuteCommand(203);
        d->ResumePolling();
        if (result != 0) return Failed(ctx, QStringLiteral("clock set"), result);
        const std::uint32_t target = d->PollRounds() + 1;
        WaitUntil([&] { return d->PollRounds() >= target; }, 30000);
    }
    // The clock as the last poll round read it (after a set: the round after it); a clock the
    // gauge did not give is no moment to show.
    TSensor* rtc = d->sensors.FindByKind(sensorkind::kRTC);
    const TSensorValue* counter = rtc ? rtc->Value(QStringLiteral("Counter")) : nullptr;
    if (!d->PollRead(TPollBlock::Clock) || !counter || !counter->Valid)
        return ctx.fail(QStringLiteral("%1the gauge's clock was not read: %2")
                            .arg(set ? QStringLiteral("the clock was set, but ") : QString(), NotReadReason(d, TPollBlock::Clock)));
    const std::uint32_t clock = std::uint32_t(counter->AsInt64());
    if (ctx.json) ctx.printJson(QJsonObject{{"clock", MomentText(clock)}, {"seconds", qint64(clock)}});
    else ctx.print(QStringLiteral("Clock: %1").arg(MomentText(clock)));
    return 0;
}

VORLANE_CLI_COMMAND(cmdGaugeSchemeRead, "scheme read", "[--out=FILE] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Read the gauge's work scheme; --out saves it as a scheme file")
{
    int rc = 0;
    const QString out = ctx.option(QStringLiteral("out"));
    if (ctx.hasOption(QStringLiteral("out")) && !cliout::CheckOutput(ctx, out, {}, &rc)) return rc;
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    const int result = d->ExecuteCommand(401);
    if (result != 0) return Failed(ctx, QStringLiteral("scheme read"), result);
    TEDeviceZORVSheme* sheme = d->CurrentSheme();
    if (!out.isEmpty()) {
        QString error;
        if (!SaveShemeAs(*sheme, out, &error)) return ctx.fail(QStringLiteral("%1: %2").arg(out, error));
    }
    const QJsonArray tasks = TasksJson(sheme);
    if (ctx.json) ctx.printJson(QJsonObject{{"tasks", tasks}, {"file", out}});
    else PrintTasks(ctx, tasks);
    return 0;
}

VORLANE_CLI_COMMAND(cmdGaugeSchemeWrite, "scheme write", "FILE [--cut] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Write a scheme file to the gauge (a write is never cut by Ctrl-C: it ends first)")
{
    int rc = 0;
    if (!ctx.needArgs(1, QStringLiteral("scheme write FILE [--cut]"), &rc)) return rc;
    TCliShemeFile file;
    if (!file.Load(ctx, ctx.args.at(0), &rc)) return rc;
    TEDeviceZORVSheme* sheme = file.Sheme();
    // Runs before the signals are held and before the gauge is opened, so a rejected scheme costs
    // no connection.
    if (!ShemeAccepted(ctx, *sheme, ctx.args.at(0), &rc)) return rc;
    // The gauge takes a scheme task by task into the scheme it runs: a write stopped in the middle
    // would leave it a partial scheme. Ctrl-C (and a plain kill) are held from here on: before the
    // write they end the command without touching the gauge, during it they wait for its end.
    struct InterruptHold {
        void (*previousInt)(int);
        void (*previousTerm)(int);
        InterruptHold()
        {
            // Cleared before the handlers go in; clearing it afterwards could wipe out a Ctrl-C
            // that had just arrived.
            g_interrupted = false;
            previousInt = std::signal(SIGINT, onSchemeWriteInterrupt);
            previousTerm = std::signal(SIGTERM, onSchemeWriteInterrupt);
        }
        ~InterruptHold()
        {
            std::signal(SIGINT, previousInt);
            std::signal(SIGTERM, previousTerm);
        }
    } hold;
    // Declared after the hold and therefore destroyed before it, so disconnecting and saving the
    // virtual bench still run with the signals held. Swapping the two declarations would lose
    // that.
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    if (d->Identity().group.guid != sheme->OwnKind())
        return ctx.fail(QStringLiteral("%1: the scheme is for another kind of gauge").arg(ctx.args.at(0)));
    // The last look before the write; a signal that comes later is reported after it. 130 is the
    // usual shell code for Ctrl-C (128 + 2) and is used for SIGTERM here too.
    if (g_interrupted) return ctx.fail(QStringLiteral("interrupted before the write: the gauge's scheme is as it was"), 130);
    d->SetCommandSheme(sheme);
    const int result = d->ExecuteCommand(402);
    // The scheme belongs to the local file object, so the driver must not keep the pointer beyond
    // this command.
    d->SetCommandSheme(nullptr);
    // Comes before the interrupt test, because the message below claims a whole scheme, which
    // holds only after a result of 0.
    if (result != 0) return Failed(ctx, QStringLiteral("scheme write"), result);
    if (g_interrupted)
        return ctx.fail(QStringLiteral("interrupted: the write was finished first, the gauge holds the whole scheme (%1 task(s))")
                            .arg(sheme->Queries().Count()),
                        130);
    if (ctx.json) ctx.printJson(QJsonObject{{"written", sheme->Queries().Count()}});
    else ctx.print(QStringLiteral("Written: %1 task(s)").arg(sheme->Queries().Count()));
    return 0;
}

VORLANE_CLI_COMMAND(cmdGaugeRun, "run", "[--start=TIME] [--stop=TIME] [--device=N] [--virtual[=BENCH]] [--json]",
                    "Start the gauge's work mode (a calendar start or stop of 0 takes --start / --stop)")
{
    TWallTime start, stop;
    const QString startText = ctx.option(QStringLiteral("start"));
    const QString stopText = ctx.option(QStringLiteral("stop"));
    QString error;
    if (!startText.isEmpty() && !ParseClockMoment(startText, QStringLiteral("--start"), &start, &error)) return ctx.fail(error);
    if (!stopText.isEmpty() && !ParseClockMoment(stopText, QStringLiteral("--stop"), &stop, &error)) return ctx.fail(error);
    // A stop at or before the start (or before now, when the start is not given) records nothing.
    const std::int64_t stopAt = stopText.isEmpty() ? 0 : devicetime::toSeconds(stop);
    // The present time stands in for a missing start in this comparison only; it is not passed on
    // to the gauge. With equal start and stop the command is refused.
    const std::int64_t startAt = startText.isEmpty() ? devicetime::toSeconds(TWallTime::now()) : devicetime::toSeconds(start);
    if (!stopText.isEmpty() && stopAt <= startAt)
        return ctx.fail(QStringLiteral("--stop '%1' is not after %2").arg(stopText, startText.isEmpty() ? QStringLiteral("now") : QStringLiteral("--start '%1'").arg(startText)));
    // The driver asks for calendar moments through this callback, and false means that no answer
    // was given. It captures locals by reference; they are declared before the session and so
    // outlive it.
    TEDeviceZORV::SetAskMoment([&](const QString& prompt, const QString&, TWallTime& moment) {
        // Start and stop questions are told apart by this word alone, so the driver's prompt
        // wording and this test must change together.
        const bool isStart = prompt.contains(QString::fromUtf8("запуска"));
        const QString& given = isStart ? startText : stopText;
        if (given.isEmpty()) return false;
        moment = isStart ? start : stop;
        return true;
    });
    int rc = 0;
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    // The scheme the gauge holds passes the same check as a scheme file.
    if (const TEDeviceZORVSheme* current = d->CurrentSheme(); current && current->Queries().Count() > 0)
        if (!ShemeAccepted(ctx, *current, QStringLiteral("the gauge's scheme"), &rc)) return rc;
    // Reached only when the held scheme is empty, absent or accepted; the status printed below is
    // read after the command.
    const int result = d->ExecuteCommand(103);
    if (result != 0) return Failed(ctx, QStringLiteral("run"), result);
    if (ctx.json) ctx.printJson(QJsonObject{{"status", int(d->StatusWord())}, {"statusText", StatusMeaning(d->StatusWord()).join(QStringLiteral(", "))}});
    else ctx.print(QStringLiteral("Started: %1").arg(StatusMeaning(d->StatusWord()).join(QStringLiteral(", "))));
    return 0;
}

// Needs no look at the scheme: the status printed is the word the driver holds once the command
// has succeeded.
VORLANE_CLI_COMMAND(cmdGaugeStop, "stop", "[--device=N] [--virtual[=BENCH]] [--json]", "End the gauge's work mode")
{
    int rc = 0;
    TGaugeSession session;
    if (!session.Open(ctx, &rc)) return rc;
    TEDeviceZORV* d = session.Device();
    const int result = d->ExecuteCommand(104);
    if (result != 0) return Failed(ctx, QStringLiteral("stop"), result);
    if (ctx.json) ctx.printJson(QJsonObject{{"status", int(d->StatusWord())}, {"statusText", StatusMeaning(d->StatusWord()).join(QStringLiteral(", "))}});
    else ctx.print(QStringLiteral("Stopped: %1").arg(StatusMeaning(d->StatusWord()).join(QStringLiteral(", "))));
    return 0;
}

// Each of these examples names --virtual, so they can be run without a gauge on USB.
VORLANE_CLI_EXAMPLE("status", "vorlane-cli status --device=0 --virtual");
VORLANE_CLI_EXAMPLE("clock", "vorlane-cli clock set 2030-05-06T07:08:09 --virtual");
VORLANE_CLI_EXAMPLE("scheme read", "vorlane-cli scheme read --out=w_read.ini --virtual");
VORLANE_CLI_EXAMPLE("scheme write", "vorlane-cli scheme write w.ini --device=1 --virtual");
VORLANE_CLI_EXAMPLE("run", "vorlane-cli run --start=2030-05-06T08:00:00 --virtual");
VORLANE_CLI_EXAMPLE("stop", "vorlane-cli stop --device=0 --virtual");
