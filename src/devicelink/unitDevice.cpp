#include "unitDevice.h"

#include "unitProtocol.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

namespace {
void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

TDevice::TDevice(std::unique_ptr<TDeviceSocketParam> point)
    : m_point(point ? std::move(point) : std::unique_ptr<TDeviceSocketParam>(new TDeviceSocketParam)),
      m_buffers(std::make_unique<TBuffers>())
{
    m_session.Reset();
}

TDevice::~TDevice() = default;

// ---- Owner side ---------------------------------------------------------------------------------

void TDevice::SetNotify(TDeviceNotifyTarget* target, int message)
{
    m_notifyMessage = message;
    TDeviceNotifyTarget* old = m_notifyTarget.exchange(target);
    if (old == target || !old) return;
    // A report may have picked up the old target before the exchange: wait until it has been
    // handled, so the caller may free the old target. The worker marks "reporting" before it reads
    // the target (both sequentially consistent), so either it sees the new target or we see it busy.
    const bool onTargetThread = old->thread() == QThread::currentThread();
    if (onTargetThread && m_inHandler.load()) return;  // called from inside the report itself
    while (m_reporting.load()) {
        if (onTargetThread) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        SleepMs(1);
    }
}

void TDevice::RequestState(std::uint8_t state, std::uint8_t wait)
{
    m_requestedState = state;
    if (!wait) return;
    while (m_session.state.load() != wait && !Finished()) {
        TDeviceNotifyTarget* t = m_notifyTarget.load();
        if (t && t->thread() == QThread::currentThread()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        SleepMs(1);
    }
}

bool TDevice::PostRequest(std::uint8_t kind)
{
    const std::uint8_t phase = m_session.phase.load();
    if (phase != psPause && phase != psError) return false;
    std::uint8_t none = rkNone;
    return m_session.request.compare_exchange_strong(none, kind);
}

// ---- Default link operations: a plain link has no channel ----------------------------------------

bool TDevice::CheckParams() { return false; }
bool TDevice::SearchHardware() { return false; }
bool TDevice::OpenLink() { return false; }
bool TDevice::CloseLink() { return true; }
bool TDevice::ExchangeFrame() { return false; }
void TDevice::ClearReceive() { m_buffers->ClearReceive(); }
void TDevice::ClearTransmit() { m_buffers->ClearTransmit(); }

// ---- Worker -------------------------------------------------------------------------------------

void TDevice::Report()
{
    m_reporting.store(true);
    TDeviceNotifyTarget* target = m_notifyTarget.load();
    if (!target) {
        m_reporting.store(false);
        return;
    }
    const int message = m_notifyMessage.load();
    int result = 0;
    std::exception_ptr error;
    auto call = [&] {
        m_inHandler.store(true);
        try {
            result = target->HandleDeviceMessage(message, this, 0);
        } catch (...) {
            error = std::current_exception();  // never across the owner's event loop
        }
        m_inHandler.store(false);
    };
    if (target->thread() == QThread::currentThread())
        call();
    else
        QMetaObject::invokeMethod(target, call, Qt::BlockingQueuedConnection);
    m_reporting.store(false);
    m_session.notifyResult = result;
    if (error) std::rethrow_exception(error);
}

void TDevice::Wait(std::uint32_t ms)
{
    if (ms < 2) return;
    const std::uint8_t state = m_session.state.load();
    const std::uint8_t phase = m_session.phase.load();
    const std::uint64_t until = TickMs() + ms;
    while (TickMs() < until) {
        if (m_session.state.load() != state || m_session.phase.load() != phase || m_requestedState.load() != 0 ||
            Terminated())
            return;
        SleepMs(1);
    }
}

void TDevice::Execute()
{
    std::this_thread::yield();
    while (!Terminated()) Pass();
    std::this_thread::yield();
}

void TDevice::Pass()
{
    m_session.lastPassTick = TickMs();
    std::uint32_t period = m_passPeriod;
    int next = -1;
    try {
        switch (m_session.state.load()) {
        case dsNone: period = 100; break;
        case dsPause: period = 500; break;
        case dsIdle: period = 1000; break;
        case dsInitialize:
            m_session.linkError.Reset();
            m_session.protocolError.Reset();
            m_session.statistic.Reset();
            m_session.phase = psPause;
            next = dsCheckParams;
            break;
        case dsCheckParams: next = CheckParams() ? dsSearchHardware : dsESoftware; break;
        case dsSearchHardware: next = SearchHardware() ? dsConnecting : dsEHardware; break;
        case dsConnecting: next = OpenLink() ? dsConnected : dsEConnect; break;
        case dsConnected: next = dsProtocol; break;
        case dsProtocol:
            period = m_protocolPeriod;
            ProtocolStep();
            if (m_channelLost && m_session.phase.load() == psPause) {
                // The device went away mid-exchange: once the exchange has ended in "Ошибка" (and
                // that was reported), the link closes its channel and stops in its error state.
                m_channelLost = false;
                CloseLink();
                m_session.linkError.Record(kLinkErrorFailed, {});
                next = dsECommon;
            }
            break;
        case dsDisconnecting:
            CloseLink();
            next = dsDisconnected;
            break;
        case dsDisconnected: next = dsIdle; break;
        case dsECommon: case dsESoftware: case dsEHardware: case dsEConnect: next = dsIdle; break;
        default: break;
        }
        if (const std::uint8_t requested = m_requestedState.exchange(0)) next = requested;
        if (next >= 0) {
            m_session.state = std::uint8_t(next);
            Report();
        }
    } catch (const std::exception& e) {
        m_session.linkError.Record(kLinkErrorFailed, QString::fromUtf8(e.what()));
        m_session.state = dsECommon;
    }
    Wait(period);
}

void TDevice::ProtocolStep()
{
    const std::uint8_t entry = m_session.phase.load();
    int next = -1;
    try {
        TProtocol* protocol = m_session.protocol.load();
        switch (entry) {
        case psPause:
            Wait(m_requestPause);
            next = psWaitRequest;
            break;
        case psWaitRequest:
            // Nothing posted: keep waiting in this phase.
            if (const std::uint8_t request = m_session.request.load()) {
                ClearReceive();
                ClearTransmit();
                next = request == rkExecute ? psPrepare : psDone;
            }
            break;
        case psPrepare: next = protocol && protocol->BuildRequest(*m_buffers) ? psExecute : psError; break;
        case psExecute: next = ExchangeFrame() ? psParse : psError; break;
        case psParse: next = protocol && protocol->ParseReply(*m_buffers) ? psDone : psError; break;
        case psDone:
            m_session.request = rkNone;
            next = psPause;
            break;
        case psError:
            m_session.protocolError.Record(kLinkErrorFailed, ProtocolPhaseText(psError));
            m_session.request = rkNone;
            next = psPause;
            break;
        default: break;
        }
        if (entry <= psNULL && (m_session.phaseNotifySet.load() & PhaseBit(entry))) Report();
        if (next >= 0) m_session.phase = std::uint8_t(next);
    } catch (const std::exception& e) {
        m_session.protocolError.Record(kLinkErrorException, QString::fromUtf8(e.what()));
        m_session.phase = psError;
    }
}
