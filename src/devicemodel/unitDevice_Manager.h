#pragma once
// TConnectDevices: the device manager. Owns the connected devices, runs the connection sequence
// (find the master, locate the devices, let the caller choose, create the device with its link),
// watches device-interface arrival and removal from the USB backend, and passes device events on to
// its subscribers.
#include "unitEmbedded_Device.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TEDeviceIdentify;
class TEDeviceLocateList;
struct TOperationContext;
class TDeviceSocketParam;
class TDeviceSocketParamList;
class TPortWatcher;
class UsbBackend;

// The event record handed to subscribers.
struct TOnChangeMessage {
    enum Kind : std::uint8_t { kExchangeError = 0, kInterface = 1, kPort = 2, kDevice = 3 };
    std::uint8_t kind = 0;
    const void* notification = nullptr;
    TEDevice* device = nullptr;      // kinds 0, 3, and removal of a connected device
    TEMaster* master = nullptr;      // kind 1
    std::int32_t number = 0;         // kind 2: the port number
    QString path;                    // kind 1 arrivals
};

namespace devevent {
constexpr int kMessage = 1324;        // the main window's subscription message
constexpr int kShowInfo = 1331;       // a device information dialog tells its owner it is open (or gone)
constexpr int kArrival = 1326;
constexpr int kLeaving = 1327;
constexpr int kRemoved = 1328;
constexpr int kExchange = 1329;
constexpr int kExchangeFailed = 1330;
}  // namespace devevent

class IConnectDevices {
public:
    // A subscriber receives (message, event code, record) synchronously on the window thread.
    using Handler = std::function<void(int message, int code, const TOnChangeMessage& record)>;
    struct TSubscription {
        QPointer<QObject> window;
        const QObject* key = nullptr;  // the window as subscribed (compared even after it has gone)
        int message = 0;
        QString name;                  // at most 128 characters
        Handler handler;
    };
    using StepCallback = std::function<void(const QString& text)>;
    using ResultCallback = std::function<void(int code)>;
    using PointFilter = std::function<bool(const TDeviceSocketParam& point)>;
    // The device choice: the index of the chosen entry, or -1 when the user refused.
    using ChooseCallback = std::function<int(const TEDeviceLocateList& list)>;

    virtual ~IConnectDevices() = default;

    virtual void Subscribe(QObject* window, int message, const QString& name, Handler handler) = 0;
    virtual void Unsubscribe(const QObject* window, int message) = 0;
    virtual void ReportError(const QObject* except, TEDevice* device, int code) = 0;
    virtual void ReportChange(const QObject* except, TEDevice* device, int code) = 0;
    virtual int DeviceCount() const = 0;
    virtual TEDevice* DeviceItem(int index) const = 0;
    virtual TEDevice* ConnectType(const TEDeviceIdentify& type) = 0;
    virtual TEDevice* SearchPoints(TDeviceSocketParamList& points) = 0;
    virtual int LocatePoints(TDeviceSocketParamList& points, TEDeviceLocateList& list) = 0;
    virtual void SetOnStep(StepCallback cb) = 0;
    virtual void SetOnStepResult(StepCallback cb) = 0;
    virtual void SetOnResult(ResultCallback cb) = 0;
    virtual void SetOnPointFilter(PointFilter cb) = 0;
    virtual void SetOnChoose(ChooseCallback cb) = 0;
    // The caller's progress and abort for the searches that follow (not owned; none: no abort). A
    // stop ends the search at the probe that runs: nothing more is probed and nothing is chosen.
    virtual void SetSearchContext(const TOperationContext* context) = 0;
    // Whether the last search was stopped that way.
    virtual bool SearchStopped() const = 0;
    virtual TEDevice* CreateDevice(const TEDeviceIdentify& type) = 0;
    virtual void FreeDevice(QPointer<TEDevice>& device) = 0;
    virtual int StartDevice(TEDevice* device) = 0;
    virtual int DisconnectDevice(TEDevice* device) = 0;
    virtual void ForgetDevice(TEDevice* device) = 0;

    // Holding. A window that works on a device holds it while it may wait on it; ReleaseDevice
    // disconnects and frees a device only once no script of it runs and every holder has let go (a
    // holder that is destroyed lets go by itself). The default frees at once.
    virtual void HoldDevice(TEDevice* device, const QObject* holder) { (void)device; (void)holder; }
    virtual void LetGoDevice(TEDevice* device, const QObject* holder) { (void)device; (void)holder; }
    virtual void ReleaseDevice(TEDevice* device)
    {
        QPointer<TEDevice> guard(device);
        if (!guard) return;
        DisconnectDevice(guard);
        FreeDevice(guard);
    }
};

// A window's hold on a device for its lifetime (or until Reset): the device manager does not free
// the device under it.
class TDeviceHold {
public:
    TDeviceHold() = default;
    TDeviceHold(TEDevice* device, const QObject* holder);
    ~TDeviceHold();
    TDeviceHold(const TDeviceHold&) = delete;
    TDeviceHold& operator=(const TDeviceHold&) = delete;
    void Reset();
    TEDevice* Device() const { return m_device.data(); }

private:
    QPointer<TEDevice> m_device;
    const QObject* m_holder = nullptr;
};

// Headless choice rules.
namespace devicechoice {
// The step result of a connection that chose a gauge connected already: it is not opened again.
constexpr const char* kAlreadyConnected = "Прибор уже подключен";
// The only entry, else refuse.
int OnlyOne(const TEDeviceLocateList& list);
// Always the entry at `index` (refuse when there is none).
IConnectDevices::ChooseCallback Index(int index);
// The choice after a search: -1 for an empty list; the matching entry without asking only when
// exactly one entry is of the wanted (non-null) model; otherwise `ask` decides (none asked, or an
// answer out of range: -2, refused).
int Decide(const TEDeviceLocateList& list, const IConnectDevices::ChooseCallback& ask);
}  // namespace devicechoice

class TConnectDevices : public QObject, public IConnectDevices {
    Q_OBJECT
public:
    TConnectDevices();
    ~TConnectDevices() override;

    void Subscribe(QObject* window, int message, const QString& name, Handler handler) override;
    void Unsubscribe(const QObject* window, int message) override;
    void ReportError(const QObject* except, TEDevice* device, int code) override;
    void ReportChange(const QObject* except, TEDevice* device, int code) override;
    int DeviceCount() const override;
    TEDevice* DeviceItem(int index) const override;
    TEDevice* ConnectType(const TEDeviceIdentify& type) override;
    TEDevice* SearchPoints(TDeviceSocketParamList& points) override;
    int LocatePoints(TDeviceSocketParamList& points, TEDeviceLocateList& list) override;
    void SetOnStep(StepCallback cb) override { m_onStep = std::move(cb); }
    void SetOnStepResult(StepCallback cb) override { m_onStepResult = std::move(cb); }
    void SetOnResult(ResultCallback cb) override { m_onResult = std::move(cb); }
    void SetOnPointFilter(PointFilter cb) override { m_onPointFilter = std::move(cb); }
    void SetOnChoose(ChooseCallback cb) override { m_onChoose = std::move(cb); }
    void SetSearchContext(const TOperationContext* context) override { m_searchContext = context; }
    bool SearchStopped() const override { return m_searchStopped; }
    TEDevice* CreateDevice(const TEDeviceIdentify& type) override;
    void FreeDevice(QPointer<TEDevice>& device) override;
    int StartDevice(TEDevice* device) override;
    int DisconnectDevice(TEDevice* device) override;
    void ForgetDevice(TEDevice* device) override;
    void HoldDevice(TEDevice* device, const QObject* holder) override;
    void LetGoDevice(TEDevice* device, const QObject* holder) override;
    void ReleaseDevice(TEDevice* device) override;
    // Devices asked to be released and still waiting for their script or holders.
    int PendingReleases() const;
    int HolderCount(const TEDevice* device) const;

    // Arrival and removal (the backend's notifications come here; tests and tools may call them).
    void InterfaceArrived(const QString& path);
    void InterfaceRemoved(const QString& path);
    void PortArrived(const QString& name);
    void PortRemoved(const QString& name);
    // Starts watching the USB backend in use now (its arrival and removal signals).
    bool WatchBackend(const std::shared_ptr<UsbBackend>& backend);
    // Starts (or stops) watching the serial ports for arrival and removal.
    void WatchPorts(bool on, int intervalMs = 1000);
    TPortWatcher* PortWatcher() const { return m_ports; }
    // The manager's own subscription: the main window with message 1324 under the name
    // "TConDevices" (a second call replaces it; a null window drops it). A window that is also
    // subscribed itself with the same message still receives each event once.
    void SetMainWindow(QObject* window, Handler handler);
    static QString OwnSubscriptionName() { return QStringLiteral("TConDevices"); }
    // The subscriptions now held (diagnostics and tests).
    std::vector<TSubscription> Subscriptions() const;
    // Every connected device, from the last, disconnected and freed; subscriptions dropped.
    void Shutdown();

    // The choice rule: automatic when exactly one entry has the wanted (non-null) model, else the
    // choice callback; -1 when refused.
    int Choose(TEDeviceLocateList& list);

private:
    void Broadcast(int code, const TOnChangeMessage& record, const QObject* except = nullptr);
    void RemoveFromList(TEDevice* device, std::uint8_t kind);
    TEDevice* FinishChoice(TEDeviceLocateList& list);
    void Step(const QString& text);
    void StepResult(const QString& text);
    void Result(int code);
    void ReleasePending();

    struct THold {
        QPointer<TEDevice> device;
        QPointer<QObject> holder;
        const QObject* key = nullptr;
    };
    std::vector<THold> m_holds;
    std::vector<QPointer<TEDevice>> m_pendingRelease;
    QTimer* m_releaseTimer = nullptr;  // a child of the manager
    bool m_releasing = false;

    mutable QMutex m_subscriptionsLock;
    std::vector<TSubscription> m_subscriptions;
    mutable QMutex m_devicesLock;
    std::vector<QPointer<TEDevice>> m_devices;
    StepCallback m_onStep, m_onStepResult;
    ResultCallback m_onResult;
    PointFilter m_onPointFilter;
    ChooseCallback m_onChoose;
    const TOperationContext* m_searchContext = nullptr;
    bool m_searchStopped = false;
    std::shared_ptr<UsbBackend> m_backend;
    TPortWatcher* m_ports = nullptr;  // a child of the manager
};

std::shared_ptr<IConnectDevices> GetConnectDevices();
// The manager without creating it (null when none).
std::shared_ptr<IConnectDevices> PeekConnectDevices();
namespace services {
void ReleaseConnectDevices();
}
