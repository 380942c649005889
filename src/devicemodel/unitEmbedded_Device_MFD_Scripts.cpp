// The scripts of the multifunctional device: locate (100-104), parameters (200-214), disconnect
// (300), the register commands (3201, 3203, 3299), and the operations that start and wait for them.
#include "unitEmbedded_Device_MFD.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_Operation.h"
#include "unitCore_Process.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"
#include "unitEmbedded_Sensors.h"
#include "unitData_Expand.h"
#include "unitStorage_MeasureChunk.h"

#include <QPointer>

#include <algorithm>
#include <span>
#include <vector>

namespace {
constexpr std::uint16_t kRepeaterPowerRegister = 1789;
constexpr std::uint16_t kRepeaterPowerOn = 20302;
// Status bits dropped when the parameter script starts at step 200, before the first request of
// the new read goes out.
constexpr std::uint32_t kScriptClearBits = 0x200 | 0x1000 | 0x10000 | 0x20000 | 0x40000 | 0x100000 | 0x200000;
const QString kBreak = QStringLiteral("\n");

// Fills a function-61 request that carries two parameter words. The caller writes them into words
// 0 and 1 of the protocol first: the reply length being asked for, then the index of the record.
void Command(TEDeviceRequest& r, std::uint16_t command, std::uint16_t replyLength)
{
    r.kind = TEDeviceRequest::kCommand;
    r.commandFunction = 61;
    r.command = command;
    r.parameterWords = 2;
    r.replyLength = replyLength;
}
}  // namespace

// ---- Progress -----------------------------------------------------------------------------------

std::shared_ptr<IProcess> TEDeviceMFD::Progress() const { return m_context ? m_context->progress : m_progress; }

// Without a progress target nothing is opened, and the other progress helpers then leave the
// screen alone because m_progressOpen stays false.
void TEDeviceMFD::ProgressOpen(const QString& text, int total, bool abortable)
{
    const std::shared_ptr<IProcess> progress = Progress();
    if (!progress) return;
    TProcessParams p;
    p.caption = text;
    p.minimum = 0;
    p.maximum = total;
    p.position = 0;
    p.abortButton = abortable;
    m_progressText = text;
    if (abortable) progress->TakeAbortClicked();  // a click left from before is not this operation's
    progress->ShowWith(p);
    m_progressOpen = true;
    // The window is remembered here, so later steps and the close reach the one that was opened
    // even if the operation context changes in between.
    m_progressOwner = progress;
}

// The text is kept in m_progressText even when no window is open.
void TEDeviceMFD::ProgressText(const QString& stepName)
{
    m_progressText = QStringLiteral("Запрос данных") + kBreak + stepName;
    if (m_progressOpen && Shown()) Shown()->SetCaption(m_progressText);
}

void TEDeviceMFD::ProgressStep()
{
    if (m_progressOpen && Shown()) Shown()->Step(1);
}

// May be called twice: step 214 closes the progress and Connect closes it again afterwards, and
// the second call finds nothing open.
void TEDeviceMFD::ProgressClose()
{
    if (m_progressOpen && Shown()) Shown()->Hide();
    m_progressOpen = false;
    m_progressOwner = nullptr;
}

// ---- Requests -----------------------------------------------------------------------------------

bool TEDeviceMFD::PrepareStep(int step)
{
    TEDeviceRequest& r = m_request;
    auto read = [&r](std::uint16_t start, std::uint16_t count) {
        r.kind = TEDeviceRequest::kRegisters;
        r.function = 3;
        r.start = start;
        r.count = count;
    };
    // A register write sends what the protocol's register map holds, so the values must be put
    // there before the request goes out, as step 103 does just below.
    auto write = [&r](std::uint16_t start, std::uint16_t count) {
        r.kind = TEDeviceRequest::kRegisters;
        r.function = 16;
        r.start = start;
        r.count = count;
    };
    switch (step) {
    // These steps leave the request untouched; HandleStep uses them to set up a script, advance a
    // loop index or end the script.
    case 100: case 200: case 203: case 206: case 211: case 214: return true;  // no traffic
    case 101:
        r.kind = TEDeviceRequest::kCommand;
        r.commandFunction = 62;
        r.command = 0;
        r.parameterWords = 0;
        // 34 bytes cover one record: ParseLocateReply needs 32 bytes for the first record and 70
        // for a second.
        r.replyLength = 34;
        return true;
    case 103:
        m_protocol->WriteWord(kRepeaterPowerRegister, kRepeaterPowerOn);
        write(kRepeaterPowerRegister, 1);
        return true;
    case 104: read(256, 2); return true;
    case 201: read(256, 22); return true;
    case 202: read(768, 3); return true;
    // Size half of a two-step read. A length of 0 in word 0 asks how long the record is, and the
    // answer is two bytes. TakeReplySize keeps it in m_replyLength for the data step that follows.
    case 204: case 207: case 209: case 212: {
        const std::uint16_t cmd = step == 204 ? 101 : step == 207 ? 301 : step == 209 ? 303 : 401;
        const std::int32_t index = step == 204 ? m_sensorIndex : step == 212 ? m_taskIndex : m_tableIndex;
        m_protocol->WriteWord(0, 0);
        m_protocol->WriteWord(1, std::uint16_t(index));
        Command(r, cmd, 2);
        return true;
    }
    // Data half: the same command and index as the size step before it, now with the announced
    // length in word 0. For sensor 2 with a 40-byte record, step 204 sends 0 and 2, and step 205
    // sends 40 and 2.
    case 205: case 208: case 210: case 213: {
        const std::uint16_t cmd = step == 205 ? 101 : step == 208 ? 301 : step == 210 ? 303 : 401;
        const std::int32_t index = step == 205 ? m_sensorIndex : step == 213 ? m_taskIndex : m_tableIndex;
        m_protocol->WriteWord(0, m_replyLength);
        m_protocol->WriteWord(1, std::uint16_t(index));
        Command(r, cmd, m_replyLength);
        return true;
    }
    case kScriptDisconnect:
        if (TDevice* link = Link()) link->RequestState(dsDisconnecting);
        // Moves on to step 399 at once, so the state request is not made again while the script
        // waits there for the link to report the disconnection.
        SetStep(kScriptDisconnect + 99);
        return true;
    // The serial number must already be in registers 258 and 259; SetCommandValue(201) puts it
    // there.
    case kScriptSerial: write(258, 2); return true;
    case kScriptClock:
        // A stored value of 0 means the present time, taken here, as late as possible before
        // sending. The flag tells HandleStep to put the 0 back afterwards.
        m_clockFromNow = m_protocol->WrittenLong(1281) == 0;
        if (m_clockFromNow) m_protocol->WriteLong(1281, devicetime::nowDevice());
        write(1281, 2);
        return true;
    case kStepReadBack:
        // The read-back already goes to the address the device has after the command.
        m_protocol->address = m_pendingAddress;
        read(256, 22);
        return true;
    default: return false;
    }
}

// ---- Replies ------------------------------------------------------------------------------------

bool TEDeviceMFD::HandleStep(int step)
{
    // A device being freed (perhaps by a subscriber during this very report) ends nothing well.
    if (Freeing()) return true;
    // A case that returns true without changing the step or ending the script leaves the same step
    // to run again; the retry branches rely on this.
    switch (step) {
    case 100:
        BeforeScript();
        ProgressText(QStringLiteral("Поиск прибора(ов)"));
        m_locateRounds = 0;
        m_locateStart = TickMs();
        SetStep(101);
        return true;
    case 101: {
        // 0 means the repeater described itself, 1 that devices were collected, -1 that there is
        // nothing usable.
        const int found = ParseLocateReply();
        ProgressStep();
        // Rounds 1 to 10 go on to step 103; the eleventh ends the search, or an earlier one once
        // more than 60 seconds have passed since step 100.
        if (found == 0 && (++m_locateRounds > kLocateRounds || TickMs() - m_locateStart > kLocateMs)) {
            // The repeater keeps answering for itself while its line reads another device: each
            // round below starts its counters afresh, so the whole search is bounded here.
            FinishScript(0, -1);
        } else if (found == 0) {
            m_retryCount = 0;
            m_retryLimit = 10;
            m_loopRounds = 0;
            SetStep(103);
        } else {
            // Success is judged by the list itself, so entries the caller left in it would count
            // as found devices.
            const bool any = m_locateTarget && m_locateTarget->Count() > 0;
            FinishScript(0, any ? 0 : -1);
        }
        return true;
    }
    case 103:
        if (ReplyError()) {
            // With the limit of 10, ten errors are tolerated and the eleventh ends the script with
            // -2. Step 104 shares this counter, and a good reply does not reset it.
            if (++m_retryCount > m_retryLimit) FinishScript(0, -2);
            return true;
        }
        SetStep(104);
        return true;
    case 104: {
        if (ReplyError()) {  // an answer without the registers: ask again, within the limit
            if (++m_retryCount > m_retryLimit) FinishScript(0, -2);
            return true;
        }
        TDevice* link = Link();
        const std::uint32_t code = m_protocol->ReadLong(256);
        if (link && link->Point().expectedTypeCode != 0 && code == link->Point().expectedTypeCode) {
            // The repeater still answers for itself: its line is not up yet. Not for ever.
            if (++m_loopRounds > ReplyRetries()) {
                FinishScript(0, -2);
                return true;
            }
            SetStep(103);
        } else {
            // Another device now answers, so the link takes this device class's time-outs before
            // the locate request is repeated.
            if (link) link->SetTimeOuts(GetTimeOuts());
            SetStep(101);
        }
        return true;
    }
    case 200:
        status.Clear(kScriptClearBits);
        BeforeScript();
        ProgressText(QStringLiteral("Параметры"));
        ProgressStep();
        SetStep(201);
        return true;
    case 201:
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        ApplyGeneralInfo();
        ReadStatus();
        ProgressText(QStringLiteral("Общая информация"));
        ProgressStep();
        SetStep(202);
        return true;
    case 202:
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        m_sensorCount = m_protocol->ReadWord(768);
        m_tableCount = m_protocol->ReadWord(769);
        m_taskCount = m_protocol->ReadWord(770);
        // The loop steps 203, 206 and 211 increment before they compare, so starting at -1 makes
        // the first record number 0.
        m_sensorIndex = m_tableIndex = m_taskIndex = -1;
        sensors.Clear();
        // A fresh loader per read, working on the sensor list just emptied. The sensors are read
        // before the tables, so the list is filled by the time a table is applied.
        m_tableLoader = std::make_unique<TCalibrateTableLoader>(sensors);
        if (m_progressOpen) {
            TProcessParams p = Shown()->GetParams();
            // Two steps per sensor, four per table, two per task; the three opening steps come on
            // top (the bar is full three steps before the end).
            p.maximum = 2 * m_sensorCount + 4 * m_tableCount + 2 * m_taskCount;
            Shown()->SetParams(p);
        }
        ProgressStep();
        SetStep(203);
        return true;
    case 203:
        // Sensor loop 203, 204, 205 and back. With two sensors, indexes 0 and 1 are read and index
        // 2 leaves the loop. BindSensors runs once there, after the last sensor is added and
        // before the first table is asked for.
        ++m_sensorIndex;
        if (m_sensorIndex < m_sensorCount) {
            SetStep(204);
        } else {
            BindSensors();
            SetStep(206);
        }
        return true;
    case 204: case 207: case 209: case 212:
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        // The repeat count belongs to one step; clearing it on success keeps scattered errors on a
        // long read from adding up to a failure.
        m_repeats = 0;
        // On false the script has already ended, so the step must not be changed any more.
        if (!TakeReplySize()) return true;
        ProgressStep();
        SetStep(step + 1);
        return true;
    case 205: {
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        m_repeats = 0;
        // The description: d0-d2 from register pairs, d3-d6 single registers, d7-d11 signed pairs.
        // Registers the record did not fill count as 0.
        std::uint16_t regs[20] = {};
        // Bytes are rounded up to whole registers and capped at the array: 25 bytes give 13
        // registers, 50 bytes give 20 rather than 25.
        const int have = std::min<int>(20, (m_replyLength + 1) / 2);
        for (int i = 0; i < have; ++i) regs[i] = m_protocol->ReadWord(std::uint32_t(i));
        // High word first: registers 1 and 2 make 0x00010002, which is 65538.
        auto pair = [&regs](int at) { return std::uint32_t(regs[at]) << 16 | regs[at + 1]; };
        std::uint32_t d[12] = {pair(0), pair(2), pair(4), regs[6], regs[7], regs[8], regs[9],
                               pair(10), pair(12), pair(14), pair(16), pair(18)};
        AddSensor(d);
        ProgressStep();
        SetStep(203);
        return true;
    }
    case 206:
        // Table loop 206 to 210 and back: each table takes two size and data pairs, the header
        // through command 301 and then the points through command 303, both with the same index.
        ++m_tableIndex;
        SetStep(m_tableIndex < m_tableCount ? 207 : 211);
        return true;
    case 208: {
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        m_repeats = 0;
        std::vector<std::uint16_t> regs(size_t((m_replyLength + 1) / 2));
        for (size_t i = 0; i < regs.size(); ++i) regs[i] = m_protocol->ReadWord(std::uint32_t(i));
        if (m_tableLoader) m_tableLoader->ApplyHeader(regs);
        ProgressStep();
        SetStep(209);
        return true;
    }
    case 210: {
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        m_repeats = 0;
        std::vector<std::uint16_t> regs(size_t((m_replyLength + 1) / 2));
        for (size_t i = 0; i < regs.size(); ++i) regs[i] = m_protocol->ReadWord(std::uint32_t(i));
        // The byte length goes along because rounding hides it: 7 and 8 bytes both arrive as 4
        // registers.
        if (m_tableLoader) m_tableLoader->ApplyPoints(regs, m_replyLength);
        ProgressStep();
        SetStep(206);
        return true;
    }
    case 211:
        ++m_taskIndex;
        SetStep(m_taskIndex < m_taskCount ? 212 : 214);
        return true;
    case 213:
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        m_repeats = 0;
        // The chunk is created at the first task and kept for the following ones. When the
        // identity has no measure hook it stays empty, and ParseTask is still called.
        if (!measure) {
            const TEClassHook& hook = Identity().hooks[TEDeviceIdentifyMFD::kMeasureHook];
            if (hook) measure.reset(static_cast<TMeasureChunk*>(hook()));
        }
        ParseTask(m_taskIndex);
        ProgressStep();
        SetStep(211);
        return true;
    case 214: {
        ProgressClose();
        AfterScript();
        int st = 0, result = -1;
        // The first missing item decides the state: board version 2, software version or date 3,
        // serial number or type code 4. A device with a board version but a software date of 0
        // ends with state 3 and result -1. kComplete is set when all of them are present.
        if (factory.board.n[3] == 0)
            st = 2;
        else if (factory.software.n[3] == 0 || factory.softwareDate == 0)
            st = 3;
        else if (factory.serial == 0 || factory.typeCode == 0)
            st = 4;
        else {
            result = 0;
            status.Set(kComplete);
        }
        FinishScript(st, result);
        return true;
    }
    case kScriptDisconnect + 99:
        return true;  // the link's "Отключено" ends it
    case kScriptSerial: case kScriptClock:
        if (ReplyError()) {
            // The 0 goes back on failure as well as on success; otherwise the next clock command
            // would send this old time instead of the current one.
            if (step == kScriptClock && m_clockFromNow) m_protocol->WriteLong(1281, 0);
            FinishScript(0, -1);
            return true;
        }
        if (step == kScriptClock && m_clockFromNow) m_protocol->WriteLong(1281, 0);
        // An accepted write is not yet success: the general registers are read back, so the
        // factory data comes from the device and not from what was sent.
        SetStep(kStepReadBack);
        return true;
    case kStepReadBack:
        if (ReplyError()) {
            RepeatStep();
            return true;
        }
        ApplyGeneralInfo();
        FinishScript(0, 0);
        return true;
    default: return false;
    }
}

int TEDeviceMFD::ParseLocateReply()
{
    TDevice* link = Link();
    if (!link) return -1;
    const std::uint32_t received = m_protocol->Reply().count;
    const std::uint32_t expected = link->Point().expectedTypeCode;
    // A record takes 16 words and the next one starts 19 words on, so a record cut short at the
    // end of the reply is not read.
    for (std::uint32_t w = 0; 2 * w + 32 <= received; w += 19) {
        const std::uint32_t code = m_protocol->ReadLong(w + 2);
        // The type code expected at this connection point is the repeater's own. It stops the
        // parsing, and step 101 then turns to the line behind it. An expected code of 0 switches
        // the check off.
        if (expected != 0 && code == expected) return 0;
        if (!m_locateTarget) continue;
        auto entry = std::make_unique<TEDeviceLocate>();
        // The entry gets its own copies of the point and the identity, so filling in the found
        // device's factory data leaves this device's identity unchanged.
        entry->point = link->Point().Clone();
        entry->identity = Identity().Clone();
        TFactoryParams& f = entry->identity->factory;
        // The address is the high byte of the first word: 0x0500 gives 5.
        f.address = m_protocol->ReadWord(w) >> 8;
        f.typeCode = code;
        f.serial = m_protocol->ReadLong(w + 4);
        f.board.Set(m_protocol->ReadWord(w + 6), m_protocol->ReadWord(w + 7), m_protocol->ReadWord(w + 8), m_protocol->ReadWord(w + 9));
        f.software.Set(m_protocol->ReadWord(w + 10), m_protocol->ReadWord(w + 11), m_protocol->ReadWord(w + 12), m_protocol->ReadWord(w + 13));
        f.softwareDate = m_protocol->ReadLong(w + 14);
        m_locateTarget->Add(std::move(entry));
    }
    return m_locateTarget && m_locateTarget->Count() > 0 ? 1 : -1;
}

void TEDeviceMFD::ApplyGeneralInfo()
{
    const TProtocolModBus& p = *m_protocol;
    // The device is addressed from now on by the address that answered. The registers read below
    // come from the 22-register block at 256, so this may run only after step 201 or the read-back
    // has succeeded.
    m_protocol->address = p.Reply().address;
    factory.typeCode = p.ReadLong(256);
    factory.serial = p.ReadLong(258);
    factory.softwareDate = p.ReadLong(268);
    factory.address = m_protocol->address;
    factory.board.Set(p.ReadWord(260), p.ReadWord(261), p.ReadWord(262), p.ReadWord(263));
    factory.software.Set(p.ReadWord(264), p.ReadWord(265), p.ReadWord(266), p.ReadWord(267));
    factory.mcu = {p.ReadLong(270), p.ReadLong(272), p.ReadLong(274), 0};
    // The identity keeps its own copy of the factory data and has to be updated together with it.
    Identity().factory = factory;
    status.Set(kGeneralApplied);
}

// Takes the twelve values in the order step 205 builds them: two ids for the registry, the
// instance id, four single words and five signed values.
void TEDeviceMFD::AddSensor(const std::uint32_t* d)
{
    auto registry = GetEmbeddedSensors();
    if (!registry) return;
    std::unique_ptr<TSensor> sensor = registry->CreateSensorByIds(d[0], d[1]);
    if (!sensor) return;  // a kind or model the program does not know is skipped
    sensor->channelBit = 0;  // unbound until the device class binds it
    sensor->info.SetInstanceId(d[2]);
    for (int i = 0; i < 4; ++i) sensor->info.words[size_t(i)] = std::uint16_t(d[3 + i]);
    // The cast restores the sign: 0xFFFFFFFF becomes -1.
    for (int i = 0; i < 5; ++i) sensor->info.values[size_t(i)] = std::int32_t(d[7 + i]);
    sensors.AddSensor(std::move(sensor));
}

// ---- Operations ---------------------------------------------------------------------------------

int TEDeviceMFD::LocateDevices(TEDeviceLocateList& list)
{
    TDevice* link = Link();
    if (!link) return -1;
    BusyScope busy(this);
    // With a caller's context the search can be stopped from its progress window.
    ProgressOpen(QStringLiteral("Поиск прибора на") + kBreak + link->Point().path, link->TimeOuts().ReplyRetries(),
                 m_context != nullptr);
    int result = ConnectLink();
    if (result == 0) {
        // The list belongs to the caller, so the pointer is held just while the script runs;
        // ParseLocateReply adds nothing when it is null.
        m_locateTarget = &list;
        result = RunScript(kScriptLocate);
        m_locateTarget = nullptr;
    }
    ProgressClose();
    return result;
}

int TEDeviceMFD::Connect()
{
    BusyScope busy(this);
    ProgressOpen(QStringLiteral("Подключение к прибору"), 0);
    // An earlier connection is closed first. The result is ignored, since -1 may simply mean that
    // nothing was connected.
    Disconnect();
    int result = ConnectLink();
    if (result == 0) result = RunScript(kScriptParameters);
    ProgressClose();
    return result;
}

int TEDeviceMFD::Disconnect()
{
    if (!Link() || !status.Any(kConnected)) return -1;
    return RunScript(kScriptDisconnect);
}

int TEDeviceMFD::StartPolling()
{
    if (!Link() || !status.Any(kConnected)) return -1;
    return RunScript(kScriptPolling);
}

int TEDeviceMFD::StopPolling() { return RunScript(kScriptStopPolling); }

int TEDeviceMFD::ResumePolling() { return RunScript(kScriptResumePolling); }

// Stores the value without sending anything; ExecuteCommand with the same code does the work.
// Returns 0 when stored, -1 for a null or out-of-range value and -1000 for a code that takes none.
int TEDeviceMFD::SetCommandValue(int code, const std::uint32_t* value)
{
    if (!value) return -1;
    // The read-back step after a serial or clock command switches to this address.
    m_pendingAddress = m_protocol->address;
    switch (code) {
    case 201: m_protocol->WriteLong(258, *value); return 0;
    case 203: m_protocol->WriteLong(1281, *value); return 0;
    case 502: {
        const int count = measureList ? measureList->Count() : 0;
        // Compared in 64 bits so that the + 1 cannot wrap at 0xFFFFFFFF. With 3 measures the
        // indexes 0 to 2 are accepted.
        if (std::int64_t(count) >= std::int64_t(*value) + 1) {
            m_measureIndex = std::int32_t(*value);
            return 0;
        }
        return -1;
    }
    default: return -1000;
    }
}

// Codes 103, 104 and 401 to 406 go to virtual slots that answer -1 until a derived class overrides
// them.
int TEDeviceMFD::ExecuteCommand(int code)
{
    switch (code) {
    case 103: return RunToWork();
    case 104: return StopWork();
    case 401: return ReadScheme();
    case 402: return WriteScheme();
    case 403: return ReadOwner();
    case 404: return WriteOwner();
    case 405: return ReadObject();
    case 406: return WriteObject();
    case 201: case 203: {
        BusyScope busy(this);
        ProgressOpen(QStringLiteral("Выполнение команды"), 0);
        const int result = RunScript(code == 201 ? kScriptSerial : kScriptClock);
        ProgressClose();
        AfterScript();
        return result;
    }
    case 501: return RunScript(3601);
    case 502: return RunScript(3701);
    default: return -1;
    }
}

// Returns 1 when the new serial number was written and read back, 0 when the operator cancelled,
// -1 for an item that cannot be edited here, and -2 when the command failed or the device was
// destroyed meanwhile.
int TEDeviceMFD::EditInfo(const TDataInfoItem* item)
{
    if (!item || item->id != 105) return -1;
    std::uint32_t value = factory.serial;
    if (!Ask(QStringLiteral("Введите"), QStringLiteral("Номер прибора"), value)) return 0;
    // The calls below wait for scripts, and the device may be deleted during that wait, so the
    // pointer is checked after each wait before a member is touched again.
    QPointer<TEDeviceMFD> self(this);
    StopPolling();
    if (!self) return -2;
    if (SetCommandValue(201, &value) != 0) return -1;
    const int result = ExecuteCommand(201);
    if (!self) return -2;
    // Polling is resumed whether or not the command succeeded.
    ResumePolling();
    return result == 0 ? 1 : -2;
}
