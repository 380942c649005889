#include "unitDevice_Manager.h"

#include "UsbBackend.h"
#include "unitCore_Operation.h"
#include "unitCore_Service.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitDevice_Helper_COM.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager_Locate.h"
#include "unitDevice_Manager_Ports.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Master.h"
#include "unitProc_DBCC.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>

namespace {
constexpr std::uint32_t kLogCode = 0x80017650;

// Takes UTF-8 text and returns it untranslated when there is no locale service, so messages still
// appear without one.
QString Tr(const char* text)
{
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

void Log(const QString& text, int indent = 0)
{
    if (auto log = GetSystemLog()) log->Write(kLogCode, text, indent);
}

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
}  // namespace

namespace devicechoice {
// For callers that cannot ask anybody: an empty list and a list of two or more both give -1, so
// nothing is picked by guesswork.
int OnlyOne(const TEDeviceLocateList& list) { return list.Count() == 1 ? 0 : -1; }
IConnectDevices::ChooseCallback Index(int index)
{
    // The range is checked when the callback runs, since the list is not known before: Index(2) on
    // a list of two entries gives -1.
    return [index](const TEDeviceLocateList& list) { return index >= 0 && index < list.Count() ? index : -1; };
}
// Returns a valid index, -1 for an empty list, or -2 when nobody could be asked or the answer was
// out of range. With three entries of which only entry 1 has the wanted model, the result is 1
// without asking; if entries 0 and 2 both have it, or none does, the callback decides.
int Decide(const TEDeviceLocateList& list, const IConnectDevices::ChooseCallback& ask)
{
    if (list.Count() == 0) return -1;
    if (!list.wantedModel.isNull()) {
        int match = -1, matches = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const TEDeviceLocate* entry = list.Item(i);
            if (entry && entry->identity && entry->identity->model.guid == list.wantedModel) {
                match = i;
                ++matches;
            }
        }
        // Two of the same model are never told apart silently.
        if (matches == 1) return match;
    }
    if (!ask) return -2;
    const int index = ask(list);
    return index >= 0 && index < list.Count() ? index : -2;
}
}  // namespace devicechoice

TConnectDevices::TConnectDevices() = default;

TConnectDevices::~TConnectDevices() { Shutdown(); }

// ---- Subscriptions and events -------------------------------------------------------------------

void TConnectDevices::Subscribe(QObject* window, int message, const QString& name, Handler handler)
{
    QMutexLocker lock(&m_subscriptionsLock);
    // The window goes in twice: Broadcast skips the entry when the first copy is null, while the
    // key serves for comparing only. Names are cut to 128 characters.
    m_subscriptions.push_back({window, window, message, name.left(128), std::move(handler)});
}

// Removes the first match only, so a window that holds two entries for the same message keeps the
// other one and still gets the event.
void TConnectDevices::Unsubscribe(const QObject* window, int message)
{
    QMutexLocker lock(&m_subscriptionsLock);
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it) {
        if (it->key == window && it->message == message) {
            m_subscriptions.erase(it);
            return;
        }
    }
}

void TConnectDevices::Broadcast(int code, const TOnChangeMessage& record, const QObject* except)
{
    // Over a copy: a handler may subscribe or unsubscribe.
    std::vector<TSubscription> copy;
    {
        // The lock covers just the copying, so handlers run without it and may call back into the
        // manager. The price is that a handler unsubscribed during this broadcast can still be
        // called from the copy.
        QMutexLocker lock(&m_subscriptionsLock);
        copy = m_subscriptions;
    }
    // A window subscribed twice with the same message (under its own name and as the manager's own
    // subscription) gets the event once: a second 1328 would free a device twice.
    std::vector<std::pair<const QObject*, int>> delivered;
    for (const TSubscription& s : copy) {
        if (!s.window || s.key == except || !s.handler) continue;
        // The pair includes the message, so a window subscribed under two different messages is
        // called once for each of them.
        const std::pair<const QObject*, int> target(s.key, s.message);
        if (std::find(delivered.begin(), delivered.end(), target) != delivered.end()) continue;
        delivered.push_back(target);
        s.handler(s.message, code, record);
    }
}

void TConnectDevices::SetMainWindow(QObject* window, Handler handler)
{
    QMutexLocker lock(&m_subscriptionsLock);
    const QString own = OwnSubscriptionName();
    // The old entry goes first, so a repeated call replaces the main window and a null window just
    // removes it. Entries are matched by name, which means an ordinary subscription under the same
    // name would be dropped too.
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const TSubscription& s) { return s.name == own; }),
                          m_subscriptions.end());
    if (window) m_subscriptions.push_back({window, window, devevent::kMessage, own, std::move(handler)});
}

std::vector<IConnectDevices::TSubscription> TConnectDevices::Subscriptions() const
{
    QMutexLocker lock(&m_subscriptionsLock);
    return m_subscriptions;
}

// Differs from ReportChange only in the kind of the record. The window passed as except is left
// out, so a sender can avoid hearing its own report.
void TConnectDevices::ReportError(const QObject* except, TEDevice* device, int code)
{
    TOnChangeMessage r;
    r.kind = TOnChangeMessage::kExchangeError;
    r.device = device;
    Broadcast(code, r, except);
}

void TConnectDevices::ReportChange(const QObject* except, TEDevice* device, int code)
{
    TOnChangeMessage r;
    r.kind = TOnChangeMessage::kDevice;
    r.device = device;
    Broadcast(code, r, except);
}

// ---- Connected devices --------------------------------------------------------------------------

int TConnectDevices::DeviceCount() const
{
    QMutexLocker lock(&m_devicesLock);
    return int(m_devices.size());
}

// Gives null for an index out of range and also for an entry whose device has been destroyed. The
// count and the item are read under separate locks, so a loop over DeviceCount() must accept null.
TEDevice* TConnectDevices::DeviceItem(int index) const
{
    QMutexLocker lock(&m_devicesLock);
    return index >= 0 && index < int(m_devices.size()) ? m_devices[size_t(index)].data() : nullptr;
}

// Subscribers hear of a removal twice: kLeaving while the device is still in the list, and
// kRemoved once it is out. The device itself is not freed here. For a device that is not in the
// list there is no event at all.
void TConnectDevices::RemoveFromList(TEDevice* device, std::uint8_t kind)
{
    if (!device) return;
    QPointer<TEDevice> guard(device);
    if (device->status.Any(TEDevice::kInList)) device->status.Clear(TEDevice::kInList);
    bool present = false;
    {
        QMutexLocker lock(&m_devicesLock);
        present = std::any_of(m_devices.begin(), m_devices.end(), [device](const QPointer<TEDevice>& d) { return d == device; });
    }
    if (!present) return;
    TOnChangeMessage r;
    r.kind = kind;
    r.device = device;
    Broadcast(devevent::kLeaving, r);
    {
        QMutexLocker lock(&m_devicesLock);
        // Searched again, not remembered from the first look, because the handlers of kLeaving ran
        // without the lock and may have changed the list.
        auto it = std::find_if(m_devices.begin(), m_devices.end(), [device](const QPointer<TEDevice>& d) { return d == device; });
        if (it != m_devices.end()) m_devices.erase(it);
        // Entries whose device has gone are dropped on the way.
        m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(), [](const QPointer<TEDevice>& d) { return d.isNull(); }),
                        m_devices.end());
    }
    Broadcast(devevent::kRemoved, r);
}

// Clears the caller's pointer first, whatever happens next. The kFreeing flag is set before the
// broadcasts in RemoveFromList, so a handler that asks to free the same device again returns at
// the check above it instead of releasing it a second time.
void TConnectDevices::FreeDevice(QPointer<TEDevice>& device)
{
    TEDevice* d = device.data();
    device.clear();
    if (!d || d->status.Any(TEDevice::kFreeing)) return;
    d->status.Set(TEDevice::kFreeing);
    RemoveFromList(d, TOnChangeMessage::kDevice);
    d->Release();
}

// Takes the device off the list with the usual two events but does not release it; whoever still
// refers to it remains responsible for that.
void TConnectDevices::ForgetDevice(TEDevice* device) { RemoveFromList(device, TOnChangeMessage::kInterface); }

// ---- Holding and deferred release ---------------------------------------------------------------

TDeviceHold::TDeviceHold(TEDevice* device, const QObject* holder) : m_device(device), m_holder(holder)
{
    // Without a manager the hold simply has no effect.
    if (auto manager = PeekConnectDevices(); manager && device) manager->HoldDevice(device, holder);
}

TDeviceHold::~TDeviceHold() { Reset(); }

void TDeviceHold::Reset()
{
    if (m_device && m_holder)
        if (auto manager = PeekConnectDevices()) manager->LetGoDevice(m_device, m_holder);
    // Both fields are emptied so that a second Reset, or the destructor after an explicit Reset,
    // does not let go of somebody else's entry.
    m_device.clear();
    m_holder = nullptr;
}

void TConnectDevices::HoldDevice(TEDevice* device, const QObject* holder)
{
    if (!device || !holder) return;
    // Every call adds an entry, so a holder that holds twice must let go twice. The raw key finds
    // the entry in LetGoDevice, while the tracked holder turns null when the object dies and the
    // entry then stops counting.
    m_holds.push_back({device, const_cast<QObject*>(holder), holder});
}

void TConnectDevices::LetGoDevice(TEDevice* device, const QObject* holder)
{
    auto it = std::find_if(m_holds.begin(), m_holds.end(), [&](const THold& h) { return h.device == device && h.key == holder; });
    if (it != m_holds.end()) m_holds.erase(it);
    // This may have been the last hold on a waiting device, so the queue is looked at soon. It
    // goes through the event loop because the caller may be a destructor or a handler of that
    // device.
    if (!m_pendingRelease.empty()) QTimer::singleShot(0, this, &TConnectDevices::ReleasePending);
}

int TConnectDevices::HolderCount(const TEDevice* device) const
{
    // Counts entries and not distinct holders: one window holding a device twice gives 2. Entries
    // whose holder has died are left out even before ReleasePending sweeps them.
    return int(std::count_if(m_holds.begin(), m_holds.end(), [&](const THold& h) { return h.device == device && h.holder; }));
}

int TConnectDevices::PendingReleases() const
{
    return int(std::count_if(m_pendingRelease.begin(), m_pendingRelease.end(), [](const QPointer<TEDevice>& d) { return !d.isNull(); }));
}

// Only queues the device, once however often it is asked for; the caller must not expect it to be
// gone on return.
void TConnectDevices::ReleaseDevice(TEDevice* device)
{
    if (!device || device->Freeing()) return;
    if (std::find(m_pendingRelease.begin(), m_pendingRelease.end(), device) == m_pendingRelease.end())
        m_pendingRelease.push_back(device);
    // Nothing here is told when a script of the device ends, so besides the immediate attempt a
    // 100 ms tick tries again until the queue is empty.
    if (!m_releaseTimer) {
        m_releaseTimer = new QTimer(this);
        m_releaseTimer->setInterval(100);
        connect(m_releaseTimer, &QTimer::timeout, this, &TConnectDevices::ReleasePending);
    }
    // Not from inside the event handler that asked: the asker may be a report of the device itself.
    QTimer::singleShot(0, this, &TConnectDevices::ReleasePending);
    m_releaseTimer->start();
}

void TConnectDevices::ReleasePending()
{
    // Disconnecting waits on the device and processes events: a timer tick then must not re-enter.
    if (m_releasing) return;
    m_releasing = true;
    // Holders that have gone let go by themselves.
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(), [](const THold& h) { return h.holder.isNull() || h.device.isNull(); }),
                  m_holds.end());
    // The loop works on a separate vector because ReleaseDevice can add to m_pendingRelease while
    // a disconnect processes events, which would invalidate the iteration. With A busy and B idle,
    // B is freed now, A goes back into the queue, and the timer tries A again 100 ms later.
    std::vector<QPointer<TEDevice>> pending;
    pending.swap(m_pendingRelease);
    for (QPointer<TEDevice>& d : pending) {
        // A device that was destroyed or is already being freed drops out of the queue here.
        if (!d || d->Freeing()) continue;
        if (d->BusyCount() > 0 || HolderCount(d) > 0) {
            m_pendingRelease.push_back(d);  // a script of it runs, or a window still holds it
            continue;
        }
        Log(QStringLiteral("Release ") + Quoted(d->Identity().model.name), 2);
        DisconnectDevice(d);
        // The disconnect processes events, so the device may have gone meanwhile and the pointer
        // is tested again.
        if (d) FreeDevice(d);
    }
    m_releasing = false;
    // Requests made while disconnecting wait for the next round.
    if (m_pendingRelease.empty() && m_releaseTimer) m_releaseTimer->stop();
}

// The link is detached even when Disconnect reports a failure, and that result is still returned.
// The device stays in the list; taking it off is up to FreeDevice or ForgetDevice.
int TConnectDevices::DisconnectDevice(TEDevice* device)
{
    if (!device) return -1;
    QPointer<TEDevice> guard(device);
    const int result = device->Disconnect();
    if (guard) guard->DetachLink();
    return result;
}

// Expects a device that already has its link, as CreateDevice leaves it. On failure the device is
// neither released nor taken off the list, so the caller has to do that.
int TConnectDevices::StartDevice(TEDevice* device)
{
    if (!device) return -1;
    QPointer<TEDevice> guard(device);
    Step(Tr("Запуск прибора в работу"));
    // The order matters: Connect runs first, and only then does the guard tell whether the device
    // survived it. A device that vanished during the exchange counts as one that did not answer.
    if (device->Connect() != 0 || !guard) {
        Result(-1);
        StepResult(Tr("Прибор не ответил"));
        return -1;
    }
    Result(0);
    guard->StartPolling();
    return 0;
}

// ---- Connection sequence ------------------------------------------------------------------------

void TConnectDevices::Step(const QString& text)
{
    // The three callbacks are optional, so the sequence also runs with nobody watching. A step is
    // announced with Step and closed with Result, 0 for success and negative for failure;
    // StepResult adds a text where there is one.
    if (m_onStep) m_onStep(text);
}
void TConnectDevices::StepResult(const QString& text)
{
    if (m_onStepResult) m_onStepResult(text);
}
void TConnectDevices::Result(int code)
{
    if (m_onResult) m_onResult(code);
}

int TConnectDevices::Choose(TEDeviceLocateList& list)
{
    const int index = devicechoice::Decide(list, m_onChoose);
    // Folds the -1 and -2 of Decide into a single -1, because the callers here treat an empty list
    // and a missing choice alike.
    return index >= 0 ? index : -1;
}

TEDevice* TConnectDevices::FinishChoice(TEDeviceLocateList& list)
{
    const int index = Choose(list);
    if (index < 0) {
        Result(-1);
        StepResult(Tr("Отказ пользователя"));
        return nullptr;
    }
    TEDeviceLocate* entry = list.Item(index);
    // A gauge is connected once: the one already connected is not opened again.
    if (entry->point && entry->identity &&
        FindConnectedGauge(*this, entry->point->path, entry->identity->factory.typeCode, entry->identity->factory.serial)) {
        Result(-1);
        StepResult(Tr(devicechoice::kAlreadyConnected));
        return nullptr;
    }
    Result(0);
    TEDevice* device = CreateDevice(*entry->identity);
    if (device && device->Link() && entry->point) {
        TDevice* link = device->Link();
        const std::uint32_t expected = link->Point().expectedTypeCode;
        link->Point().CopyFrom(*entry->point);
        if (expected != 0) link->Point().expectedTypeCode = expected;
    }
    return device;
}

// Runs the steps from cheap to costly, so the hardware is asked only after the connection kind and
// the master have been checked. Each failing step reports its code and ends the sequence with
// null.
TEDevice* TConnectDevices::ConnectType(const TEDeviceIdentify& type)
{
    Step(Tr("Канал подключения"));
    StepResult(ConnectionKindText(type.connectionKind));
    // No kind at all is told apart by -2, while a kind beyond ckUSB, which this sequence does not
    // handle, gives -1.
    if (type.connectionKind == ckNone) {
        Result(-2);
        return nullptr;
    }
    if (type.connectionKind > ckUSB) {
        Result(-1);
        return nullptr;
    }
    Result(0);
    Step(Tr("Проверка мастер-прибора"));
    TEMaster* master = GetApplicationMasters()->FindMaster(type.master.guid);
    if (!master) {
        Result(-1);
        return nullptr;
    }
    Result(0);
    Step(Tr("Запрос подключенных приборов"));
    TEDeviceLocateList list;
    master->LocateOnKind(type, list);
    if (list.Count() == 0) {
        Result(-1);
        StepResult(Tr("Приборов не найдено"));
        return nullptr;
    }
    Result(0);
    Step(Tr("Обработка списка и выбор прибора"));
    list.choice = true;
    // Lets Decide take the device without asking when exactly one of those found is of the
    // requested model.
    list.wantedModel = type.model.guid;
    return FinishChoice(list);
}

namespace {
constexpr int kSearchStopped = -100;  // the step code of a search the operator stopped
}  // namespace

int TConnectDevices::LocatePoints(TDeviceSocketParamList& points, TEDeviceLocateList& list)
{
    auto masters = GetApplicationMasters();
    m_searchStopped = false;
    // The probes see the caller's context through one that remembers a stop for this loop.
    TOperationContext probes;
    if (m_searchContext) {
        probes = *m_searchContext;
        probes.stopRequested = [this, outer = m_searchContext] {
            if (outer->TakeAbort()) m_searchStopped = true;
            return m_searchStopped;
        };
        probes.progress = m_searchContext->progress;
    }
    for (int i = 0; i < points.Count() && !m_searchStopped; ++i) {
        const TDeviceSocketParam* point = points.Item(i);
        if (!point) continue;
        const bool take = m_onPointFilter ? m_onPointFilter(*point) : point->selected;
        if (!take) continue;
        Step(point->path);
        for (int m = 0; m < masters->MasterCount(); ++m) {
            TEMaster* master = masters->MasterItem(m);
            if (!master) continue;
            TDeviceSocketParamList found;
            found.interfaceGuid = master->guid;
            found.linkClass = point->linkClass;
            found.connectionKind = point->connectionKind;
            if (point->connectionKind >= ckManchester5 && point->connectionKind <= ckUSB)
                GetConnectionHelperUSB().Enumerate(found);
            if (found.Count() > 0) {
                TEDeviceIdentify type(master->guid);
                type.linkClass = point->linkClass;
                type.connectionKind = point->connectionKind;
                master->locateContext = m_searchContext ? &probes : nullptr;
                master->LocateOnPoints(type, found, list);
                master->locateContext = nullptr;
            }
            if (m_searchStopped) {
                Result(kSearchStopped);
                StepResult(Tr("Операция прервана"));
                break;
            }
            Result(list.Count() == 0 ? -1 : 0);
            StepResult(list.Count() == 0 ? Tr("Приборов не найдено") : QStringLiteral("OK"));
        }
    }
    GetApplicationDevices()->ResolveLocateList(list);
    return list.Count();
}

TEDevice* TConnectDevices::SearchPoints(TDeviceSocketParamList& points)
{
    TEDeviceLocateList list;
    LocatePoints(points, list);
    if (m_searchStopped) return nullptr;  // stopped by the operator: nothing is chosen or opened
    Step(Tr("Обработка списка и выбор прибора"));
    list.choice = true;
    list.wantedModel = TEGUID();
    return FinishChoice(list);
}

// Returns a device that has its master, identity and link and is in the list, or null. No exchange
// is started here; that is left to StartDevice.
TEDevice* TConnectDevices::CreateDevice(const TEDeviceIdentify& type)
{
    Step(Tr("Проверка мастер-прибора"));
    TEMaster* master = GetApplicationMasters()->FindMaster(type.master.guid);
    if (!master) {
        Result(-1);
        return nullptr;
    }
    Result(0);
    Step(Tr("Создание прибора"));
    TEDevice* device = type.deviceConstructor ? type.deviceConstructor() : nullptr;
    if (!device) {
        Result(-1);
        return nullptr;
    }
    Result(0);
    // Master, identity and factory are filled in before CreateLinkFor, which receives nothing but
    // the device and has to find there what it needs.
    device->master = master;
    // The device takes the type's identity (with its hooks) and, for a located device, its answers.
    device->Identity().Assign(type);
    device->factory = type.factory;
    Step(Tr("Создание канала для работы"));
    if (master->CreateLinkFor(device) != 0) {
        Result(-1);
        // The device has not been listed or announced yet, so a plain Release is enough and
        // FreeDevice with its events is not needed.
        device->Release();
        return nullptr;
    }
    Result(0);
    Step(Tr("Подключение прибора к каналу"));
    Result(0);
    // The flag keeps a device from being entered twice; RemoveFromList clears it again.
    if (!device->status.Any(TEDevice::kInList)) {
        device->status.Set(TEDevice::kInList);
        QMutexLocker lock(&m_devicesLock);
        m_devices.push_back(device);
    }
    return device;
}

// ---- Arrival and removal ------------------------------------------------------------------------

void TConnectDevices::InterfaceArrived(const QString& path)
{
    const TDBCCDeviceInterface parsed = GetDBCC()->ParseDevicePath(path);
    if (!parsed.Valid) return;
    Log(QStringLiteral("Arrival ") + Quoted(path) + QStringLiteral(" -> ") + parsed.ClassName + QStringLiteral(", ") + parsed.Instance);
    // Interfaces of a known class are logged but not announced; for the rest, an event goes out
    // only when a registered master has this class GUID.
    if (parsed.KnownClass) return;
    if (TEMaster* master = GetApplicationMasters()->FindMaster(parsed.ClassGuid)) {
        TOnChangeMessage r;
        r.kind = TOnChangeMessage::kInterface;
        r.master = master;
        r.path = path;
        Broadcast(devevent::kArrival, r);
    }
}

void TConnectDevices::InterfaceRemoved(const QString& path)
{
    const TDBCCDeviceInterface parsed = GetDBCC()->ParseDevicePath(path);
    if (!parsed.Valid || parsed.KnownClass) return;
    Log(QStringLiteral("Remove ") + path + QStringLiteral(" -> ") + parsed.ClassName + QStringLiteral(", ") + parsed.Instance);
    bool unplugged = false;
    // Runs from the end because RemoveFromList shortens the list: after entry 2 of three has gone,
    // index 1 is still right. Handlers may remove more entries on the way, and DeviceItem then
    // gives null, which is skipped.
    for (int i = DeviceCount() - 1; i >= 0; --i) {
        TEDevice* d = DeviceItem(i);
        if (!d || !d->Link() || d->Link()->Point().path.compare(path, Qt::CaseInsensitive) != 0) continue;
        Log(QStringLiteral("Device ") + Quoted(d->Identity().model.name) + QStringLiteral(" unplugged"), 2);
        RemoveFromList(d, TOnChangeMessage::kInterface);
        unplugged = true;
    }
    // RemoveFromList has already sent kRemoved for the device, so the general event below is kept
    // for an interface on which no listed device was working.
    if (unplugged) return;
    if (TEMaster* master = GetApplicationMasters()->FindMaster(parsed.ClassGuid)) {
        TOnChangeMessage r;
        r.kind = TOnChangeMessage::kInterface;
        r.master = master;
        Broadcast(devevent::kRemoved, r);
    }
}

void TConnectDevices::PortArrived(const QString& name)
{
    // Upper case makes "com3" and "COM3" the same port for the number and the log.
    const QString upper = name.toUpper();
    TOnChangeMessage r;
    r.kind = TOnChangeMessage::kPort;
    r.number = TServiceHelperCOM::PortNumber(upper);
    Log(QStringLiteral("Arrival ") + Quoted(upper));
    Broadcast(devevent::kArrival, r);
}

void TConnectDevices::PortRemoved(const QString& name)
{
    const QString upper = name.toUpper();
    TOnChangeMessage r;
    r.kind = TOnChangeMessage::kPort;
    r.number = TServiceHelperCOM::PortNumber(upper);
    Log(QStringLiteral("Remove ") + Quoted(upper));
    // Unlike InterfaceRemoved, the port event is sent in every case and comes first; the devices
    // whose link used that port follow with their own events.
    Broadcast(devevent::kRemoved, r);
    for (int i = DeviceCount() - 1; i >= 0; --i) {
        TEDevice* d = DeviceItem(i);
        if (!d || !d->Link() || d->Link()->Point().path.compare(upper, Qt::CaseInsensitive) != 0) continue;
        Log(QStringLiteral("Device ") + Quoted(d->Identity().model.name) + QStringLiteral(" unplugged"), 2);
        RemoveFromList(d, TOnChangeMessage::kDevice);
    }
}

bool TConnectDevices::WatchBackend(const std::shared_ptr<UsbBackend>& backend)
{
    // The old connections go before new ones are made, so passing the same backend again does not
    // deliver each signal twice. A null backend just ends the watching and returns false.
    if (m_backend) disconnect(m_backend.get(), nullptr, this, nullptr);
    m_backend = backend;
    if (!backend) return false;
    connect(backend.get(), &UsbBackend::interfaceArrived, this, &TConnectDevices::InterfaceArrived);
    connect(backend.get(), &UsbBackend::interfaceRemoved, this, &TConnectDevices::InterfaceRemoved);
    // Started after both signals are connected, so that no early notification is missed. The
    // result tells whether the notifications could be started.
    return backend->startNotifications();
}

void TConnectDevices::WatchPorts(bool on, int intervalMs)
{
    if (!on) {
        if (m_ports) m_ports->Stop();
        return;
    }
    // The watcher is created and connected once and then reused, so switching off and on again
    // does not double the signals. Switching off before it was ever on does nothing.
    if (!m_ports) {
        m_ports = new TPortWatcher(this);
        connect(m_ports, &TPortWatcher::portArrived, this, &TConnectDevices::PortArrived);
        connect(m_ports, &TPortWatcher::portRemoved, this, &TConnectDevices::PortRemoved);
    }
    m_ports->Start(intervalMs);
}

// Waiting devices go first, then the sources of arrival events are silenced, then the listed
// devices are freed, and the subscriptions are cleared last so that windows still hear the
// removals. The destructor calls this as well, and after an explicit call it finds the queue and
// the lists emptied.
void TConnectDevices::Shutdown()
{
    if (m_releaseTimer) m_releaseTimer->stop();
    // The program ends: devices waiting for their release go now, held or not.
    std::vector<QPointer<TEDevice>> pending;
    pending.swap(m_pendingRelease);
    m_holds.clear();
    for (QPointer<TEDevice>& d : pending) {
        if (!d || d->Freeing()) continue;
        d->Disconnect();
        // Disconnect may have ended the device; FreeDevice accepts the null pointer that is left
        // then.
        if (d) d->DetachLink();
        FreeDevice(d);
    }
    if (m_ports) m_ports->Stop();
    if (m_backend) disconnect(m_backend.get(), nullptr, this, nullptr);
    // FreeDevice takes the entry out of the list, so this too runs from the end. An entry whose
    // device has already gone is skipped and disappears with the clearing below.
    for (int i = DeviceCount() - 1; i >= 0; --i) {
        QPointer<TEDevice> d = DeviceItem(i);
        if (!d) continue;
        d->Disconnect();
        if (d) d->DetachLink();
        FreeDevice(d);
    }
    {
        QMutexLocker lock(&m_devicesLock);
        m_devices.clear();
    }
    QMutexLocker lock(&m_subscriptionsLock);
    m_subscriptions.clear();
}

// ---- Service ------------------------------------------------------------------------------------

namespace {
// The static inside the function is built on the first call, so it does not depend on the order in
// which source files are initialised. The lambda tells the slot how to make the manager.
TServiceSlot<IConnectDevices>& Slot()
{
    static TServiceSlot<IConnectDevices> slot([] { return std::make_shared<TConnectDevices>(); });
    return slot;
}
}  // namespace

std::shared_ptr<IConnectDevices> GetConnectDevices() { return Slot().Get(); }
std::shared_ptr<IConnectDevices> PeekConnectDevices() { return Slot().Peek(); }
namespace services {
void ReleaseConnectDevices() { Slot().Release(); }
}  // namespace services
