#pragma once
// TDevice: one device link on a worker thread of its own.
//
// The worker walks the session states (check parameters, find and open the channel, exchange
// requests one at a time, close) and reports each state change, and the entry of each phase in the
// phase notify set, to its owner synchronously: the report runs on the owner's thread
// (Qt::BlockingQueuedConnection) while the worker waits, so the owner's handler may read and write
// the session, the buffers and the protocol's register image without locks. Outside handlers the
// owner touches only the atomics: RequestState, PostRequest, the periods and the notify target.
//
// Channels fill in the five link operations (CheckParams, SearchHardware, OpenLink, CloseLink,
// ExchangeFrame); TDeviceXUSB is the USB one.
#include "unitBuffers.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Types.h"
#include "unitService_Thread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TDevice;
class TProtocol;

// Where a link's reports go (the device model's message window). The handler runs on this object's
// thread, which must run an event loop (or process events while it waits for the link).
class TDeviceNotifyTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // `message` is the number given to SetNotify, `link` the reporting link, `param` 0. The return
    // value is kept in the session's notify result. An exception (std::exception) thrown here is
    // carried back to the worker and handled there like one raised by the step that reported.
    virtual int HandleDeviceMessage(int message, TDevice* link, qintptr param) = 0;
};

// A notify target that calls a function (tools, tests).
class TDeviceNotifyFunction : public TDeviceNotifyTarget {
    Q_OBJECT
public:
    using Handler = std::function<int(int message, TDevice* link)>;
    explicit TDeviceNotifyFunction(Handler handler, QObject* parent = nullptr)
        : TDeviceNotifyTarget(parent), m_handler(std::move(handler)) {}
    int HandleDeviceMessage(int message, TDevice* link, qintptr) override { return m_handler(message, link); }

private:
    Handler m_handler;
};

class TDevice : public TkxThread {
public:
    // The link owns `point` (a USB point for USB links); null gives a plain point.
    explicit TDevice(std::unique_ptr<TDeviceSocketParam> point = nullptr);
    // Channels close themselves in their own destructors (a base destructor cannot reach them).
    ~TDevice() override;

    QString identityText = QStringLiteral("N/A");
    QString description = QStringLiteral("N/A");

    // ---- Owner side: single writes, never blocking unless said ----
    // Where reports go; null stops them. Changing or clearing the target waits until a report in
    // flight has been handled (processing events when called on the target's thread, except from
    // inside that very report), so the old target may be freed afterwards.
    void SetNotify(TDeviceNotifyTarget* target, int message);
    TDeviceNotifyTarget* NotifyTarget() const { return m_notifyTarget.load(); }
    int NotifyMessage() const { return m_notifyMessage.load(); }

    int State() const { return m_session.state.load(); }
    int Phase() const { return m_session.phase.load(); }
    void SetPhaseNotifySet(std::uint8_t phases) { m_session.phaseNotifySet = phases; }
    static constexpr std::uint8_t PhaseBit(int phase) { return std::uint8_t(1u << phase); }

    void SetPassPeriod(std::uint16_t ms) { m_passPeriod = ms; }
    void SetProtocolPeriod(std::uint16_t ms) { m_protocolPeriod = ms; }
    void SetRequestPause(std::uint16_t ms) { m_requestPause = ms; }
    std::uint16_t PassPeriod() const { return m_passPeriod; }
    std::uint16_t ProtocolPeriod() const { return m_protocolPeriod; }
    std::uint16_t RequestPause() const { return m_requestPause; }

    // Asks the worker for `state`; when `wait` is non-zero, waits until the session state equals it
    // (or the thread has ended), processing events when called on the notify target's thread so the
    // reports on the way can run.
    void RequestState(std::uint8_t state, std::uint8_t wait = 0);
    std::uint8_t RequestedState() const { return m_requestedState.load(); }
    // Refused while a request is pending or while the phase is neither "Пауза" nor "Ошибка".
    bool PostRequest(std::uint8_t kind);
    // Wakes a worker resting between steps (posting a request and asking for a state wake it too):
    // an owner that has new work for its next phase-0 report calls this so it is asked at once.
    void Wake();
    // The owner has nothing to send for a while (a resting poll round): the rest after the next
    // empty (cancelled) exchange lasts up to `ms` instead of the protocol period. A post, a wake, a
    // requested state or Terminate() still end it at once. Given with the cancel, used once.
    void SetIdleRest(std::uint32_t ms) { m_idleRest = ms; }

    // The link's protocol (the owner keeps it alive while the link runs).
    void SetProtocol(TProtocol* protocol) { m_session.protocol = protocol; }
    TProtocol* Protocol() const { return m_session.protocol.load(); }

    TDeviceSession& Session() { return m_session; }
    const TDeviceSession& Session() const { return m_session; }
    TBuffers& Buffers() { return *m_buffers; }
    TDeviceTimeOuts& TimeOuts() { return m_timeOuts; }
    void SetTimeOuts(const TDeviceTimeOuts& t) { m_timeOuts = t; }
    // The connection point; set it before asking for state 3.
    TDeviceSocketParam& Point() { return *m_point; }
    const TDeviceSocketParam& Point() const { return *m_point; }

protected:
    void Execute() override;

    // ---- The link operations, on the worker thread ----
    virtual bool CheckParams();
    virtual bool SearchHardware();
    virtual bool OpenLink();
    virtual bool CloseLink();
    virtual bool ExchangeFrame();
    virtual void ClearReceive();
    virtual void ClearTransmit();

    // A channel calls this when its device has gone during an exchange: after the failed exchange
    // the link closes the channel and ends in "ECommon".
    void SetChannelLost() { m_channelLost = true; }
    // Wakes a resting worker to look at a changed request, requested state or termination.
    void Notify();
    // Rests up to `ms` on the wake event; ends early when woken (Wake, PostRequest, RequestState,
    // Terminate), when the state or phase changes or a state is requested. Under 2 ms returns at once.
    void Wait(std::uint32_t ms);
    // Wakes the worker; channels that override it call this base too.
    void OnTerminate() override;
    // Sends the report and waits for the owner's handler; rethrows what the handler threw.
    void Report();

private:
    // One step each; they answer how long the worker may rest before the next (0: go on at once).
    std::uint32_t Pass();
    std::uint32_t ProtocolStep();

    std::unique_ptr<TDeviceSocketParam> m_point;
    TDeviceSession m_session;
    std::unique_ptr<TBuffers> m_buffers;
    TDeviceTimeOuts m_timeOuts;
    std::atomic<std::uint16_t> m_passPeriod{10};
    std::atomic<std::uint16_t> m_protocolPeriod{10};
    std::atomic<std::uint16_t> m_requestPause{0};
    std::atomic<std::uint32_t> m_idleRest{0};
    std::atomic<std::uint8_t> m_requestedState{0};
    std::atomic<TDeviceNotifyTarget*> m_notifyTarget{nullptr};
    std::atomic<int> m_notifyMessage{0};
    std::atomic<bool> m_reporting{false};       // a report is in flight
    std::atomic<bool> m_inHandler{false};       // the owner's handler is running
    bool m_channelLost = false;                 // worker only
    std::mutex m_wakeLock;
    std::condition_variable m_wakeEvent;
    std::atomic<std::uint32_t> m_wakeCount{0};  // Wake() calls so far
    std::uint32_t m_wakeSeen = 0;               // worker only: the count when the owner was last asked
};
