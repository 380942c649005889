#include "unitDevice.h"

#include "unitProtocol.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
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
    Notify();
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
    if (!m_session.request.compare_exchange_strong(none, kind)) return false;
    Notify();
    return true;
}

void TDevice::Wake()
{
    ++m_wakeCount;
    Notify();
}

void TDevice::Notify()
{
    {
        // Taken so that a worker between its check and its wait cannot miss the change.
        std::lock_guard guard(m_wakeLock);
    }
    m_wakeEvent.notify_all();
}

void TDevice::OnTerminate()
{
    Notify();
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
    // A report that asks the owner for its next work answers the wake-ups given before it: any
    // state report, and the protocol's "Пауза" while no request is pending (the owner posts its
    // next one there). The other reports cannot take a request, so a wake-up given before them
    // (an empty script step asked at "Пауза", a script started just after the state-8 report
    // posted its request) still ends the rest that follows.
    const bool asks = m_session.state.load() != dsProtocol ||
                      (m_session.phase.load() == psPause && m_session.request.load() == rkNone);
    if (asks) m_wakeSeen = m_wakeCount.load();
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
    // A rest with no request pending ends when one is posted.
    const bool forRequest = state == dsProtocol && m_session.request.load() == rkNone;
    std::unique_lock lock(m_wakeLock);
    // A Wake() given since the owner was last asked for work (see Report) ends the rest: the owner
    // has work it has not been asked for yet. One given before that report has been answered by it.
    m_wakeEvent.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return m_wakeCount.load() != m_wakeSeen || (forRequest && m_session.request.load() != rkNone) || m_session.state.load() != state ||
               m_session.phase.load() != phase || m_requestedState.load() != 0 || Terminated();
    });
    m_wakeSeen = m_wakeCount.load();
}

void TDevice::Execute()
{
    std::this_thread::yield();
    while (!Terminated()) {
        // One state or phase step per pass; the pass tells how long to rest before the next one
        // (0 while there is work: the steps of an exchange and of a connection run back to back).
        const std::uint32_t rest = Pass();
        if (rest) Wait(rest);
    }
    std::this_thread::yield();
}

std::uint32_t TDevice::Pass()
{
    m_session.lastPassTick = TickMs();
    std::uint32_t rest = 0;
    int next = -1;
    try {
        switch (m_session.state.load()) {
        case dsNone: rest = 100; break;
        case dsPause: rest = 500; break;
        case dsIdle: rest = 1000; break;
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
            rest = ProtocolStep();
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
        default: rest = m_passPeriod; break;
        }
        if (const std::uint8_t requested = m_requestedState.exchange(0)) next = requested;
        if (next >= 0) {
            m_session.state = std::uint8_t(next);
            rest = 0;
            Report();
        }
    } catch (const std::exception& e) {
        m_session.linkError.Record(kLinkErrorFailed, QString::fromUtf8(e.what()));
        m_session.state = dsECommon;
        rest = m_passPeriod;  // a failing report rests a period before the state runs on
    }
    return rest;
}

std::uint32_t TDevice::ProtocolStep()
{
    const std::uint8_t entry = m_session.phase.load();
    std::uint32_t rest = 0;
    int next = -1;
    try {
        TProtocol* protocol = m_session.protocol.load();
        switch (entry) {
        case psPause:
            // The owner posts its next request from the report of this phase (below); the link
            // goes on as soon as one is there.
            next = psWaitRequest;
            break;
        case psWaitRequest:
            // Nothing posted: keep waiting in this phase, woken by the post.
            if (const std::uint8_t request = m_session.request.load()) {
                ClearReceive();
                ClearTransmit();
                next = request == rkExecute ? psPrepare : psDone;
            } else {
                rest = std::max<std::uint32_t>(m_protocolPeriod, 2);
            }
            break;
        case psPrepare: next = protocol && protocol->BuildRequest(*m_buffers) ? psExecute : psError; break;
        case psExecute: next = ExchangeFrame() ? psParse : psError; break;
        case psParse: next = protocol && protocol->ParseReply(*m_buffers) ? psDone : psError; break;
        case psDone:
            // A cancelled request means the owner had nothing to send: rest until it posts or wakes
            // the link (or a period has passed and it is asked again).
            if (m_session.request.load() == rkCancel) rest = std::max<std::uint32_t>(m_protocolPeriod, m_idleRest.exchange(0));
            m_session.request = rkNone;
            next = psPause;
            break;
        case psError:
            m_session.protocolError.Record(kLinkErrorFailed, ProtocolPhaseText(psError));
            m_session.request = rkNone;
            next = psPause;
            break;
        default: rest = m_protocolPeriod; break;
        }
        if (entry <= psNULL && (m_session.phaseNotifySet.load() & PhaseBit(entry))) Report();
        if (next >= 0) m_session.phase = std::uint8_t(next);
        if (entry == psPause && m_session.request.load() == rkNone) {
            // No request came with the report: give the owner the request pause to post one.
            rest = m_requestPause;
        }
    } catch (const std::exception& e) {
        m_session.protocolError.Record(kLinkErrorException, QString::fromUtf8(e.what()));
        m_session.phase = psError;
        rest = m_protocolPeriod;  // a step that raised rests a period before its error is handled
    }
    return rest;
}
