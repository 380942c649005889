// Listing and editing the bench.
#include "unitGaugeSimTool.h"

#include "unitCore_DeviceTime.h"
#include "unitSim_History.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace vsim;

namespace gsimtool {

// Finds only the form with '=': "--via=usb" gives "usb", while a bare "--via" gives the fallback
// even though hasOption reports it. When an option is repeated, the first one counts.
QString Context::option(const QString& name, const QString& fallback) const
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const auto& o : options)
        if (o.startsWith(prefix)) return o.mid(prefix.size());
    return fallback;
}

bool Context::hasOption(const QString& name) const
{
    const QString flag = QStringLiteral("--") + name;
    // The '=' is part of the comparison so that a longer name with the same beginning, such as
    // --serials for serial, does not match.
    for (const auto& o : options)
        if (o == flag || o.startsWith(flag + QLatin1Char('='))) return true;
    return false;
}

void Context::print(const QString& line) const { QTextStream(stdout) << line << '\n'; }

// Meant for arrays and objects: a plain number or string would come out as an empty object,
// because toObject() yields one for other types.
void Context::printJson(const QJsonValue& v) const
{
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    QTextStream(stdout) << doc.toJson(QJsonDocument::Indented);
}

int Context::fail(const QString& message) const
{
    QTextStream(stderr) << "vorlane-gauge-sim: " << message << '\n';
    return 1;
}

// The error is already printed when this returns false, so callers only return 1 and must not call
// fail again.
bool Context::save() const
{
    QString err;
    if (bench->save(&err)) return true;
    fail(err);
    return false;
}

std::shared_ptr<VirtualUsbDevice> findDevice(const Context& ctx, const QString& key)
{
    // The path is tried first, and only text that is no path is read as a serial. A serial leads
    // to the bus device that carries the gauge, so remove and plug act on that device.
    if (auto d = ctx.bench->bus().findDevice(key)) return d;
    bool ok = false;
    const std::uint32_t serial = key.toUInt(&ok);
    if (!ok) return nullptr;
    const QString path = ctx.bench->pathOfGauge(serial);
    return path.isEmpty() ? nullptr : ctx.bench->bus().findDevice(path);
}

std::shared_ptr<GaugeCore> findGauge(const Context& ctx, const QString& serial)
{
    bool ok = false;
    const std::uint32_t s = serial.toUInt(&ok);
    return ok ? ctx.bench->gauge(s) : nullptr;
}

// An empty text means now, the same as the word. On false *ms is left untouched, so the caller
// must not use it.
bool parseTime(const QString& text, std::int64_t now, std::int64_t* ms)
{
    if (text.isEmpty() || text == QLatin1String("now")) {
        *ms = now;
        return true;
    }
    // The text is local wall time: its date and time are taken as they are, without a zone.
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) return false;
    *ms = devicetime::toMs(TWallTime::from(dt.date(), dt.time()));
    return true;
}

namespace {

// Pads every part but the year to two digits, so 5 March reads 03-05.
QString timeText(std::uint32_t deviceSeconds)
{
    const TWallTime t = devicetime::fromDevice(deviceSeconds);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(t.year)
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

// Describes a device for both forms of `list`. The keys model and serial are added only when a
// gauge is present; cmdList relies on their absence to recognise an empty repeater.
QJsonObject deviceJson(const std::shared_ptr<VirtualUsbDevice>& d)
{
    QJsonObject o;
    o[QStringLiteral("path")] = d->path();
    o[QStringLiteral("plugged")] = d->isPlugged();
    o[QStringLiteral("serialString")] = d->serialString();
    std::shared_ptr<GaugeCore> g;
    if (auto dg = std::dynamic_pointer_cast<DirectGaugeDevice>(d)) {
        o[QStringLiteral("kind")] = QStringLiteral("gauge");
        g = dg->gauge();
    } else if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(d)) {
        o[QStringLiteral("kind")] = QStringLiteral("repeater");
        o[QStringLiteral("powered")] = r->repeater()->state().powered;
        g = r->repeater()->gauge();
    }
    if (g) {
        const GaugeState s = g->state();
        o[QStringLiteral("model")] = modelName(s.model);
        // JSON numbers are doubles, which hold every 32-bit serial exactly.
        o[QStringLiteral("serial")] = double(s.serial);
    }
    return o;
}

}  // namespace

int cmdList(Context& ctx)
{
    QJsonArray arr;
    for (const auto& d : ctx.bench->bus().devices()) arr.append(deviceJson(d));
    if (ctx.json) {
        ctx.printJson(arr);
        return 0;
    }
    // The text lines are made from the same JSON objects, so both outputs show the same facts. The
    // kind is padded to eight characters, the length of "repeater", to keep the paths in one
    // column.
    for (const auto& v : arr) {
        const QJsonObject o = v.toObject();
        QString line = QStringLiteral("%1  %2").arg(o[QStringLiteral("kind")].toString(), -8).arg(o[QStringLiteral("path")].toString());
        if (o.contains(QStringLiteral("model")))
            line += QStringLiteral("  %1 %2").arg(o[QStringLiteral("model")].toString()).arg(qint64(o[QStringLiteral("serial")].toDouble()));
        else if (o[QStringLiteral("kind")].toString() == QLatin1String("repeater"))
            line += QStringLiteral("  (no gauge)");
        if (!o[QStringLiteral("plugged")].toBool()) line += QStringLiteral("  unplugged");
        ctx.print(line);
    }
    return 0;
}

int cmdReset(Context& ctx)
{
    // main neither checks nor loads the old contents for reset, so a file that load() would reject
    // does not stop the command there. Clearing first keeps the default devices from being added
    // to others.
    ctx.bench->bus().clearDevices();
    StateStore::buildDefaultBench(ctx.bench->bus());
    if (!ctx.save()) return 1;
    ctx.print(QStringLiteral("default bench written to %1").arg(ctx.benchPath));
    return 0;
}

int cmdAdd(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: add MODEL [--via=usb|1wire|manch5] [--serial=N]"));
    const auto model = modelByName(ctx.args[0]);
    if (!model) return ctx.fail(QStringLiteral("unknown model \"%1\" (ZW1, ZW2, ZW3, ZD1, ZD2, ZD3)").arg(ctx.args[0]));
    QString via = ctx.option(QStringLiteral("via"));
    // Without --via, or with an empty value, the gauge goes on the connection its model is listed
    // with.
    if (via.isEmpty()) {
        const GaugeVia v = modelInfo(*model).via;
        via = v == GaugeVia::Usb ? QStringLiteral("usb") : v == GaugeVia::OneWire ? QStringLiteral("1wire") : QStringLiteral("manch5");
    }
    int n = 0;
    // Takes one more than the highest offset from 21000001: serials 21000001 and 21000003 give n =
    // 3. A serial below that base wraps in the unsigned subtraction, becomes negative as an int
    // and loses against the starting 0.
    for (const auto& g : ctx.bench->bus().gauges()) n = std::max<int>(n, int(g->state().serial - 21000001u) + 1);
    auto gauge = std::make_shared<GaugeCore>(*model, n);
    if (ctx.hasOption(QStringLiteral("serial"))) {
        bool ok = false;
        const std::uint32_t serial = ctx.option(QStringLiteral("serial")).toUInt(&ok);
        // A bare --serial ends here too, since its value reads as empty text and toUInt fails.
        if (!ok || serial == 0) return ctx.fail(QStringLiteral("--serial needs a positive number"));
        // Serials are how the other commands find a gauge, so a second one with the same number is
        // refused before the new gauge reaches the bus.
        if (ctx.bench->gauge(serial)) return ctx.fail(QStringLiteral("a gauge with serial %1 is already on the bench").arg(serial));
        // Both serial fields are set together, as `set serial=` does, so the gauge does not start
        // with a pending difference between them.
        gauge->edit([&](GaugeState& s) { s.serial = s.committedSerial = serial; });
    }
    std::shared_ptr<VirtualUsbDevice> dev;
    if (via.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0) {
        dev = ctx.bench->bus().addDirectGauge(gauge);
    } else if (via.compare(QLatin1String("1wire"), Qt::CaseInsensitive) == 0
               || via.compare(QLatin1String("manch5"), Qt::CaseInsensitive) == 0) {
        const auto mode = via.compare(QLatin1String("1wire"), Qt::CaseInsensitive) == 0 ? RepeaterMode::OneWire : RepeaterMode::Manchester;
        int reps = 0;
        for (const auto& d : ctx.bench->bus().devices()) reps += d->kind() == VirtualUsbDevice::Kind::Repeater;
        auto rep = std::make_shared<RepeaterCore>(mode, reps);
        // The gauge is attached before the repeater joins the bus. dev is then the repeater, so
        // the path printed at the end is the repeater's.
        rep->attachGauge(gauge);
        dev = ctx.bench->bus().addRepeater(rep, QStringLiteral("7&1C2A3F40&0&%1").arg(2 + reps));
    } else {
        // Nothing has been added to the bus or saved at this point; the new gauge is simply
        // dropped.
        return ctx.fail(QStringLiteral("unknown --via \"%1\" (usb, 1wire, manch5)").arg(via));
    }
    if (!ctx.save()) return 1;
    ctx.print(QStringLiteral("%1 %2 on %3").arg(modelName(*model)).arg(gauge->state().serial).arg(dev->path()));
    return 0;
}

int cmdRemove(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: remove SERIAL|PATH"));
    const auto dev = findDevice(ctx, ctx.args[0]);
    if (!dev) return ctx.fail(QStringLiteral("no device \"%1\" on the bench").arg(ctx.args[0]));
    // Takes away a whole bus device: naming a repeater by its path removes the gauge behind it as
    // well.
    ctx.bench->bus().removeDevice(dev->path());
    return ctx.save() ? 0 : 1;
}

int cmdPlug(Context& ctx, bool plug)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: plug|unplug SERIAL|PATH"));
    const auto dev = findDevice(ctx, ctx.args[0]);
    if (!dev) return ctx.fail(QStringLiteral("no device \"%1\" on the bench").arg(ctx.args[0]));
    // Serves both commands, and the flag picks the direction. The path comes from the device
    // found, so a serial works as well as a path.
    plug ? ctx.bench->plug(dev->path()) : ctx.bench->unplug(dev->path());
    ctx.bench->markEdited(dev->path());  // a program running on this bench sees the cable pulled
    return ctx.save() ? 0 : 1;
}

int cmdShow(Context& ctx)
{
    if (ctx.args.isEmpty()) return ctx.fail(QStringLiteral("usage: show SERIAL"));
    const auto g = findGauge(ctx, ctx.args[0]);
    if (!g) return ctx.fail(QStringLiteral("no gauge with serial \"%1\" on the bench").arg(ctx.args[0]));
    const std::int64_t now = ctx.bench->bus().clock().nowMs();
    g->advanceTo(now);
    const GaugeState s = g->state();
    static const char* const modes[] = {"stopped", "waiting", "working"};
    QJsonObject o;
    o[QStringLiteral("model")] = modelName(s.model);
    o[QStringLiteral("serial")] = double(s.serial);
    o[QStringLiteral("path")] = ctx.bench->pathOfGauge(s.serial);
    o[QStringLiteral("address")] = s.address;
    o[QStringLiteral("typeCode")] = QStringLiteral("0x%1").arg(s.typeCode, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
    o[QStringLiteral("software")] = QStringLiteral("%1.%2.%3.%4").arg(s.software[0]).arg(s.software[1]).arg(s.software[2]).arg(s.software[3]);
    o[QStringLiteral("clock")] = timeText(g->rtcSeconds(now));
    o[QStringLiteral("clockSet")] = s.clockSet;
    o[QStringLiteral("mode")] = QLatin1String(modes[int(s.mode)]);
    o[QStringLiteral("status")] = QStringLiteral("0x%1").arg(g->statusWord(now), 4, 16, QLatin1Char('0'));
    o[QStringLiteral("tasks")] = int(s.tasks.size());
    o[QStringLiteral("committedTasks")] = int(s.committedTasks.size());
    o[QStringLiteral("task")] = s.mode == WorkMode::Stopped ? 0 : s.taskIndex + 1;
    o[QStringLiteral("cycles")] = double(s.cycle);
    o[QStringLiteral("charge")] = s.charge;
    o[QStringLiteral("scenario")] = scenarioName(s.environment.scenario);
    if (!s.environment.historyPath.isEmpty()) o[QStringLiteral("historyFile")] = s.environment.historyPath;
    QJsonArray imgs;
    std::uint64_t used = 0;
    for (const auto& img : s.images) {
        QJsonObject i;
        i[QStringLiteral("onTime")] = timeText(img.onTime);
        i[QStringLiteral("address")] = double(img.address);
        i[QStringLiteral("size")] = double(img.bytes.size());
        i[QStringLiteral("recording")] = img.recording;
        i[QStringLiteral("task")] = img.task;
        used += std::uint64_t(img.bytes.size());
        imgs.append(i);
    }
    o[QStringLiteral("images")] = imgs;
    o[QStringLiteral("memoryFree")] = double(modelInfo(s.model).memoryBytes - std::min<std::uint64_t>(used, modelInfo(s.model).memoryBytes));
    if (ctx.json) {
        ctx.printJson(o);
    } else {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == QLatin1String("images")) continue;
            ctx.print(QStringLiteral("%1: %2").arg(it.key(), -15).arg(it.value().isString() ? it.value().toString()
                                                                      : it.value().isBool() ? QString::fromLatin1(it.value().toBool() ? "yes" : "no")
                                                                                            : QString::number(it.value().toDouble(), 'g', 12)));
        }
        for (const auto& v : imgs) {
            const QJsonObject i = v.toObject();
            ctx.print(QStringLiteral("measurement %1  task %2  %3 bytes%4")
                          .arg(i[QStringLiteral("onTime")].toString())
                          .arg(i[QStringLiteral("task")].toInt())
                          .arg(qint64(i[QStringLiteral("size")].toDouble()))
                          .arg(i[QStringLiteral("recording")].toBool() ? QStringLiteral("  recording") : QString()));
        }
    }
    return ctx.save() ? 0 : 1;
}

int cmdSet(Context& ctx)
{
    if (ctx.args.size() < 2) return ctx.fail(QStringLiteral("usage: set SERIAL KEY=VALUE..."));
    const auto g = findGauge(ctx, ctx.args[0]);
    if (!g) return ctx.fail(QStringLiteral("no gauge with serial \"%1\" on the bench").arg(ctx.args[0]));
    const std::int64_t now = ctx.bench->bus().clock().nowMs();
    g->advanceTo(now);
    ctx.bench->markGaugeEdited(g->state().serial);  // before a new serial= changes how it is found
    // A scenario starts now unless the same command places its start with origin=.
    bool originGiven = false;
    for (const QString& kv : ctx.args.mid(1)) originGiven = originGiven || kv.startsWith(QLatin1String("origin="));
    for (const QString& kv : ctx.args.mid(1)) {
        const int eq = kv.indexOf(QLatin1Char('='));
        if (eq <= 0) return ctx.fail(QStringLiteral("\"%1\" is not KEY=VALUE").arg(kv));
        const QString key = kv.left(eq), value = kv.mid(eq + 1);
        bool ok = true;
        auto flag = [&] { return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0; };
        QString error;
        g->edit([&](GaugeState& s) {
            if (key == QLatin1String("scenario") && value.startsWith(QLatin1String("file:"))) {
                // A recorded history replayed from the scenario's start (origin=).
                const QString path = QFileInfo(value.mid(5)).absoluteFilePath();
                QString why;
                auto history = loadHistory(path, &why);
                if (!history) error = QStringLiteral("scenario=file: %1").arg(why);
                else {
                    s.environment.scenario = Scenario::File;
                    s.environment.historyPath = path;
                    s.environment.history = std::move(history);
                    if (!originGiven) s.environment.originSec = now / 1000;
                }
            } else if (key == QLatin1String("scenario")) {
                const auto sc = scenarioByName(value);
                if (!sc || *sc == Scenario::File)
                    error = QStringLiteral("unknown scenario \"%1\" (bench, wellhead, downhole, ramp, step, buildup, file:PATH)").arg(value);
                else {
                    s.environment.scenario = *sc;
                    s.environment.historyPath.clear();
                    s.environment.history.reset();
                    if (!originGiven) s.environment.originSec = now / 1000;
                }
            } else if (key == QLatin1String("origin")) {
                // now, now-Nh (N hours ago: a downhole run that began before the recorded history
                // shows its whole road), or seconds of the bench clock.
                if (value == QLatin1String("now")) s.environment.originSec = now / 1000;
                else if (value.startsWith(QLatin1String("now-")) && value.endsWith(QLatin1Char('h'))) {
                    const double hours = value.mid(4, value.size() - 5).toDouble(&ok);
                    ok = ok && hours >= 0 && hours <= 24.0 * 3660;
                    if (ok) s.environment.originSec = now / 1000 - std::int64_t(hours * 3600);
                } else s.environment.originSec = value.toLongLong(&ok);
            } else if (key == QLatin1String("seed")) s.environment.seed = value.toUInt(&ok);
            else if (key == QLatin1String("address")) {
                const uint a = value.toUInt(&ok);
                ok = ok && a >= 1 && a <= 247;
                s.address = std::uint8_t(a);
            } else if (key == QLatin1String("serial")) s.serial = s.committedSerial = value.toUInt(&ok);
            else if (key == QLatin1String("charge")) {
                s.charge = value.toDouble(&ok);
                ok = ok && s.charge >= 0 && s.charge <= 1;
            } else if (key == QLatin1String("clock")) {
                const std::int64_t target = value == QLatin1String("now") ? now : std::int64_t(value.toUInt(&ok)) * 1000;
                s.clockOffsetMs = target - now;
                s.clockSetAtMs = now;
                s.clockSet = true;
                s.timeRecordDue = true;
            } else if (key == QLatin1String("locationsSupported")) s.knobs.locationsSupported = flag();
            else if (key == QLatin1String("shortStatusReply")) s.knobs.shortStatusReply = flag();
            else if (key == QLatin1String("finalizeType4Length")) s.knobs.finalizeType4Length = flag();
            else if (key == QLatin1String("instantBusy")) s.knobs.instantBusy = flag();
            else if (key == QLatin1String("rawPhysical")) s.knobs.rawPhysical = flag();
            else if (key == QLatin1String("vectorCalibration")) s.knobs.vectorCalibration = flag();
            else if (key == QLatin1String("driftPpm")) s.knobs.driftPpm = value.toDouble(&ok);
            else error = QStringLiteral("unknown key \"%1\"").arg(key);
        });
        if (!error.isEmpty()) return ctx.fail(error);
        if (!ok) return ctx.fail(QStringLiteral("bad value for %1: \"%2\"").arg(key, value));
    }
    return ctx.save() ? 0 : 1;
}

}  // namespace gsimtool
