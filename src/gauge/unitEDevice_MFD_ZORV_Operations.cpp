// The eight gauge operations: run to work (4000-4007), stop work (4010-4015), scheme read
// (4020-4025) and write (4030-4036), owner read (4040-4042), object read (4060-4062), owner and
// object write (4050-4055); the start-parameter check and the common operation frame.
#include "unitEDevice_MFD_ZORV.h"

#include "unitCore_DeviceTime.h"
#include "unitEDevice_MFD_ZORV_Requests.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitGauge_Strings.h"
#include "unitSchemes_Encoding.h"

#include <vector>

namespace zorvdetail {
bool Ask(const QString& prompt, const QString& title, TWallTime& moment);
void Show(const QString& text);
}  // namespace zorvdetail

using namespace zorvrequest;

namespace {
constexpr std::uint16_t kSA = 0x5341;  // "SA": store the settings
constexpr std::uint16_t kWO = 0x574F;  // "WO": enter work mode
constexpr std::uint16_t kwo = 0x776F;  // "wo": leave work mode
constexpr int kMaxTasks = 30;
}  // namespace

struct TEDeviceZORV::TOperation {
    int command = 0;
    int firstStep = 0;
    int title = 0;  // 0: no progress window
    int steps = 0;
    int failure = 0;
    bool pollBeforeWindow = true;  // stop polling before opening the window (else right after)
    bool resume = true;            // restart the poll cycle afterwards
    bool needsLocations = false;
    // Descriptions of the operation's own codes -1, -2, ... (three-line message); all 0: the
    // first line alone.
    std::array<int, 5> described{};

    bool ThreeLines() const { return described[0] != 0; }
    int Description(int code) const
    {
        return code < 0 && -code <= int(described.size()) ? described[size_t(-code - 1)] : 0;
    }
};

namespace {
using namespace gaugestring;
using TOp = TEDeviceZORV::TOperation;
// command, first step, title, steps, failure, stop polling before the window, resume, needs
// locations, descriptions of -1..-5.
const TOp kOperations[] = {
    {103, 4000, kRunTitle, 8, kRunFailed, true, true, false,
     {kRunAlready, kShemeDamaged, kShemeEmpty, kNoStartTime, kNoStopTime}},
    {104, 4010, kStopTitle, 6, kStopFailed, true, true, false, {kRunNotStarted}},
    {401, 4020, kReadShemeTitle, 6, kReadShemeFailed, true, true, false, {}},
    {402, 4030, kWriteShemeTitle, 7, kWriteShemeFailed, true, true, false, {kShemeDamaged, kShemeEmptyWrite, kTaskDamaged}},
    {403, 4040, 0, 0, kReadOwnerFailed, true, false, false, {}},
    {405, 4060, kReadObjectTitle, 6, kReadObjectFailed, false, false, false, {}},
    {404, 4050, kWriteDataTitle, 6, kWriteDataFailed, false, false, true, {}},
    {406, 4050, kWriteDataTitle, 6, kWriteDataFailed, false, false, true, {}},
};

const TOp& Operation(int command)
{
    for (const TOp& op : kOperations)
        if (op.command == command) return op;
    return kOperations[0];
}

// The failure message: the first line, and for the operations that describe their codes the code
// and the description of `described` (the "Unknown" text when 0), lines separated by "\r".
QString FailureText(const TOp& op, int code, int described)
{
    QString text = GaugeText(op.failure);
    if (!op.ThreeLines()) return text;
    return text + QStringLiteral("\r") + GaugeText(kErrorCode) + QStringLiteral(" : ") + QString::number(code) +
           QStringLiteral("\r") + GaugeText(kErrorDescription) + QStringLiteral(" : ") +
           GaugeText(described ? described : kUnknown);
}
}  // namespace

// ---- Frame --------------------------------------------------------------------------------------

int TEDeviceZORV::RunOperation(const TOperation& op)
{
    if (op.needsLocations && !m_locations) {
        zorvdetail::Show(GaugeText(gaugestring::kNoLocations));
        return -1;
    }
    BusyScope busy(this);
    QPointer<TEDeviceZORV> self(this);
    if (op.pollBeforeWindow) StopPolling();
    if (!self) return -1;
    if (op.title) ProgressOpen(GaugeText(op.title), op.steps);
    if (!op.pollBeforeWindow) StopPolling();
    if (!self) return -1;
    m_endedOnPurpose = false;
    m_busyTimedOut = false;
    m_refused = false;
    ResetBusyWait();
    const int result = RunScript(op.firstStep);
    if (!self) return result;
    ProgressClose();
    if (result != 0) {
        // The description follows what failed: the operation's own verdict, a gauge that stayed
        // busy, a step the gauge refused, or else the link (lost, answers missed).
        const int described = m_busyTimedOut     ? gaugestring::kGaugeBusy
                              : m_endedOnPurpose ? op.Description(result)
                              : m_refused        ? gaugestring::kGaugeRefused
                                                 : gaugestring::kLinkFailure;
        zorvdetail::Show(FailureText(op, result, described));
    }
    if (op.resume) ResumePolling();
    return result;
}

int TEDeviceZORV::CheckStartParameters(TEDeviceZORVSheme* sheme, bool* filled)
{
    if (filled) *filled = false;
    TEDeviceZORVQuery* task = sheme ? sheme->Task(0) : nullptr;
    if (!task) return -3;
    TEDeviceZORVQueryRecord& r = task->Record;
    const auto ask = [&](int prompt, std::int32_t& field) {
        TWallTime moment = TWallTime::now();
        if (!zorvdetail::Ask(GaugeText(prompt), GaugeText(gaugestring::kAskTitle), moment)) return false;
        field = std::int32_t(devicetime::toDevice(moment));
        if (filled) *filled = true;
        return true;
    };
    if ((r.Begin.Condition & zorvbegin::kCalendar) && r.Begin.Time == 0 && !ask(gaugestring::kAskStart, r.Begin.Time))
        return -4;
    if ((r.End.Condition & zorvend::kCalendar) && r.End.Value == 0 && !ask(gaugestring::kAskStop, r.End.Value))
        return -5;
    return 0;
}

// ---- The eight operations -----------------------------------------------------------------------

int TEDeviceZORV::RunToWork()
{
    const TOperation& op = Operation(103);
    // A gauge already in work mode is told so before any moment is asked for.
    if (status.Any(kStatusRead) && WorkEngaged()) {
        zorvdetail::Show(FailureText(op, -1, op.Description(-1)));
        return -1;
    }
    TEDeviceZORVQuery* first = m_sheme ? m_sheme->Task(0) : nullptr;
    const std::int32_t startWas = first ? first->Record.Begin.Time : 0;
    const std::int32_t stopWas = first ? first->Record.End.Value : 0;
    bool filled = false;
    const int check = CheckStartParameters(m_sheme.get(), &filled);
    if (check != 0) {
        zorvdetail::Show(FailureText(op, check, op.Description(check)));
        return check;
    }
    if (filled) {
        // The moment the operator typed must reach the gauge: write the scheme first.
        // Decoding cleared every task's calendar moments (the gauge's values are in the copies):
        // the other tasks go back with their own, only task 1's typed moment changes.
        struct Kept {
            TEDeviceZORVQuery* task;
            std::int32_t start, stop;
        };
        std::vector<Kept> kept;
        for (int i = 1; TEDeviceZORVQuery* q = m_sheme->Task(i); ++i) {
            TEDeviceZORVQueryRecord& r = q->Record;
            kept.push_back({q, r.Begin.Time, r.End.Value});
            zorvtask::RestoreCalendarMoments(r);
        }
        TEDeviceZORVSheme* attached = m_writeSheme;
        m_writeSheme = m_sheme.get();
        const int written = WriteScheme();
        m_writeSheme = attached;
        if (m_sheme)
            for (const Kept& k : kept) {
                k.task->Record.Begin.Time = k.start;
                k.task->Record.End.Value = k.stop;
            }
        if (written != 0) {
            // The gauge does not hold the moment: the next run asks for it again rather than
            // starting a gauge that never received it.
            if (m_sheme && (first = m_sheme->Task(0))) {
                first->Record.Begin.Time = startWas;
                first->Record.End.Value = stopWas;
            }
            return written;
        }
    }
    return RunOperation(op);
}

int TEDeviceZORV::StopWork() { return RunOperation(Operation(104)); }

int TEDeviceZORV::ReadScheme()
{
    EnsureSheme();
    m_sheme->Queries().Clear();
    return RunOperation(Operation(401));
}

int TEDeviceZORV::WriteScheme() { return RunOperation(Operation(402)); }
int TEDeviceZORV::ReadOwner() { return RunOperation(Operation(403)); }
int TEDeviceZORV::ReadObject() { return RunOperation(Operation(405)); }

int TEDeviceZORV::WriteOwner()
{
    m_writingOwner = true;
    return RunOperation(Operation(404));
}

int TEDeviceZORV::WriteObject()
{
    m_writingOwner = false;
    return RunOperation(Operation(406));
}

// ---- Requests -----------------------------------------------------------------------------------

bool TEDeviceZORV::PrepareOperation(int step)
{
    TEDeviceRequest& r = m_request;
    // A command word written with function 16 to its one-word register.
    const auto command = [&](std::uint16_t reg, std::uint16_t word) {
        m_protocol->WriteWord(reg, word);
        Write(r, reg, 1);
    };
    switch (step) {
    case 4001: case 4004: case 4006: case 4011: case 4014: case 4031: case 4033: case 4035: case 4051: case 4054:
        Read(r, 4096, 1);
        return true;
    case 4003: case 4034: case 4053: command(513, kSA); return true;
    case 4005: command(514, kWO); return true;
    case 4013: command(515, kwo); return true;
    case 4021: Read(r, 770, 1); return true;
    case 4023: case 4024:
        // The first call asks for the record's length, the second for the record itself.
        m_protocol->WriteWord(0, step == 4023 ? 0 : m_taskLength);
        m_protocol->WriteWord(1, std::uint16_t(m_taskIndex));
        Command61(r, 401, 2, step == 4023 ? 2 : m_taskLength);
        return true;
    case 4032: Command61(r, 402, 19, 0); return true;
    case 4041: Read(r, 2304, 4); return true;
    case 4061: Read(r, 2308, 6); return true;
    case 4052:
        if (m_writingOwner) Write(r, 2304, 4);
        else Write(r, 2308, 6);
        return true;
    default: return true;  // steps without an exchange
    }
}

// ---- Replies ------------------------------------------------------------------------------------

bool TEDeviceZORV::HandleOperation(int step)
{
    using namespace gaugestring;
    const auto busy = [&](std::uint16_t bit) { return BusyWait(deviceStatusWord & bit); };
    // The identifiers of the location set being written (absent items are 0).
    const auto locationId = [&](int i) -> std::uint32_t {
        const TLocationSet* set = m_writingOwner ? static_cast<TLocationSet*>(m_ownerSet.data())
                                                 : static_cast<TLocationSet*>(m_objectSet.data());
        return set && i < set->Count() ? set->items[size_t(i)].ID : 0;
    };
    switch (step) {
    // ---- RunToWork ----
    case 4000:
        BeforeScript();
        Advance(4001, kStepStatusQuery);
        return true;
    case 4001:
        if (StatusAccepted()) Advance(4002, kStepStatusCheck);
        return true;
    case 4002:
        if (WorkEngaged()) EndOperation(-1);
        else Advance(4003, kStepSaving);
        return true;
    case 4003:
        if (Accepted()) Advance(4004, kStepWaitSave);
        return true;
    case 4004:
        if (!StatusAccepted()) return true;
        if (busy(kBusyStore)) return Pace(100), true;
        Advance(4005, kStepToWork);
        return true;
    case 4005:
        if (Accepted()) Advance(4006, kStepWaitMode);
        return true;
    case 4006:
        if (!StatusAccepted()) return true;
        if (busy(kBusyMode)) return Pace(100), true;
        // No work mode after "WO": the result is -2, and the end step still runs.
        if (!WorkEngaged()) FinishOperation(-2);
        else Advance(4007);
        return true;

    // ---- StopWork ----
    case 4010:
        BeforeScript();
        Advance(4011, kStepStatusQuery);
        return true;
    case 4011:
        if (StatusAccepted()) Advance(4012, kStepStatusCheck);
        return true;
    case 4012:
        if (!WorkEngaged()) EndOperation(-1);
        else Advance(4013, kStepEndWork);
        return true;
    case 4013:
        if (Accepted()) Advance(4014, kStepWaitMode);
        return true;
    case 4014:
        if (!StatusAccepted()) return true;
        if (busy(kBusyMode)) return Pace(100), true;
        // Still in work mode: the result is -1, and the end step still runs.
        if (WorkEngaged()) FinishOperation(-1);
        else Advance(4015);
        return true;

    // ---- ReadScheme ----
    case 4020:
        BeforeScript();
        Advance(4021);
        return true;
    case 4021:
        if (!Accepted()) return true;
        m_taskCount = m_protocol->ReadWord(770);
        m_taskIndex = -1;
        // More tasks than a scheme holds: the count is not believed.
        if (m_taskCount > kMaxTasks) EndOperation(-1);
        else Advance(4022);
        return true;
    case 4022:
        ++m_taskIndex;
        if (m_taskIndex < m_taskCount) {
            StepText(kStepReadTask, QString::number(m_taskIndex));
            SetStep(4023);
        } else {
            SetStep(4025);
        }
        Pace(100);
        return true;
    case 4023:
        // The one step of the operations that asks again when the gauge answers an error status.
        if (!AcceptedOrRepeat()) return true;
        m_taskLength = m_protocol->ReadWord(0);
        // A task record is 36 bytes; anything else is not a record this program can read.
        if (m_taskLength != zorvtask::kRecordBytes) {
            EndOperation(-1);
            return true;
        }
        SetStep(4024);
        Pace(100);
        return true;
    case 4024:
        if (!Accepted()) return true;
        ParseTask(m_taskIndex);
        Advance(4022);
        return true;

    // ---- WriteScheme ----
    case 4030:
        BeforeScript();
        if (!m_writeSheme) EndOperation(-1);
        else if (m_writeSheme->Queries().Count() == 0) EndOperation(-2);
        else {
            m_taskIndex = 0;
            Advance(4031, kStepStatusQuery, 50);
        }
        return true;
    case 4031: {
        if (!StatusAccepted()) return true;
        if (WorkEngaged()) {
            EndOperation(-1);
            return true;
        }
        // The attached scheme's own task count decides.
        const int count = std::min(m_writeSheme ? m_writeSheme->Queries().Count() : 0, kMaxTasks);
        if (m_taskIndex >= count) {
            Advance(4034, kStepSaving, 50);
            return true;
        }
        TEDeviceZORVQuery* task = m_writeSheme->Task(m_taskIndex);
        if (!task) {
            EndOperation(-3);
            return true;
        }
        const TZORVTaskWriteWords words = zorvtask::EncodeForWrite(m_taskIndex, task->Record);
        for (int i = 0; i < 19; ++i) m_protocol->WriteWord(std::uint32_t(i), words[size_t(i)]);
        ++m_taskIndex;
        StepText(kStepWriteTask, QString::number(m_taskIndex));
        SetStep(4032);
        Pace(50);
        return true;
    }
    case 4032:
        if (!Accepted()) return true;
        SetStep(4033);
        Pace(50);
        return true;
    case 4033:
        if (!StatusAccepted()) return true;
        if (busy(kBusyStore)) return Pace(100), true;
        SetStep(4031);
        Pace(50);
        return true;
    case 4034:
        if (Accepted()) Advance(4035, 0, 50);
        return true;
    case 4035:
        if (!StatusAccepted()) return true;
        if (busy(kBusyStore)) return Pace(100), true;
        Advance(4036, 0, 50);
        return true;
    case 4036:
        // What the gauge now holds is the device's scheme.
        EnsureSheme();
        if (m_writeSheme != m_sheme.get()) m_sheme->CopyFrom(*m_writeSheme);
        FinishOperation(0);
        return true;

    // ---- ReadOwner / ReadObject ----
    case 4040: case 4060:
        BeforeScript();
        Advance(step + 1, 0, 0);
        return true;
    case 4041:
        if (!Accepted()) return true;
        m_ownerIds = {m_protocol->ReadLong(2304), m_protocol->ReadLong(2306)};
        m_ownerRead = true;
        if (m_ownerSet) m_ownerSet->SetIds({m_ownerIds.begin(), m_ownerIds.end()});
        Advance(4042, 0, 0);
        return true;
    case 4061:
        if (!Accepted()) return true;
        m_objectIds = {m_protocol->ReadLong(2308), m_protocol->ReadLong(2310), m_protocol->ReadLong(2312)};
        m_objectRead = true;
        if (m_objectSet) m_objectSet->SetIds({m_objectIds.begin(), m_objectIds.end()});
        Advance(4062, 0, 0);
        return true;

    // ---- WriteOwner / WriteObject ----
    case 4050:
        BeforeScript();
        Advance(4051);
        return true;
    case 4051: {
        if (!StatusAccepted()) return true;
        const std::uint16_t first = m_writingOwner ? 2304 : 2308;
        const int items = m_writingOwner ? 2 : 3;
        for (int i = 0; i < items; ++i) m_protocol->WriteLong(std::uint32_t(first + 2 * i), locationId(i));
        Advance(4052);
        return true;
    }
    case 4052: case 4053:
        if (Accepted()) Advance(step + 1);
        return true;
    case 4054:
        if (!StatusAccepted()) return true;
        if (busy(kBusyStore)) return Pace(100), true;
        Advance(4055, 0, 0);
        return true;
    case 4055:
        // The gauge now holds what was written.
        if (m_writingOwner) {
            for (int i = 0; i < 2; ++i) m_ownerIds[size_t(i)] = locationId(i);
            m_ownerRead = true;
        } else {
            for (int i = 0; i < 3; ++i) m_objectIds[size_t(i)] = locationId(i);
            m_objectRead = true;
        }
        FinishOperation(0);
        return true;

    // ---- The end steps ----
    case 4007: case 4015: case 4025: case 4042: case 4062:
        FinishOperation(0);
        return true;
    default: return false;
    }
}
