#include "unitEmbedded_Device_MFD.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_Operation.h"
#include "unitCore_Process.h"
#include "unitDevice_Manager.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"
#include "unitEmbedded_Master_MFD.h"
#include "unitEmbedded_Sensors.h"

#include <QPointer>

namespace {
const QString kBreak = QStringLiteral("\n");
}  // namespace

TEGUID TEDeviceMFD::MasterGuid()
{
    return TEGUID(0x09799E2D, 0xB78A, 0x4E7D, {0x8F, 0x88, 0xC2, 0xC2, 0x13, 0x84, 0x14, 0xF0});
}

TEDeviceMFD::TEDeviceMFD(QObject* parent) : TEDevice(MasterGuid(), parent)
{
    CreateIdentify();
    m_progress = GetProcess();
    DeclareRegisters();
}

TEDeviceMFD::~TEDeviceMFD()
{
    // Detach here, while the protocol object can still be renewed by this class.
    DetachLink();
    ProgressClose();
}

void TEDeviceMFD::CreateIdentify()
{
    SetIdentity(std::make_unique<TEDeviceIdentifyMFD>(MasterGuid()));
}

std::unique_ptr<TProtocolModBus> TEDeviceMFD::NewProtocol()
{
    auto p = std::make_unique<TProtocolModBus>();
    p->address = 0;
    p->phase.Set(0);
    p->checkCRC = true;
    const std::pair<int, int> sizes[] = {
        {256, 2}, {258, 2}, {260, 4}, {264, 4}, {268, 2}, {270, 6}, {276, 2},
        {768, 1}, {769, 1}, {770, 1}, {1280, 1}, {1281, 2}, {1283, 2},
        {1788, 1}, {1789, 1}, {1790, 1}, {1796, 8},
        {2048, 2}, {2050, 2}, {2304, 2}, {2306, 2}, {2308, 2}, {2310, 2}, {2312, 2},
    };
    for (const auto& [reg, size] : sizes) p->SetRegisterSize(std::uint32_t(reg), std::uint16_t(size));
    for (int r = 512; r <= 517; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    for (int r = 1024; r <= 1030; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    for (int r = 1056; r <= 1060; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    for (int r = 1536; r <= 1541; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    for (int r = 1792; r <= 1795; ++r) p->SetRegisterSize(std::uint32_t(r), 1);
    return p;
}

void TEDeviceMFD::DeclareRegisters()
{
    m_protocol = NewProtocol();
}

TDeviceTimeOuts TEDeviceMFD::GetTimeOuts() const
{
    TDeviceTimeOuts t;
    t.words = {1000, 1700, 80, 120, 0, 10, 50, 500, 0, 5};
    return t;
}

void TEDeviceMFD::AfterScript()
{
    if (TDevice* link = Link()) {
        link->SetPassPeriod(10);
        link->SetProtocolPeriod(10);
        link->SetRequestPause(10);
    }
}

std::uint16_t TEDeviceMFD::ReplyRetries() const
{
    if (const TDevice* link = Link()) return const_cast<TDevice*>(link)->TimeOuts().ReplyRetries();
    return GetTimeOuts().ReplyRetries();
}

// ---- Reports ------------------------------------------------------------------------------------

int TEDeviceMFD::HandleReport(int message, TDevice* link)
{
    if (message != kReportMessage || !link || link != Link()) return 0;
    BusyScope busy(this);
    ReportScope report(this);
    {
        switch (link->State()) {
        case dsInitialize:
            m_pollRoundStart = 0;
            BeforeScript();
            break;
        case dsSearchHardware: status.Set(kSearching); break;
        case dsConnecting: status.Set(kConnecting); break;
        case dsConnected: status.Set(kConnected); break;
        case dsProtocol:
            switch (link->Phase()) {
            case psPause: PrepareNext(); break;
            case psDone:
                HandleReply();
                if (auto manager = PeekConnectDevices()) manager->ReportChange(Window(), this, 1329);
                break;
            case psError:
                OnReplyTimeout();
                if (Step() == 0)
                    if (auto manager = PeekConnectDevices()) manager->ReportError(Window(), this, 1330);
                break;
            default: break;
            }
            break;
        case dsDisconnecting: status.Clear(kConnected); break;
        case dsDisconnected:
            // Only the disconnect script ends well here; anything else running has lost its link.
            if (ScriptRunning()) {
                if (m_protocol->execute.current == kScriptDisconnect)
                    FinishScript(0, 0);
                else
                    FinishScript(-1, -1);
            }
            ForgetStep(link);
            status.Clear(kConnected);
            break;
        case dsECommon: case dsESoftware: case dsEHardware: case dsEConnect:
            status.Set(kLinkFailed);
            status.Clear(kConnected);
            if (ScriptRunning()) FinishScript(-1, -1);
            ForgetStep(link);
            break;
        default: break;
        }
    }
    UpdateVidgets();
    return 0;
}

void TEDeviceMFD::ForgetStep(TDevice* link)
{
    // The link has left the protocol: a poll step or a request posted before is of no use to the
    // next connection, which starts from step 0 with nothing pending.
    SetStep(0);
    m_request = TEDeviceRequest();
    m_emptyStep = -1;
    link->Session().request = rkNone;
}

// ---- Phase engine -------------------------------------------------------------------------------

void TEDeviceMFD::PrepareNext()
{
    TDevice* link = Link();
    // The first report of state 8 and the phase-0 report after it both ask; one request is enough.
    if (!link || link->Session().request.load() != rkNone || Freeing()) return;
    m_request = TEDeviceRequest();
    TProtocolExecute& ex = m_protocol->execute;
    if (ex.start != 0) {
        const int s = ex.start;
        ex.done = ex.current = s;
        ex.status = 0;
        ex.result = -1;
        ex.start = 0;
        SetStep(s);
        m_missed = 0;
        m_repeats = 0;
        if (s == kScriptStopPolling) {
            FinishScript(0, 0);
        } else if (s == kScriptResumePolling) {
            FinishScript(0, 0);
            SetStep(kScriptPolling);
        }
    }
    const int step = Step();
    if (step == kScriptDisconnect + 99) return;  // waiting for the link to report "Отключено"
    m_pollResting = false;
    m_stepRestMs = 0;
    if (step >= 5000 && step <= 5017) {
        PrepareFirmwareStep(step);
    } else {
        if (m_firmware.timingPending) RestoreFirmwareTiming();  // an update ended elsewhere
        PrepareStep(step);
    }
    if (m_request.kind == TEDeviceRequest::kNone && m_requestBuilder) m_requestBuilder(m_request);

    bool fits = true;
    switch (m_request.kind) {
    case TEDeviceRequest::kRegisters:
        fits = m_protocol->PrepareRequest(m_request.function, m_request.start);
        if (fits && m_request.count != 0) fits = m_protocol->SetCount(m_request.count);
        break;
    case TEDeviceRequest::kCommand:
        fits = m_protocol->PrepareCommand(m_request.commandFunction, m_request.command, m_request.parameterWords,
                                          m_request.replyLength);
        break;
    case TEDeviceRequest::kLoader:
        fits = m_protocol->PrepareCommand(60, m_request.loaderCommand, m_request.parameterWords, m_request.replyLength);
        break;
    default: break;
    }
    if (!fits) {
        // A length the frame or the buffers cannot hold: nothing is sent, the script fails.
        FinishScript(-1, -1);
        link->PostRequest(rkCancel);
        return;
    }
    if (m_request.kind != TEDeviceRequest::kNone) {
        m_emptyStep = -1;
        link->PostRequest(rkExecute);
        return;
    }
    // A step without traffic: the link rests after it unless there is more to do. A script's own
    // empty step (a step that only moves on) goes on at once, but one that keeps coming back empty
    // is waiting for something and lets the link rest, as do no script and a resting poll round.
    if (step != m_emptyStep) {
        m_emptyStep = step;
        m_emptyRepeats = 0;
    }
    const bool idle = step == 0 || m_pollResting || m_stepRestMs != 0 || ++m_emptyRepeats > 2;
    // A resting poll round (or no script at all) has nothing to send until the next round is due,
    // and a step that waits out a rest has nothing before the rest is over: the link sleeps until
    // then instead of coming back every protocol period. Starting a script wakes it.
    if (m_pollResting) link->SetIdleRest(PollRestLeftMs());
    else if (m_stepRestMs != 0) link->SetIdleRest(m_stepRestMs);
    else if (step == 0) link->SetIdleRest(kPollRoundMs);
    link->PostRequest(rkCancel);
    if (!idle) link->Wake();
}

void TEDeviceMFD::HandleReply()
{
    m_missed = 0;
    status.Set(kReplyHandled);
    const int step = Step();
    if (Freeing() || (step == 0 && !ScriptRunning())) return;
    if (LocateStopped(step)) return;
    if (step == kScriptPolling) {
        AfterScript();
        // The polling script ends here while the background cycle goes on at 2000; a script
        // started meanwhile (its start step still pending) is left alone.
        if (ScriptRunning() && m_protocol->execute.start == 0 && m_protocol->execute.current == kScriptPolling) {
            FinishScript(0, 0);
            SetStep(kScriptPolling);
        }
    }
    bool handled = step == kScriptPolling;
    if ((step >= 100 && step <= 999) || (step >= 3000 && step <= 4000)) handled = HandleStep(step) || handled;
    if (step >= 5000 && step <= 5017) handled = HandleFirmwareStep(step) || handled;
    if (m_replyHandler) handled = m_replyHandler() || handled;
    if (!handled && ScriptRunning() && Step() == step && step != 0) {
        // A step nobody serves would repeat for ever.
        FinishScript(-1, -1);
    }
}

bool TEDeviceMFD::LocateStopped(int step)
{
    if (step < kScriptLocate || step > kScriptLocate + 4 || !ScriptRunning()) return false;
    if (!m_context || !m_context->TakeAbort()) return false;
    FinishScript(step == kScriptLocate + 1 ? kScriptLocate : kScriptLocate + 1, kStopped);
    return true;
}

void TEDeviceMFD::OnReplyTimeout()
{
    const int step = Step();
    if (LocateStopped(step)) return;
    ++m_missed;
    if (step == 101 && m_progressOpen && Shown()) Shown()->Step(-1);
    const qsizetype tail = m_progressText.indexOf(QStringLiteral("SE: "));
    if (tail >= 0)
        m_progressText.truncate(tail);
    else
        m_progressText += kBreak;
    const std::uint16_t retries = ReplyRetries();
    m_progressText += QStringLiteral("SE: Ожидание ответа ") + QString::number(int(retries) - int(m_missed));
    if (m_progressOpen && Shown()) Shown()->SetCaption(m_progressText);
    if (m_missed >= retries) {
        if (ScriptRunning()) {
            FinishScript(step == 101 ? 100 : 101, -1);
        } else {
            SetStep(0);
        }
        return;
    }
    if (step == 3607) m_currentCommand = m_measureIndex != 0 ? 10006 : 10005;
}

void TEDeviceMFD::RepeatStep()
{
    if (++m_repeats >= ReplyRetries()) FinishScript(-1, -1);
}

bool TEDeviceMFD::PollRoundDue()
{
    const std::uint64_t now = TickMs();
    m_pollResting = m_pollRoundStart != 0 && now - m_pollRoundStart < std::uint64_t(kPollRoundMs);
    if (!m_pollResting) m_pollRoundStart = now;
    return !m_pollResting;
}

std::uint32_t TEDeviceMFD::PollRestLeftMs() const
{
    const std::uint64_t gone = TickMs() - m_pollRoundStart;
    return gone >= std::uint64_t(kPollRoundMs) ? 0 : std::uint32_t(std::uint64_t(kPollRoundMs) - gone);
}

bool TEDeviceMFD::TakeReplySize()
{
    const std::uint32_t size = m_protocol->ReadWord(0);
    std::uint32_t transmit = 0, expected = 0;
    TModBusRequest probe;
    probe.function = 61;
    probe.count = std::uint16_t(size);
    probe.quantity = 2;
    TProtocolModBus::FrameLengths(probe, &transmit, &expected);
    // The record must fit a reply frame and the receive buffer; an empty record is no record.
    if (size == 0 || size > 0xFFFF || expected > 0xFFFF || expected > TBuffers::kSize) {
        FinishScript(-1, -1);
        return false;
    }
    m_replyLength = std::uint16_t(size);
    return true;
}
