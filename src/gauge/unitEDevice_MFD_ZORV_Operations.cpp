// The eight gauge operations: run to work (4000-4007), stop work (4010-4015), scheme read
// (4020-4025) and write (4030-4036), owner read (4040-4042), object read (4060-4062), owner and
// object write (4050-4055); the start-parameter check and the common operation frame.
#include "unitEDevice_MFD_ZORV.h"

#include "unitCore_DeviceTime.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitGauge_Strings.h"
#include "unitSchemes_Encoding.h"

namespace zorvdetail {
bool Ask(const QString& prompt, const QString& title, TWallTime& moment);
void Show(const QString& text);
}  // namespace zorvdetail

namespace {
constexpr std::uint16_t kSA = 0x5341;  // "SA": store the settings
constexpr std::uint16_t kWO = 0x574F;  // "WO": enter work mode
constexpr std::uint16_t kwo = 0x776F;  // "wo": leave work mode
constexpr int kMaxTasks = 30;

void Read(TEDeviceRequest& r, std::uint16_t start, std::uint16_t count)
{
    r.kind = TEDeviceRequest::kRegisters;
    r.function = 3;
    r.start = start;
    r.count = count;
}

void Write(TEDeviceRequest& r, std::uint16_t start, std::uint16_t count)
{
    r.kind = TEDeviceRequest::kRegisters;
    r.function = 16;
    r.start = start;
    r.count = count;
}

void Command61(TEDeviceRequest& r, std::uint16_t command, std::uint16_t words, std::uint16_t replyBytes)
{
    r.kind = TEDeviceRequest::kCommand;
    r.commandFunction = 61;
    r.command = command;
    r.parameterWords = words;
    r.replyLength = replyBytes;
}
}  // namespace

struct TEDeviceZORV::TOperation {
    int firstStep = 0;
    int title = 0;         // 0: no progress window
    int steps = 0;
    int failure = 0;
    bool pollBeforeWindow = true;  // stop polling before opening the window (else right after)
    bool resume = true;            // restart the poll cycle afterwards
    bool needsLocations = false;
    // Descriptions of the operation's own codes (three-line message); none: the first line alone.
    std::function<int(int code)> description;
};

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
    ResetBusyWait();
    const int result = RunScript(op.firstStep);
    if (!self) return result;
    ProgressClose();
    if (result != 0) {
        QString text = GaugeText(op.failure);
        if (op.description) {
            // A failure the operation did not decide (link lost, answers missed) says so.
            const int described = m_endedOnPurpose ? op.description(result) : gaugestring::kLinkFailure;
            text += QStringLiteral("\r") + GaugeText(gaugestring::kErrorCode) + QStringLiteral(" : ") +
                    QString::number(result) + QStringLiteral("\r") + GaugeText(gaugestring::kErrorDescription) +
                    QStringLiteral(" : ") + GaugeText(described ? described : gaugestring::kUnknown);
        }
        zorvdetail::Show(text);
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
    if ((r.Begin.Condition & zorvbegin::kCalendar) && r.Begin.Time == 0) {
        TWallTime moment = TWallTime::now();
        if (!zorvdetail::Ask(GaugeText(gaugestring::kAskStart), GaugeText(gaugestring::kAskTitle), moment)) return -4;
        r.Begin.Time = std::int32_t(devicetime::toDevice(moment));
        if (filled) *filled = true;
    }
    if ((r.End.Condition & zorvend::kCalendar) && r.End.Value == 0) {
        TWallTime moment = TWallTime::now();
        if (!zorvdetail::Ask(GaugeText(gaugestring::kAskStop), GaugeText(gaugestring::kAskTitle), moment)) return -5;
        r.End.Value = std::int32_t(devicetime::toDevice(moment));
        if (filled) *filled = true;
    }
    return 0;
}

// ---- The eight operations -----------------------------------------------------------------------

int TEDeviceZORV::RunToWork()
{
    bool filled = false;
    int check = CheckStartParameters(m_sheme.get(), &filled);
    auto describe = [](int code) {
        switch (code) {
        case -1: return gaugestring::kRunAlready;
        case -2: return gaugestring::kShemeDamaged;
        case -3: return gaugestring::kShemeEmpty;
        case -4: return gaugestring::kNoStartTime;
        case -5: return gaugestring::kNoStopTime;
        default: return 0;
        }
    };
    if (check != 0) {
        zorvdetail::Show(GaugeText(gaugestring::kRunFailed) + QStringLiteral("\r") + GaugeText(gaugestring::kErrorCode) +
                         QStringLiteral(" : ") + QString::number(check) + QStringLiteral("\r") +
                         GaugeText(gaugestring::kErrorDescription) + QStringLiteral(" : ") + GaugeText(describe(check)));
        return check;
    }
    if (filled) {
        // The moment the operator typed must reach the gauge: write the scheme first.
        TEDeviceZORVSheme* attached = m_writeSheme;
        m_writeSheme = m_sheme.get();
        const int written = WriteScheme();
        m_writeSheme = attached;
        if (written != 0) return written;
    }
    TOperation op;
    op.firstStep = 4000;
    op.title = gaugestring::kRunTitle;
    op.steps = 8;
    op.failure = gaugestring::kRunFailed;
    op.description = describe;
    return RunOperation(op);
}

int TEDeviceZORV::StopWork()
{
    TOperation op;
    op.firstStep = 4010;
    op.title = gaugestring::kStopTitle;
    op.steps = 6;
    op.failure = gaugestring::kStopFailed;
    op.description = [](int code) { return code == -1 ? gaugestring::kRunNotStarted : 0; };
    return RunOperation(op);
}

int TEDeviceZORV::ReadScheme()
{
    EnsureSheme();
    m_sheme->Queries().Clear();
    TOperation op;
    op.firstStep = 4020;
    op.title = gaugestring::kReadShemeTitle;
    op.steps = 6;
    op.failure = gaugestring::kReadShemeFailed;
    return RunOperation(op);
}

int TEDeviceZORV::WriteScheme()
{
    TOperation op;
    op.firstStep = 4030;
    op.title = gaugestring::kWriteShemeTitle;
    op.steps = 7;
    op.failure = gaugestring::kWriteShemeFailed;
    op.description = [](int code) {
        switch (code) {
        case -1: return gaugestring::kShemeDamaged;
        case -2: return gaugestring::kShemeEmptyWrite;
        case -3: return gaugestring::kTaskDamaged;
        default: return 0;
        }
    };
    return RunOperation(op);
}

int TEDeviceZORV::ReadOwner()
{
    TOperation op;
    op.firstStep = 4040;
    op.failure = gaugestring::kReadOwnerFailed;
    op.resume = false;
    return RunOperation(op);
}

int TEDeviceZORV::ReadObject()
{
    TOperation op;
    op.firstStep = 4060;
    op.title = gaugestring::kReadObjectTitle;
    op.steps = 6;
    op.failure = gaugestring::kReadObjectFailed;
    op.pollBeforeWindow = false;
    op.resume = false;
    return RunOperation(op);
}

int TEDeviceZORV::WriteOwner()
{
    m_writingOwner = true;
    TOperation op;
    op.firstStep = 4050;
    op.title = gaugestring::kWriteDataTitle;
    op.steps = 6;
    op.failure = gaugestring::kWriteDataFailed;
    op.pollBeforeWindow = false;
    op.resume = false;
    op.needsLocations = true;
    return RunOperation(op);
}

int TEDeviceZORV::WriteObject()
{
    m_writingOwner = false;
    TOperation op;
    op.firstStep = 4050;
    op.title = gaugestring::kWriteDataTitle;
    op.steps = 6;
    op.failure = gaugestring::kWriteDataFailed;
    op.pollBeforeWindow = false;
    op.resume = false;
    op.needsLocations = true;
    return RunOperation(op);
}

// ---- Requests -----------------------------------------------------------------------------------

bool TEDeviceZORV::PrepareOperation(int step)
{
    TEDeviceRequest& r = m_request;
    switch (step) {
    case 4001: case 4004: case 4006: case 4011: case 4014: case 4031: case 4033: case 4035: case 4051: case 4054:
        Read(r, 4096, 1);
        return true;
    case 4003: case 4034: case 4053:
        m_protocol->WriteWord(513, kSA);
        Write(r, 513, 1);
        return true;
    case 4005:
        m_protocol->WriteWord(514, kWO);
        Write(r, 514, 1);
        return true;
    case 4013:
        m_protocol->WriteWord(515, kwo);
        Write(r, 515, 1);
        return true;
    case 4021: Read(r, 770, 1); return true;
    case 4023:
        m_protocol->WriteWord(0, 0);
        m_protocol->WriteWord(1, std::uint16_t(m_taskIndex));
        Command61(r, 401, 2, 2);
        return true;
    case 4024:
        m_protocol->WriteWord(0, m_taskLength);
        m_protocol->WriteWord(1, std::uint16_t(m_taskIndex));
        Command61(r, 401, 2, m_taskLength);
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
    const bool error = ReplyError();
    auto statusRead = [&]() {
        // A refused status read repeats, bounded by the reply retries.
        if (error) {
            RepeatStep();
            return false;
        }
        m_repeats = 0;
        ReadStatus();
        return true;
    };
    auto next = [&](int to) {
        ProgressStep();
        SetStep(to);
    };
    switch (step) {
    // ---- RunToWork ----
    case 4000:
        BeforeScript();
        StepText(gaugestring::kStepStatusQuery);
        next(4001);
        Pace(100);
        return true;
    case 4001:
        if (!statusRead()) return true;
        StepText(gaugestring::kStepStatusCheck);
        next(4002);
        Pace(100);
        return true;
    case 4002:
        if (WorkEngaged()) {
            EndOperation(-1);
            return true;
        }
        StepText(gaugestring::kStepSaving);
        next(4003);
        Pace(100);
        return true;
    case 4003:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        StepText(gaugestring::kStepWaitSave);
        next(4004);
        Pace(100);
        return true;
    case 4004:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyStore)) return Pace(100), true;
        StepText(gaugestring::kStepToWork);
        next(4005);
        Pace(100);
        return true;
    case 4005:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        StepText(gaugestring::kStepWaitMode);
        next(4006);
        Pace(100);
        return true;
    case 4006:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyMode)) return Pace(100), true;
        if (!WorkEngaged()) {
            EndOperation(-2);
            return true;
        }
        next(4007);
        Pace(100);
        return true;
    case 4007:
        AfterScript();
        EndOperation(0);
        return true;

    // ---- StopWork ----
    case 4010:
        BeforeScript();
        StepText(gaugestring::kStepStatusQuery);
        next(4011);
        Pace(100);
        return true;
    case 4011:
        if (!statusRead()) return true;
        StepText(gaugestring::kStepStatusCheck);
        next(4012);
        Pace(100);
        return true;
    case 4012:
        if (!WorkEngaged()) {
            EndOperation(-1);
            return true;
        }
        StepText(gaugestring::kStepEndWork);
        next(4013);
        Pace(100);
        return true;
    case 4013:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        StepText(gaugestring::kStepWaitMode);
        next(4014);
        Pace(100);
        return true;
    case 4014:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyMode)) return Pace(100), true;
        if (WorkEngaged()) {
            EndOperation(-1);
            return true;
        }
        next(4015);
        Pace(100);
        return true;
    case 4015:
        AfterScript();
        EndOperation(0);
        return true;

    // ---- ReadScheme ----
    case 4020:
        BeforeScript();
        next(4021);
        Pace(100);
        return true;
    case 4021:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        m_taskCount = m_protocol->ReadWord(770);
        m_taskIndex = -1;
        // More tasks than a scheme holds: the count is not believed.
        if (m_taskCount > kMaxTasks) {
            EndOperation(-1);
            return true;
        }
        next(4022);
        Pace(100);
        return true;
    case 4022:
        ++m_taskIndex;
        if (m_taskIndex < m_taskCount) {
            StepText(gaugestring::kStepReadTask, QString::number(m_taskIndex));
            SetStep(4023);
        } else {
            SetStep(4025);
        }
        Pace(100);
        return true;
    case 4023:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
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
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        ParseTask(m_taskIndex);
        ProgressStep();
        SetStep(4022);
        Pace(100);
        return true;
    case 4025:
        AfterScript();
        EndOperation(0);
        return true;

    // ---- WriteScheme ----
    case 4030:
        BeforeScript();
        if (!m_writeSheme) {
            EndOperation(-1);
            return true;
        }
        if (m_writeSheme->Queries().Count() == 0) {
            EndOperation(-2);
            return true;
        }
        m_taskIndex = 0;
        StepText(gaugestring::kStepStatusQuery);
        next(4031);
        Pace(50);
        return true;
    case 4031: {
        if (!statusRead()) return true;
        if (WorkEngaged()) {
            EndOperation(-1);
            return true;
        }
        // The attached scheme's own task count decides.
        const int count = std::min(m_writeSheme ? m_writeSheme->Queries().Count() : 0, kMaxTasks);
        if (m_taskIndex < count) {
            TEDeviceZORVQuery* task = m_writeSheme->Task(m_taskIndex);
            if (!task) {
                EndOperation(-3);
                return true;
            }
            const TZORVTaskWriteWords words = zorvtask::EncodeForWrite(m_taskIndex, task->Record);
            for (int i = 0; i < 19; ++i) m_protocol->WriteWord(std::uint32_t(i), words[size_t(i)]);
            ++m_taskIndex;
            StepText(gaugestring::kStepWriteTask, QString::number(m_taskIndex));
            SetStep(4032);
        } else {
            StepText(gaugestring::kStepSaving);
            next(4034);
        }
        Pace(50);
        return true;
    }
    case 4032:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        SetStep(4033);
        Pace(50);
        return true;
    case 4033:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyStore)) return Pace(100), true;
        SetStep(4031);
        Pace(50);
        return true;
    case 4034:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        next(4035);
        Pace(50);
        return true;
    case 4035:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyStore)) return Pace(100), true;
        next(4036);
        Pace(50);
        return true;
    case 4036:
        // What the gauge now holds is the device's scheme.
        EnsureSheme();
        if (m_writeSheme != m_sheme.get()) m_sheme->CopyFrom(*m_writeSheme);
        AfterScript();
        EndOperation(0);
        return true;

    // ---- ReadOwner / ReadObject ----
    case 4040: case 4060:
        BeforeScript();
        next(step + 1);
        return true;
    case 4041:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        m_ownerIds = {m_protocol->ReadLong(2304), m_protocol->ReadLong(2306)};
        m_ownerRead = true;
        if (m_ownerSet) {
            if (m_ownerSet->items.size() < 2) m_ownerSet->items.resize(2);
            for (size_t i = 0; i < 2; ++i) m_ownerSet->items[i] = m_ownerIds[i];
        }
        next(4042);
        return true;
    case 4061:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        m_objectIds = {m_protocol->ReadLong(2308), m_protocol->ReadLong(2310), m_protocol->ReadLong(2312)};
        m_objectRead = true;
        if (m_objectSet) {
            if (m_objectSet->items.size() < 3) m_objectSet->items.resize(3);
            for (size_t i = 0; i < 3; ++i) m_objectSet->items[i] = m_objectIds[i];
        }
        next(4062);
        return true;
    case 4042: case 4062:
        AfterScript();
        EndOperation(0);
        return true;

    // ---- WriteOwner / WriteObject ----
    case 4050:
        BeforeScript();
        next(4051);
        Pace(100);
        return true;
    case 4051: {
        if (!statusRead()) return true;
        const std::uint16_t first = m_writingOwner ? 2304 : 2308;
        const int items = m_writingOwner ? 2 : 3;
        const TLocationSet* set = m_writingOwner ? static_cast<TLocationSet*>(m_ownerSet.data())
                                                 : static_cast<TLocationSet*>(m_objectSet.data());
        for (int i = 0; i < items; ++i) {
            const std::uint32_t id = set && i < set->Count() ? set->items[size_t(i)] : 0;
            m_protocol->WriteLong(std::uint32_t(first + 2 * i), id);
        }
        next(4052);
        Pace(100);
        return true;
    }
    case 4052: case 4053:
        if (error) return RepeatStep(), true;
        m_repeats = 0;
        next(step + 1);
        Pace(100);
        return true;
    case 4054:
        if (!statusRead()) return true;
        if (BusyWait(deviceStatusWord & kBusyStore)) return Pace(100), true;
        next(4055);
        return true;
    case 4055: {
        // The gauge now holds what was written.
        const TLocationSet* set = m_writingOwner ? static_cast<TLocationSet*>(m_ownerSet.data())
                                                 : static_cast<TLocationSet*>(m_objectSet.data());
        if (m_writingOwner) {
            for (int i = 0; i < 2; ++i) m_ownerIds[size_t(i)] = set && i < set->Count() ? set->items[size_t(i)] : 0;
            m_ownerRead = true;
        } else {
            for (int i = 0; i < 3; ++i) m_objectIds[size_t(i)] = set && i < set->Count() ? set->items[size_t(i)] : 0;
            m_objectRead = true;
        }
        AfterScript();
        EndOperation(0);
        return true;
    }
    default: return false;
    }
}
