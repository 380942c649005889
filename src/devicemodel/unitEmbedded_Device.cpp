#include "unitEmbedded_Device.h"

#include "unitData_Expand.h"
#include "unitService_Thread.h"
#include "unitStorage_MeasureChunk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <vector>
#include <stdexcept>

namespace {
TEDevice::AskNumber& AskHook()
{
    static TEDevice::AskNumber ask;
    return ask;
}
// A link's worker ends within this; otherwise its protocol is left alive for it (see DetachLink).
constexpr int kDetachWaitMs = 5000;
// How often a WaitUntil re-checks a condition nobody wakes it for (a worker's end, a timer).
constexpr int kRecheckMs = 10;

struct Waiter {
    const std::function<bool()>* done;
    QEventLoop* loop;
};
// The WaitUntil calls running on this thread, innermost last.
thread_local std::vector<Waiter> t_waiters;
}  // namespace

TEDeviceWindow::TEDeviceWindow(TEDevice* device) : TDeviceNotifyTarget(device), m_device(device) {}

int TEDeviceWindow::HandleDeviceMessage(int message, TDevice* link, qintptr)
{
    const int result = m_device->HandleReport(message, link);
    WakeWaiters();
    return result;
}

TEDevice::TEDevice(const TEGUID& masterGuid, QObject* parent) : QObject(parent)
{
    m_window = new TEDeviceWindow(this);
    m_identity = std::make_unique<TEDeviceIdentify>(masterGuid);
}

TEDevice::~TEDevice()
{
    DetachLink();  // the widgets in m_vidgets belong to their windows, which free them
}

void TEDevice::SetIdentity(std::unique_ptr<TEDeviceIdentify> identity)
{
    if (identity) m_identity = std::move(identity);
}

void TEDevice::CreateIdentify() {}

int TEDevice::HandleReport(int, TDevice*) { return 0; }

TDeviceTimeOuts TEDevice::GetTimeOuts() const { return TDeviceTimeOuts(); }

int TEDevice::LocateDevices(TEDeviceLocateList&) { return -1; }

void TEDevice::MeasureDownload()
{
    throw std::logic_error(std::string("TEDevice.MeasureDownload not override") + ClassName());
}

int TEDevice::UpdateFirmware(const QString&) { return -1; }

void TEDevice::UpdateVidgets()
{
    const std::vector<TEVidget*> copy = m_vidgets;
    for (TEVidget* w : copy) w->UpdateVidget();
}

int TEDevice::CanEditInfo(const TDataInfoItem* item) const
{
    if (!item) return -1;
    const int id = item->id;
    if (id == 105 || id == 300 || (id >= 304 && id <= 306) || (id >= 500 && id <= 503)) return 0;
    return -1;
}

int TEDevice::EditInfo(const TDataInfoItem*) { return -1; }

void TEDevice::AttachLink(TDevice* link)
{
    if (!link) return;
    if (m_link) DetachLink();
    m_link = link;
    link->SetProtocol(m_protocol.get());
    m_linkKey = GetThreadManager().RegisterThread(link, true);
    link->SetNotify(m_window, kReportMessage);
}

void TEDevice::DetachLink()
{
    if (!status.Any(kLinkAttached) || !m_link) {
        status.Clear(kLinkAttached);
        return;
    }
    // Held busy for the whole detach: its wait processes events, and a removal queued meanwhile
    // must not free this device under it (the release is carried out when the detach has ended).
    ++m_busy;
    status.Clear(kLinkAttached | kConnected | kSearching | kConnecting);
    if (m_scriptRunning) FinishScript(-1, -1);
    TDevice* link = m_link;
    m_link = nullptr;
    link->SetNotify(nullptr, 0);
    // The worker may still be inside an exchange that uses the protocol: wait until its body has
    // ended (its read is aborted by Terminate). From inside one of its own reports that cannot
    // happen, and after the bound it is not worth waiting: the protocol is then left to the worker.
    // The link object itself may be gone once its body has ended: only the shared signal is read.
    // Releasing the last registration terminates the worker (aborting its read); it frees itself.
    std::shared_ptr<std::atomic<bool>> signal = std::move(m_linkEnded);
    GetThreadManager().ReleaseThread(m_linkKey);
    m_linkKey = 0;
    const bool ended = signal && !m_inReport && WaitUntil([&signal] { return signal->load(); }, kDetachWaitMs);
    if (!ended && m_protocol) {
        std::unique_ptr<TProtocolModBus> fresh = NewProtocol();
        if (fresh) {
            (void)m_protocol.release();  // deliberately kept alive for the worker that may still use it
            m_protocol = std::move(fresh);
        }
    }
    QCoreApplication::processEvents();
    LeaveBusy();
}

void TEDevice::SetZeroAddress(bool on)
{
    if (m_protocol) m_protocol->zeroAddress = on;
}

void TEDevice::AddVidget(TEVidget* w)
{
    if (w && std::find(m_vidgets.begin(), m_vidgets.end(), w) == m_vidgets.end()) m_vidgets.push_back(w);
}

void TEDevice::RemoveVidget(TEVidget* w)
{
    m_vidgets.erase(std::remove(m_vidgets.begin(), m_vidgets.end(), w), m_vidgets.end());
}

void TEDevice::Release()
{
    status.Set(kFreeing);
    if (m_scriptRunning) FinishScript(-1, -1);
    if (m_busy > 0 || m_inReport) {
        m_deletePending = true;
        return;
    }
    deleteLater();
}

void TEDevice::LeaveBusy()
{
    if (--m_busy == 0 && m_deletePending && !m_inReport) {
        m_deletePending = false;
        deleteLater();
    }
}

void TEDevice::SetAskNumber(AskNumber ask) { AskHook() = std::move(ask); }

bool TEDevice::Ask(const QString& caption, const QString& prompt, std::uint32_t& value)
{
    return AskHook() ? AskHook()(caption, prompt, value) : false;
}

void TEDevice::FinishScript(int st, int result)
{
    if (!m_protocol) return;
    m_protocol->phase.Set(0);
    m_protocol->execute.status = st;
    m_protocol->execute.result = result;
    m_protocol->execute.done = 1;
    // A script that ends before its start step was taken must not start later.
    if (m_scriptRunning) m_protocol->execute.start = 0;
    m_scriptRunning = false;
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    if (done()) return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer recheck;
    recheck.setInterval(std::min(kRecheckMs, std::max(ms, 1)));
    QObject::connect(&recheck, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= ms) loop.quit();
    });
    recheck.start();
    t_waiters.push_back({&done, &loop});
    loop.exec();
    t_waiters.pop_back();
    return done();
}

void WakeWaiters()
{
    if (t_waiters.empty()) return;
    const Waiter w = t_waiters.back();
    if ((*w.done)()) w.loop->quit();
}

int TEDevice::ConnectLink()
{
    if (!m_link || Freeing()) return -1;
    BusyScope busy(this);
    status.Clear(kSearching | kConnecting | kConnected | kLinkFailed);
    m_link->RequestState(dsInitialize);
    // The link walks 3 -> 8 or ends in an error state; both are reported. The bound only guards
    // against a worker that has gone.
    const bool settled = WaitUntil([this] { return !m_link || Freeing() || status.Any(kConnected | kLinkFailed); }, 60000);
    if (!settled || !m_link || Freeing()) return -1;
    return status.Any(kConnected) ? 0 : -1;
}

int TEDevice::RunScript(int step)
{
    // A script never starts from inside a report: the worker waits for that report to end.
    if (!m_link || !m_protocol || Freeing() || m_scriptRunning || m_inReport) return -1;
    if (!status.Any(kConnected)) return -1;
    // Reports of state 7 come just before state 8; wait that short moment.
    WaitUntil([this] { return !m_link || m_link->State() != dsConnected; }, 2000);
    if (!m_link || m_link->State() != dsProtocol) return -1;
    BusyScope busy(this);
    m_scriptRunning = true;
    m_protocol->execute.Start(step);
    // The link may be resting after an empty exchange: have it ask for the start step now.
    m_link->Wake();
    // Reports run the script on this thread; the one that ends it (or a detach) ends the wait.
    WaitUntil([this] { return !m_scriptRunning || m_protocol->execute.done == 1 || !m_link; },
              std::numeric_limits<int>::max());
    if (m_scriptRunning && m_protocol->execute.done != 1 && !m_link) FinishScript(-1, -1);
    m_scriptRunning = false;
    return m_protocol->execute.result;
}
