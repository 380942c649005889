/*
 * Keeps a bench of virtual gauges and repeaters on disk as one JSON file plus one binary file per
 * memory image. save writes the images, then the JSON, then removes unused images; load and
 * mergeFromDisk go through readDevices, which decodes the whole bench before a device is touched.
 * m_text holds the content last read or written, which changedOnDisk compares with the file, and
 * m_revisions holds the edit count known for each device, by which a merge decides whose version
 * wins. The store's methods take no lock themselves; BenchLock is there for the callers.
 */
#include "unitSim_StateStore.h"

#include "unitSim_History.h"

#include "unitSim_VirtualUsbBus.h"

#include "unitCore_Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QElapsedTimer>
#include <QThread>

namespace vsim {

namespace {

// readDevices refuses a file in which either number differs; nothing is converted.
constexpr int kFormat = 1;
constexpr int kGenerator = 1;  // bump when the recording code changes what images hold

QJsonArray words4(const std::array<std::uint16_t, 4>& a)
{
    return QJsonArray{a[0], a[1], a[2], a[3]};
}
// The fallback also serves a missing key, since a value that is no array reads as an empty one.
std::array<std::uint16_t, 4> words4(const QJsonValue& v, std::array<std::uint16_t, 4> fallback)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4) return fallback;
    return {std::uint16_t(a[0].toInt()), std::uint16_t(a[1].toInt()), std::uint16_t(a[2].toInt()),
            std::uint16_t(a[3].toInt())};
}
QJsonArray tasksJson(const QVector<TaskWords>& tasks)
{
    QJsonArray out;
    for (const auto& t : tasks) {
        QJsonArray w;
        for (auto v : t) w.append(v);
        out.append(w);
    }
    return out;
}
// A record without exactly 18 words is skipped and the later ones move up, so an index saved with
// the list may no longer fit; gaugeFrom checks taskIndex after this for that reason. Records
// beyond kMaxTasks are dropped.
QVector<TaskWords> tasksFrom(const QJsonValue& v)
{
    QVector<TaskWords> out;
    for (const auto& t : v.toArray()) {
        const QJsonArray w = t.toArray();
        if (w.size() != 18 || out.size() >= kMaxTasks) continue;
        TaskWords tw{};
        for (int i = 0; i < 18; ++i) tw[i] = std::uint16_t(w[i].toInt());
        out.append(tw);
    }
    return out;
}
// Unsigned 32-bit values go through double, which holds each of them exactly; toInt on the way
// back would give its default for anything above 2147483647.
QJsonArray locJson(const std::array<std::uint32_t, 5>& a)
{
    QJsonArray out;
    for (auto v : a) out.append(double(v));
    return out;
}
// A short array leaves the remaining entries at zero, and entries after the fifth are ignored.
std::array<std::uint32_t, 5> locFrom(const QJsonValue& v)
{
    std::array<std::uint32_t, 5> out{};
    const QJsonArray a = v.toArray();
    for (int i = 0; i < 5 && i < a.size(); ++i) out[i] = std::uint32_t(a[i].toDouble());
    return out;
}
// JSON numbers are doubles here, exact for whole numbers up to 2^53, which is some 285,000 years
// in milliseconds. A missing value reads as 0.
std::int64_t i64(const QJsonValue& v) { return std::int64_t(v.toDouble()); }
double num(std::int64_t v) { return double(v); }

// Serial 1200 and sequence 7 give "1200-7.img", so the pair must be unique within a bench. After a
// change of serial the names differ, and the next save writes the images under the new names and
// removes the old files.
QString imageFileName(std::uint32_t serial, const GaugeImage& img)
{
    return QStringLiteral("%1-%2.img").arg(serial).arg(img.sequence);
}

// The counterpart of gaugeFrom: a state field that must survive a restart has to be added to both,
// under the same key. Image bytes stay out of the JSON; only their size goes in, for the check on
// loading.
QJsonObject gaugeJson(const GaugeState& s)
{
    QJsonObject o;
    o[QStringLiteral("model")] = modelName(s.model);
    o[QStringLiteral("address")] = s.address;
    o[QStringLiteral("typeCode")] = double(s.typeCode);
    o[QStringLiteral("serial")] = double(s.serial);
    o[QStringLiteral("board")] = words4(s.board);
    o[QStringLiteral("software")] = words4(s.software);
    o[QStringLiteral("softwareDate")] = double(s.softwareDate);
    o[QStringLiteral("productionDate")] = double(s.productionDate);
    o[QStringLiteral("metrologyRevision")] = s.metrologyRevision;
    QJsonObject k;
    k[QStringLiteral("locationsSupported")] = s.knobs.locationsSupported;
    k[QStringLiteral("shortStatusReply")] = s.knobs.shortStatusReply;
    k[QStringLiteral("finalizeType4Length")] = s.knobs.finalizeType4Length;
    k[QStringLiteral("instantBusy")] = s.knobs.instantBusy;
    k[QStringLiteral("rawPhysical")] = s.knobs.rawPhysical;
    k[QStringLiteral("vectorCalibration")] = s.knobs.vectorCalibration;
    k[QStringLiteral("driftPpm")] = s.knobs.driftPpm;
    o[QStringLiteral("knobs")] = k;
    o[QStringLiteral("clockOffsetMs")] = num(s.clockOffsetMs);
    o[QStringLiteral("clockSetAtMs")] = num(s.clockSetAtMs);
    o[QStringLiteral("clockSet")] = s.clockSet;
    o[QStringLiteral("initialClockOffsetMs")] = num(s.initialClockOffsetMs);
    o[QStringLiteral("charge")] = s.charge;
    o[QStringLiteral("batteryAtMs")] = num(s.batteryAtMs);
    o[QStringLiteral("tasks")] = tasksJson(s.tasks);
    o[QStringLiteral("committedTasks")] = tasksJson(s.committedTasks);
    o[QStringLiteral("locations")] = locJson(s.locations);
    o[QStringLiteral("committedLocations")] = locJson(s.committedLocations);
    o[QStringLiteral("committedSerial")] = double(s.committedSerial);
    // Stored as a number, as is pending below, so the order of the enumerators is part of the file
    // format.
    o[QStringLiteral("mode")] = int(s.mode);
    o[QStringLiteral("taskIndex")] = s.taskIndex;
    o[QStringLiteral("waitStartMs")] = num(s.waitStartMs);
    o[QStringLiteral("runStartMs")] = num(s.runStartMs);
    o[QStringLiteral("cycle")] = double(s.cycle);
    o[QStringLiteral("timeRecordDue")] = s.timeRecordDue;
    o[QStringLiteral("syncRtcMs")] = num(s.syncRtcMs);
    o[QStringLiteral("syncCycle")] = double(s.syncCycle);
    o[QStringLiteral("flags4097")] = s.flags4097;
    o[QStringLiteral("refusal")] = s.refusal;
    o[QStringLiteral("bootCount")] = s.bootCount;
    o[QStringLiteral("recordedUntilMs")] = num(s.recordedUntilMs);
    o[QStringLiteral("sensorStep")] = double(s.sensorStep);
    o[QStringLiteral("storeBusyUntil")] = num(s.storeBusyUntil);
    o[QStringLiteral("modeBusyUntil")] = num(s.modeBusyUntil);
    o[QStringLiteral("pending")] = int(s.pending);
    QJsonObject env;
    env[QStringLiteral("scenario")] = scenarioName(s.environment.scenario);
    env[QStringLiteral("seed")] = double(s.environment.seed);
    env[QStringLiteral("originSec")] = num(s.environment.originSec);
    env[QStringLiteral("baseCelsius")] = s.environment.baseCelsius;
    env[QStringLiteral("baseMpa")] = s.environment.baseMpa;
    env[QStringLiteral("baseConductivity")] = s.environment.baseConductivity;
    env[QStringLiteral("celsiusPerHour")] = s.environment.celsiusPerHour;
    env[QStringLiteral("mpaPerHour")] = s.environment.mpaPerHour;
    env[QStringLiteral("stepCelsius")] = s.environment.stepCelsius;
    env[QStringLiteral("stepMpa")] = s.environment.stepMpa;
    env[QStringLiteral("stepAfterSec")] = num(s.environment.stepAfterSec);
    if (!s.environment.historyPath.isEmpty()) env[QStringLiteral("historyFile")] = s.environment.historyPath;
    o[QStringLiteral("environment")] = env;
    QJsonArray images;
    for (const auto& img : s.images) {
        QJsonObject i;
        i[QStringLiteral("address")] = double(img.address);
        i[QStringLiteral("onTime")] = double(img.onTime);
        i[QStringLiteral("sequence")] = double(img.sequence);
        i[QStringLiteral("dataStart")] = double(img.dataStart);
        i[QStringLiteral("task")] = img.task;
        i[QStringLiteral("segment")] = img.segment;
        i[QStringLiteral("size")] = double(img.bytes.size());
        i[QStringLiteral("recording")] = img.recording;
        i[QStringLiteral("continuation")] = img.continuation;
        i[QStringLiteral("memoryFull")] = img.memoryFull;
        // Informative only: gaugeFrom builds the name again from serial and sequence and does not
        // read this key.
        i[QStringLiteral("file")] = imageFileName(s.serial, img);
        images.append(i);
    }
    o[QStringLiteral("images")] = images;
    o[QStringLiteral("nextAddress")] = double(s.nextAddress);
    o[QStringLiteral("nextSequence")] = double(s.nextSequence);
    return o;
}

// Lays the saved values over a default gauge of the model. Some absent keys keep the default,
// others become zero or the value given in the call. `out` is written only on success, and `error`
// must not be null. Each call reads the image files again.
bool gaugeFrom(const QJsonObject& o, const QString& imagesDir, GaugeState* out, QString* error)
{
    const auto model = modelByName(o[QStringLiteral("model")].toString());
    if (!model) {
        *error = QStringLiteral("unknown gauge model \"%1\"").arg(o[QStringLiteral("model")].toString());
        return false;
    }
    GaugeState s = GaugeState::makeDefault(*model, 0);
    s.address = std::uint8_t(o[QStringLiteral("address")].toInt(1));
    s.typeCode = std::uint32_t(o[QStringLiteral("typeCode")].toDouble(s.typeCode));
    s.serial = std::uint32_t(o[QStringLiteral("serial")].toDouble(s.serial));
    s.board = words4(o[QStringLiteral("board")], s.board);
    s.software = words4(o[QStringLiteral("software")], s.software);
    s.softwareDate = std::uint32_t(o[QStringLiteral("softwareDate")].toDouble(s.softwareDate));
    s.productionDate = std::uint32_t(o[QStringLiteral("productionDate")].toDouble(s.productionDate));
    s.metrologyRevision = std::uint16_t(o[QStringLiteral("metrologyRevision")].toInt(1));
    const QJsonObject k = o[QStringLiteral("knobs")].toObject();
    s.knobs.locationsSupported = k[QStringLiteral("locationsSupported")].toBool(true);
    s.knobs.shortStatusReply = k[QStringLiteral("shortStatusReply")].toBool();
    s.knobs.finalizeType4Length = k[QStringLiteral("finalizeType4Length")].toBool();
    s.knobs.instantBusy = k[QStringLiteral("instantBusy")].toBool();
    s.knobs.rawPhysical = k[QStringLiteral("rawPhysical")].toBool();
    s.knobs.vectorCalibration = k[QStringLiteral("vectorCalibration")].toBool();
    s.knobs.driftPpm = k[QStringLiteral("driftPpm")].toDouble();
    s.clockOffsetMs = i64(o[QStringLiteral("clockOffsetMs")]);
    s.clockSetAtMs = i64(o[QStringLiteral("clockSetAtMs")]);
    s.clockSet = o[QStringLiteral("clockSet")].toBool();
    s.initialClockOffsetMs = i64(o[QStringLiteral("initialClockOffsetMs")]);
    s.charge = o[QStringLiteral("charge")].toDouble(1.0);
    s.batteryAtMs = i64(o[QStringLiteral("batteryAtMs")]);
    s.tasks = tasksFrom(o[QStringLiteral("tasks")]);
    s.committedTasks = tasksFrom(o[QStringLiteral("committedTasks")]);
    s.locations = locFrom(o[QStringLiteral("locations")]);
    s.committedLocations = locFrom(o[QStringLiteral("committedLocations")]);
    s.committedSerial = std::uint32_t(o[QStringLiteral("committedSerial")].toDouble(s.serial));
    const int mode = o[QStringLiteral("mode")].toInt();
    // The cast would accept any number, so one outside 0 to 2 is replaced by Stopped first.
    s.mode = mode >= 0 && mode <= 2 ? WorkMode(mode) : WorkMode::Stopped;
    s.taskIndex = o[QStringLiteral("taskIndex")].toInt();
    // A working gauge needs a task to work on. With three tasks and a saved index of 3 the gauge
    // comes back stopped. This has to follow the reading of the tasks, which may have dropped
    // records.
    if (s.mode != WorkMode::Stopped && (s.taskIndex < 0 || s.taskIndex >= s.tasks.size())) s.mode = WorkMode::Stopped;
    s.waitStartMs = i64(o[QStringLiteral("waitStartMs")]);
    s.runStartMs = i64(o[QStringLiteral("runStartMs")]);
    s.cycle = std::uint32_t(o[QStringLiteral("cycle")].toDouble());
    s.timeRecordDue = o[QStringLiteral("timeRecordDue")].toBool();
    s.syncRtcMs = i64(o[QStringLiteral("syncRtcMs")]);
    s.syncCycle = std::uint32_t(o[QStringLiteral("syncCycle")].toDouble());
    s.flags4097 = std::uint16_t(o[QStringLiteral("flags4097")].toInt());
    s.refusal = std::uint16_t(o[QStringLiteral("refusal")].toInt());
    s.bootCount = std::uint16_t(o[QStringLiteral("bootCount")].toInt(1));
    s.recordedUntilMs = i64(o[QStringLiteral("recordedUntilMs")]);
    s.sensorStep = std::uint32_t(o[QStringLiteral("sensorStep")].toDouble());
    s.storeBusyUntil = i64(o[QStringLiteral("storeBusyUntil")]);
    s.modeBusyUntil = i64(o[QStringLiteral("modeBusyUntil")]);
    const int pending = o[QStringLiteral("pending")].toInt();
    s.pending = pending >= 0 && pending <= 2 ? GaugeState::Pending(pending) : GaugeState::Pending::None;
    const QJsonObject env = o[QStringLiteral("environment")].toObject();
    // An unknown or missing name leaves the scenario of the default gauge.
    if (const auto sc = scenarioByName(env[QStringLiteral("scenario")].toString())) s.environment.scenario = *sc;
    // Falls back to the serial, so the serial must have been read by now.
    s.environment.seed = std::uint32_t(env[QStringLiteral("seed")].toDouble(s.serial));
    s.environment.originSec = i64(env[QStringLiteral("originSec")]);
    s.environment.baseCelsius = env[QStringLiteral("baseCelsius")].toDouble(20);
    s.environment.baseMpa = env[QStringLiteral("baseMpa")].toDouble(0.1);
    s.environment.baseConductivity = env[QStringLiteral("baseConductivity")].toDouble();
    s.environment.celsiusPerHour = env[QStringLiteral("celsiusPerHour")].toDouble();
    s.environment.mpaPerHour = env[QStringLiteral("mpaPerHour")].toDouble();
    s.environment.stepCelsius = env[QStringLiteral("stepCelsius")].toDouble();
    s.environment.stepMpa = env[QStringLiteral("stepMpa")].toDouble();
    s.environment.stepAfterSec = i64(env[QStringLiteral("stepAfterSec")]);
    // A replayed history is read again from its file; one that went missing replays nothing (the
    // base values), the bench itself still loads.
    s.environment.historyPath = env[QStringLiteral("historyFile")].toString();
    if (!s.environment.historyPath.isEmpty()) s.environment.history = loadHistory(s.environment.historyPath, nullptr);
    const std::uint32_t memory = modelInfo(*model).memoryBytes;
    // 64 bits wide, so adding up the image sizes cannot wrap and slip under the memory limit.
    std::uint64_t total = 0;
    for (const auto& iv : o[QStringLiteral("images")].toArray()) {
        const QJsonObject i = iv.toObject();
        GaugeImage img;
        img.address = std::uint32_t(i[QStringLiteral("address")].toDouble());
        img.onTime = std::uint32_t(i[QStringLiteral("onTime")].toDouble());
        img.sequence = std::uint32_t(i[QStringLiteral("sequence")].toDouble());
        img.dataStart = std::uint32_t(i[QStringLiteral("dataStart")].toDouble());
        img.task = std::uint16_t(i[QStringLiteral("task")].toInt());
        img.segment = std::uint16_t(i[QStringLiteral("segment")].toInt());
        img.recording = i[QStringLiteral("recording")].toBool();
        img.continuation = i[QStringLiteral("continuation")].toBool();
        img.memoryFull = i[QStringLiteral("memoryFull")].toBool();
        const qint64 size = qint64(i[QStringLiteral("size")].toDouble());
        // The image file is named by the bench, never by the file's content.
        QFile f(QDir(imagesDir).filePath(imageFileName(s.serial, img)));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("image file missing: %1").arg(f.fileName());
            return false;
        }
        // Reads at most the size given in the JSON. A longer file passes with its tail left out,
        // so an image that grew before the JSON was replaced still loads; a shorter one is caught
        // by the next check.
        img.bytes = f.read(size);
        total += std::uint64_t(img.bytes.size());
        // An image needs at least 32 bytes, with 6 of them from dataStart on: for a size of 100, a
        // dataStart of 94 passes and 95 does not. `total` runs over all images of the gauge, which
        // together must fit its memory.
        if (img.bytes.size() != size || size < 32 || img.dataStart + 6 > std::uint32_t(size) || total > memory) {
            *error = QStringLiteral("image file damaged: %1").arg(f.fileName());
            return false;
        }
        s.images.append(img);
    }
    // Keeps the address inside the memory: a saved value equal to the memory size becomes 0.
    s.nextAddress = std::uint32_t(o[QStringLiteral("nextAddress")].toDouble()) % memory;
    s.nextSequence = std::uint32_t(o[QStringLiteral("nextSequence")].toDouble(1));
    *out = s;
    return true;
}

// Writes only what differs from a fresh UsbKnobs, so an untouched device gives an empty object and
// save leaves out its "usb" key. A value left out is not pinned by the file: after a change of a
// default in UsbKnobs, older benches load with the new default.
QJsonObject knobsJson(const UsbKnobs& k)
{
    const UsbKnobs d;
    QJsonObject o;
    auto put = [&](const char* name, int v, int dv) {
        if (v != dv) o[QLatin1String(name)] = v;
    };
    put("deviceDescriptorLength", k.deviceDescriptorLength, d.deviceDescriptorLength);
    put("deviceDescriptorType", k.deviceDescriptorType, d.deviceDescriptorType);
    put("configurations", k.configurations, d.configurations);
    put("configHeaderLength", k.configHeaderLength, d.configHeaderLength);
    put("interfaces", k.interfaces, d.interfaces);
    put("failString", k.failString, d.failString);
    put("interfaceType", k.interfaceType, d.interfaceType);
    put("endpoints", k.endpoints, d.endpoints);
    put("pipes", int(k.pipes), int(d.pipes));
    put("vendorId", k.vendorId, d.vendorId);
    put("productId", k.productId, d.productId);
    put("inPipeId", k.inPipeId, d.inPipeId);
    put("outPipeId", k.outPipeId, d.outPipeId);
    if (!k.serialString.isEmpty()) o[QStringLiteral("serialString")] = k.serialString;
    if (k.foreignGuid) o[QStringLiteral("foreignGuid")] = true;
    if (k.lowerCasePath) o[QStringLiteral("lowerCasePath")] = true;
    if (k.exclusiveOpen) o[QStringLiteral("exclusiveOpen")] = true;
    if (k.deliverStale) o[QStringLiteral("deliverStale")] = true;
    return o;
}

// Starts from a fresh UsbKnobs, so an empty object gives the plain defaults. mergeFromDisk relies
// on this to reset knobs that were put back elsewhere.
UsbKnobs knobsFrom(const QJsonObject& o)
{
    UsbKnobs k;
    k.deviceDescriptorLength = o[QStringLiteral("deviceDescriptorLength")].toInt(k.deviceDescriptorLength);
    k.deviceDescriptorType = o[QStringLiteral("deviceDescriptorType")].toInt(k.deviceDescriptorType);
    k.configurations = o[QStringLiteral("configurations")].toInt(k.configurations);
    k.configHeaderLength = o[QStringLiteral("configHeaderLength")].toInt(k.configHeaderLength);
    k.interfaces = o[QStringLiteral("interfaces")].toInt(k.interfaces);
    k.failString = o[QStringLiteral("failString")].toInt(k.failString);
    k.interfaceType = o[QStringLiteral("interfaceType")].toInt(k.interfaceType);
    k.endpoints = o[QStringLiteral("endpoints")].toInt(k.endpoints);
    const int pipes = o[QStringLiteral("pipes")].toInt(0);
    // The number is the enumerator's position; anything outside 0 to 3 becomes Bulk.
    k.pipes = pipes >= 0 && pipes <= 3 ? UsbKnobs::Pipes(pipes) : UsbKnobs::Pipes::Bulk;
    k.vendorId = o[QStringLiteral("vendorId")].toInt(k.vendorId);
    k.productId = o[QStringLiteral("productId")].toInt(k.productId);
    k.inPipeId = o[QStringLiteral("inPipeId")].toInt(k.inPipeId);
    k.outPipeId = o[QStringLiteral("outPipeId")].toInt(k.outPipeId);
    k.serialString = o[QStringLiteral("serialString")].toString();
    k.foreignGuid = o[QStringLiteral("foreignGuid")].toBool();
    k.lowerCasePath = o[QStringLiteral("lowerCasePath")].toBool();
    k.exclusiveOpen = o[QStringLiteral("exclusiveOpen")].toBool();
    k.deliverStale = o[QStringLiteral("deliverStale")].toBool();
    return k;
}

QJsonArray faultsJson(const QVector<FaultRule>& rules)
{
    QJsonArray a;
    for (const FaultRule& r : rules) a.append(faultRuleJson(r));
    return a;
}

// A rule that does not parse is dropped without a message, and the others keep their order.
QVector<FaultRule> faultsFrom(const QJsonValue& v)
{
    QVector<FaultRule> rules;
    for (const QJsonValue& r : v.toArray()) {
        FaultRule rule;
        if (faultRuleFrom(r.toObject(), &rule, nullptr)) rules.append(rule);
    }
    return rules;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a reader finds either
// the old content or the whole new one. If a step fails, the later ones are not tried and the old
// file stays.
bool writeFileOnce(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
#ifdef Q_OS_WIN
    // Windows refuses to replace a file that another program has open, and the programs sharing a
    // bench read it outside the lock (a tick's look for outside edits). A read lasts microseconds,
    // so the replacement is tried again for a while before it counts as failed.
    QElapsedTimer waited;
    waited.start();
    // Any failure is tried again, not only a file in use, so a lasting one such as a
    // write-protected folder costs about three seconds before it is reported. `error` then holds
    // the reason of the last try.
    while (!writeFileOnce(path, bytes, error)) {
        if (waited.elapsed() > 3000) return false;
        QThread::msleep(10);
    }
    return true;
#else
    return writeFileOnce(path, bytes, error);
#endif
}

}  // namespace

QString StateStore::defaultPath()
{
    return QDir(folders::ProgramFolder(folders::kLocalAppData)).filePath(QStringLiteral("VirtualBench.json"));
}

// Empty means the path can be used: it is a regular file, or a free name in an existing folder.
// readDevices puts the result straight into its error text.
QString StateStore::refuseReason(const QString& path)
{
    const QFileInfo fi(path);
    // exists() follows a link and is false for one whose target is gone. Without isSymLink() such
    // a link would reach the folder check below and pass as a free name.
    if (fi.exists() || fi.isSymLink()) {
        if (!fi.exists()) return QStringLiteral("%1 is a broken link, not a bench file").arg(path);
        if (fi.isDir()) return QStringLiteral("%1 is a folder, not a bench file").arg(path);
        if (!fi.isFile()) return QStringLiteral("%1 is not a regular file, not a bench file").arg(path);
        return {};
    }
    if (!fi.absoluteDir().exists()) return QStringLiteral("folder %1 does not exist").arg(fi.absolutePath());
    return {};
}

// Each repeater gets its gauge before it joins the bus. Nothing is written here; the bench reaches
// the disk with the next save.
void StateStore::buildDefaultBench(VirtualUsbBus& bus)
{
    bus.addDirectGauge(std::make_shared<GaugeCore>(GaugeModel::ZW1, 0));
    auto oneWire = std::make_shared<RepeaterCore>(RepeaterMode::OneWire, 0);
    oneWire->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD1, 1));
    bus.addRepeater(oneWire);
    auto manch = std::make_shared<RepeaterCore>(RepeaterMode::Manchester, 1);
    manch->attachGauge(std::make_shared<GaugeCore>(GaugeModel::ZD2, 2));
    bus.addRepeater(manch);
}

// Images go first, so the new JSON never names an image that has not been written. If a step up to
// the JSON fails, m_text and m_revisions keep their old values, and image files already written
// stay until a later save succeeds.
bool StateStore::save(VirtualUsbBus& bus, QString* error)
{
    QString dummy;
    if (!error) error = &dummy;
    // Comes before any state is copied, so whatever the tick changes is part of what gets saved.
    bus.tick();
    if (!QDir().mkpath(imagesDir())) {
        *error = QStringLiteral("cannot create %1").arg(imagesDir());
        return false;
    }
    QJsonArray devices;
    QStringList keep;
    // Shared by all gauges of the bench, with `keep` collecting their names. A missing file has
    // size 0 and therefore differs from the image, so it is written even when the image is
    // finalized.
    auto saveImages = [&](const GaugeState& s) {
        for (const auto& img : s.images) {
            const QString name = imageFileName(s.serial, img);
            // Noted before the skip below, or the clean-up at the end would delete the file of an
            // unchanged image.
            keep << name;
            const QString file = QDir(imagesDir()).filePath(name);
            // Finalized images never change; only a new or growing image is written again.
            if (!img.recording && QFileInfo(file).size() == img.bytes.size()) continue;
            if (!writeFile(file, img.bytes, error)) return false;
        }
        return true;
    };
    for (const auto& d : bus.devices()) {
        QJsonObject o;
        o[QStringLiteral("instance")] = d->instance();
        // Written as it stands: saving does not raise a revision, only markEdited does. A device
        // without an entry gets 0.
        o[QStringLiteral("revision")] = m_revisions.value(d->instance());
        o[QStringLiteral("plugged")] = d->isPlugged();
        const QJsonObject k = knobsJson(d->knobs());
        if (!k.isEmpty()) o[QStringLiteral("usb")] = k;
        if (const QVector<FaultRule> faults = d->standingFaults(); !faults.isEmpty()) o[QStringLiteral("faults")] = faultsJson(faults);
        std::shared_ptr<GaugeCore> gauge;
        if (auto g = std::dynamic_pointer_cast<DirectGaugeDevice>(d)) {
            o[QStringLiteral("kind")] = QStringLiteral("gauge");
            gauge = g->gauge();
        } else if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(d)) {
            // One copy, so mode, serial and power come from the same moment.
            const RepeaterState rs = r->repeater()->state();
            o[QStringLiteral("kind")] = QStringLiteral("repeater");
            o[QStringLiteral("mode")] = rs.mode == RepeaterMode::OneWire ? QStringLiteral("1WIRE") : QStringLiteral("MANCH5");
            o[QStringLiteral("serial")] = double(rs.serial);
            o[QStringLiteral("powered")] = rs.powered;
            gauge = r->repeater()->gauge();
        }
        // A repeater with an empty line gets no "gauge" key, and the reading side takes the
        // missing key to mean just that.
        if (gauge) {
            // The images and the JSON are made from this one copy. Two separate copies could
            // differ by a measurement cycle, and the size in the JSON would then not match the
            // file.
            const GaugeState s = gauge->state();
            if (!saveImages(s)) return false;
            o[QStringLiteral("gauge")] = gaugeJson(s);
        }
        devices.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("format")] = kFormat;
    root[QStringLiteral("generator")] = kGenerator;
    root[QStringLiteral("savedAtMs")] = num(bus.clock().nowMs());
    root[QStringLiteral("devices")] = devices;
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!writeFile(m_path, text, error)) return false;
    // Remembered so that changedOnDisk does not take this store's own write for an edit from
    // elsewhere.
    m_text = text;
    // Rebuilt from the devices now on the bus: new ones enter and removed ones drop out.
    // mergeFromDisk depends on this list to tell a device added elsewhere from one this bench
    // removed.
    QHash<QString, int> written;
    for (const auto& d : bus.devices()) written.insert(d->instance(), m_revisions.value(d->instance()));
    m_revisions = written;
    // Images of deleted measurements go too.
    const QDir dir(imagesDir());
    // Runs only after the new JSON is in place, because the old one may still name these images.
    // Every .img file not in `keep` is deleted, so no one else's may be kept in this folder.
    for (const auto& name : dir.entryList({QStringLiteral("*.img")}, QDir::Files))
        if (!keep.contains(name)) QFile::remove(dir.filePath(name));
    return true;
}

// There are three outcomes: true; false with a reason; false with an empty reason, which means
// there is no file yet. m_text changes only on success. After a failure `devices` may hold the
// entries that came before the bad one.
bool StateStore::readDevices(QVector<QJsonObject>* devices, QString* error)
{
    QString dummy;
    if (!error) error = &dummy;
    error->clear();
    // Only a regular file that parses as a bench is ever used; nothing else is renamed or replaced.
    *error = refuseReason(m_path);
    if (!error->isEmpty()) return false;
    QFile f(m_path);
    // The reason is still empty here, and check relies on that to accept a bench that does not
    // exist yet.
    if (!f.exists()) return false;
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(m_path);
        return false;
    }
    // changedOnDisk reads with the same limit, and the two must stay equal for its comparison to
    // work. A file above 64 MiB is cut off here.
    const QByteArray text = f.read(64 * 1024 * 1024);
    f.close();
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &pe);

    QString why;
    devices->clear();
    if (doc.isNull() || !doc.isObject()) {
        why = pe.errorString();
    } else if (doc[QStringLiteral("format")].toInt() != kFormat) {
        // A file without the key reads as 0 and ends here too.
        why = QStringLiteral("unknown format");
    } else if (doc[QStringLiteral("generator")].toInt() != kGenerator) {
        why = QStringLiteral("recorded by another bench version");
    } else {
        for (const auto& v : doc[QStringLiteral("devices")].toArray()) {
            const QJsonObject o = v.toObject();
            const QString kind = o[QStringLiteral("kind")].toString();
            if (kind != QLatin1String("gauge") && kind != QLatin1String("repeater")) {
                why = QStringLiteral("unknown device kind \"%1\"").arg(kind);
                break;
            }
            if (kind == QLatin1String("gauge") && !o.contains(QStringLiteral("gauge"))) {
                why = QStringLiteral("a gauge device without its gauge");
                break;
            }
            if (o.contains(QStringLiteral("gauge"))) {
                // Decoded in full, images included, and then thrown away: a damaged gauge must
                // show up before load or mergeFromDisk has changed the bus. gaugeOf decodes the
                // entry again later.
                GaugeState probe;
                if (!gaugeFrom(o[QStringLiteral("gauge")].toObject(), imagesDir(), &probe, &why)) break;
            }
            devices->append(o);
        }
    }
    // One bad device refuses the whole file, so a bench is not loaded in part.
    if (!why.isEmpty()) {
        *error = QStringLiteral("%1 is not a bench file or the bench is damaged (%2); to start a new bench there: "
                                "vorlane-gauge-sim --bench=%1 reset")
                     .arg(m_path, why);
        return false;
    }
    m_text = text;
    return true;
}

// Goes through the whole bench, images included, without building a device. On success m_text
// takes the file's content, as with any call of readDevices.
bool StateStore::check(QString* error)
{
    QString dummy;
    if (!error) error = &dummy;
    QVector<QJsonObject> devices;
    if (readDevices(&devices, error)) return true;
    return error->isEmpty();  // a missing file (no reason) is no fault
}

// Adds to whatever is on the bus already and removes nothing. A failed read leaves both the bus
// and the known revisions alone. A missing file also gives false, with an empty reason.
bool StateStore::load(VirtualUsbBus& bus, QString* error)
{
    QVector<QJsonObject> devices;
    if (!readDevices(&devices, error)) return false;
    m_revisions.clear();
    // Every gauge catches up to the present before its device is plugged.
    for (const auto& o : devices) {
        addDevice(bus, o);
        m_revisions.insert(o[QStringLiteral("instance")].toString(), o[QStringLiteral("revision")].toInt());
    }
    return true;
}

// Null stands for an entry without a gauge and for one that cannot be decoded. The reason is
// dropped, since readDevices has decoded the same entry just before and would have reported it.
std::shared_ptr<GaugeCore> StateStore::gaugeOf(const QJsonObject& o) const
{
    if (!o.contains(QStringLiteral("gauge"))) return nullptr;
    GaugeState s;
    QString why;
    if (!gaugeFrom(o[QStringLiteral("gauge")].toObject(), imagesDir(), &s, &why)) return nullptr;
    return std::make_shared<GaugeCore>(s);
}

// Builds one device from its entry. The gauge is caught up and attached first, then come knobs and
// faults, then the plug, and the line power last. m_revisions is left to the callers.
void StateStore::addDevice(VirtualUsbBus& bus, const QJsonObject& o) const
{
    const std::int64_t now = bus.clock().nowMs();
    std::shared_ptr<GaugeCore> gauge = gaugeOf(o);
    if (gauge) gauge->advanceTo(now);
    const bool plugged = o[QStringLiteral("plugged")].toBool(true);
    std::shared_ptr<VirtualUsbDevice> dev;
    if (o[QStringLiteral("kind")].toString() == QLatin1String("gauge")) {
        dev = bus.addDirectGauge(gauge, false);
    } else {
        // Only "MANCH5", in any letter case, selects Manchester; any other text or a missing key
        // gives OneWire.
        const RepeaterMode mode = o[QStringLiteral("mode")].toString().compare(QLatin1String("MANCH5"), Qt::CaseInsensitive) == 0
                                      ? RepeaterMode::Manchester
                                      : RepeaterMode::OneWire;
        auto rep = std::make_shared<RepeaterCore>(mode);
        rep->attachGauge(gauge);
        rep->edit([&](RepeaterState& rs) { rs.serial = std::uint32_t(o[QStringLiteral("serial")].toDouble(rs.serial)); });
        // The saved instance is handed back because mergeFromDisk finds devices by it.
        dev = bus.addRepeater(rep, o[QStringLiteral("instance")].toString(), false);
    }
    // Knobs and faults are set ahead of bus.plug, so the device already has them when it is
    // plugged.
    dev->setKnobs(knobsFrom(o[QStringLiteral("usb")].toObject()));
    dev->setStandingFaults(faultsFrom(o[QStringLiteral("faults")]));
    // The power flag is restored after this, and only for a plugged repeater with a gauge on its
    // line.
    if (plugged) bus.plug(dev->path());
    // The line keeps its power while the repeater stays plugged (the gauge is up at once).
    if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(dev); r && plugged && gauge && o[QStringLiteral("powered")].toBool())
        r->repeater()->edit([](RepeaterState& rs) { rs.powered = true; });
}

// Compares content, not file times, so a rewrite with the same bytes is no change. A file that is
// missing or cannot be opened counts as unchanged.
bool StateStore::changedOnDisk() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(64 * 1024 * 1024) != m_text;
}

// An instance not yet known counts from 0, so its first edit gives 1. Other programs see the new
// number only after the next save.
void StateStore::markEdited(const QString& instance) { m_revisions[instance] = m_revisions.value(instance) + 1; }

// Has to run before save, which replaces the file with this bus's devices and would lose the edits
// made elsewhere. With a known revision of 2, an entry at 3 is taken over and one at 2 is ignored.
// If the file is missing or cannot be read, the result is false and the bus stays as it is.
bool StateStore::mergeFromDisk(VirtualUsbBus& bus, QString* error)
{
    // A program that edits a device on purpose (the bench tool) raises its revision; a running
    // bench only runs its devices on. So a device whose revision in the file is above the one this
    // store knows was edited elsewhere and takes the file's entry; a device this store has never
    // seen was added there, one it knew that the file no longer holds was removed there. The rest
    // stays as this bench ran it.
    const QHash<QString, int> known = m_revisions;
    QVector<QJsonObject> now;
    if (!readDevices(&now, error)) return false;

    auto findByInstance = [&](const QString& instance) -> std::shared_ptr<VirtualUsbDevice> {
        for (const auto& d : bus.devices())
            if (d->instance() == instance) return d;
        return nullptr;
    };
    QSet<QString> inFile;
    for (const auto& o : now) {
        const QString instance = o[QStringLiteral("instance")].toString();
        const int revision = o[QStringLiteral("revision")].toInt();
        inFile.insert(instance);
        const auto dev = findByInstance(instance);
        if (!dev) {
            // A device that is known but no longer on the bus was removed by this bench. It is not
            // brought back, and the next save drops it from the file.
            if (!known.contains(instance)) {
                addDevice(bus, o);
                m_revisions.insert(instance, revision);
            }
            continue;
        }
        // For a device on the bus without a known revision the default is the file's own number,
        // so the comparison holds and the running state is kept.
        if (revision <= known.value(instance, revision)) continue;
        m_revisions.insert(instance, revision);
        dev->setKnobs(knobsFrom(o[QStringLiteral("usb")].toObject()));
        dev->setStandingFaults(faultsFrom(o[QStringLiteral("faults")]));
        std::shared_ptr<GaugeCore> gauge;
        std::shared_ptr<RepeaterCore> repeater;
        if (auto g = std::dynamic_pointer_cast<DirectGaugeDevice>(dev)) gauge = g->gauge();
        else if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(dev)) repeater = r->repeater(), gauge = repeater->gauge();
        // Both sides need a gauge for this. The GaugeCore object itself stays and only its state
        // is replaced, so every holder of the shared pointer sees the new one.
        if (auto fresh = gaugeOf(o); fresh && gauge) {
            gauge->setState(fresh->state());
            // The entry dates from the other program's save, so the gauge has to run on from there
            // to the present.
            gauge->advanceTo(bus.clock().nowMs());
        }
        if (repeater)
            repeater->edit([&](RepeaterState& rs) {
                rs.serial = std::uint32_t(o[QStringLiteral("serial")].toDouble(rs.serial));
                // Unlike in addDevice, a missing key keeps the present power state.
                rs.powered = o[QStringLiteral("powered")].toBool(rs.powered);
            });
        const bool plugged = o[QStringLiteral("plugged")].toBool(true);
        // Acts only on a difference, so a device that stays plugged is not plugged a second time.
        // It comes last so that the device appears with its new knobs and state.
        if (plugged != dev->isPlugged()) plugged ? bus.plug(dev->path()) : bus.unplug(dev->path());
    }
    // Walks the copy taken at the start, because m_revisions loses entries inside the loop.
    // Devices added by this merge are not in the copy and so cannot be taken for removed.
    for (auto it = known.constBegin(); it != known.constEnd(); ++it)
        if (!inFile.contains(it.key())) {
            // The device may already be gone from this bus as well; its revision is forgotten
            // either way.
            if (const auto dev = findByInstance(it.key())) bus.removeDevice(dev->path());
            m_revisions.remove(it.key());
        }
    return true;
}

// m_lock is built from m_file, so m_file has to be declared first in the class. The stale time
// matters because QLockFile's default of 30 seconds could let a lock held longer by a living
// program pass for stale.
BenchLock::BenchLock(const QString& benchPath) : m_file(benchPath + QStringLiteral(".lock")), m_lock(m_file)
{
    m_lock.setStaleLockTime(0);  // a holder that died leaves a lock its PID shows to be stale
}

// Waits up to waitMs for the present holder; with QLockFile a negative value waits without end.
// `error` may be null.
bool BenchLock::acquire(int waitMs, QString* error)
{
    if (m_lock.tryLock(waitMs)) return true;
    qint64 pid = 0;
    QString host, app;
    m_lock.getLockInfo(&pid, &host, &app);
    if (error) {
        // Only LockFailedError means that someone else holds the lock. After other errors, or when
        // the holder's details could not be read and pid is still 0, there is no process to name
        // and the general message is used.
        if (m_lock.error() == QLockFile::LockFailedError && pid > 0)
            *error = QStringLiteral("the bench is in use by %1 (process %2); try again when it ends")
                         .arg(app.isEmpty() ? QStringLiteral("another program") : app).arg(pid);
        else
            *error = QStringLiteral("cannot lock the bench (%1)").arg(m_file);
    }
    return false;
}

}  // namespace vsim
