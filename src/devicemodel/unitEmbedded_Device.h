#pragma once
// TEDevice: the program's model of one connected instrument - identity, factory parameters,
// sensors, metrology, storage facts, widgets and status flags - and the window its link reports to.
//
// Lifetime: a device is a QObject; holders keep QPointer<TEDevice> and check it after every wait.
// Release() frees a device at once when nothing waits on it, otherwise it ends the running script
// with -1 and the object goes (deleteLater) once the last wait on it has returned.
#include "unitCore_Status.h"
#include "unitDevice.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_FactoryParams.h"
#include "unitEmbedded_Metrology.h"
#include "unitEmbedded_Sensor.h"
#include "unitProtocol_ModBus.h"
#include "unitStorage_MeasureMFD.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TEDevice;
class TEDeviceHelperInfo;
class TDataInfoItem;
class TEMaster;
class TMeasureChunk;

// The device's message window: receives the link's reports on the window thread.
class TEDeviceWindow : public TDeviceNotifyTarget {
    Q_OBJECT
public:
    explicit TEDeviceWindow(TEDevice* device);
    int HandleDeviceMessage(int message, TDevice* link, qintptr param) override;

private:
    TEDevice* m_device;
};

// A device widget (the widgets themselves come with the device widgets).
class TEVidget {
public:
    virtual ~TEVidget() = default;
    virtual void UpdateVidget() {}
};

class TEDevice : public QObject {
    Q_OBJECT
public:
    // Status bits.
    static constexpr std::uint32_t kLinkAttached = 0x1;
    static constexpr std::uint32_t kSearching = 0x2;
    static constexpr std::uint32_t kConnecting = 0x4;
    static constexpr std::uint32_t kConnected = 0x8;
    static constexpr std::uint32_t kLinkFailed = 0x10;
    static constexpr std::uint32_t kInList = 0x100;
    static constexpr std::uint32_t kComplete = 0x200;
    static constexpr std::uint32_t kReplyHandled = 0x1000;
    static constexpr std::uint32_t kGeneralApplied = 0x10000;
    static constexpr std::uint32_t kFreeing = 0x80000000;
    static constexpr int kReportMessage = 1424;

    explicit TEDevice(const TEGUID& masterGuid, QObject* parent = nullptr);
    ~TEDevice() override;

    virtual const char* ClassName() const { return "TEDevice"; }

    TEStatus status;
    TEMaster* master = nullptr;
    TFactoryParams factory;
    TMetrologyParams metrology;
    TSensorList sensors;
    TEmbeddedStorage storage;
    std::unique_ptr<TMeasureChunk> measure;
    std::unique_ptr<TMeasureListMFD> measureList;
    std::uint16_t deviceStatusWord = 0;
    std::uint32_t channelMask = 0;  // set by the gauge models

    TEDeviceWindow* Window() const { return m_window; }
    TDevice* Link() const { return m_link; }
    TProtocolModBus* Protocol() const { return m_protocol.get(); }
    TEDeviceIdentify& Identity() { return *m_identity; }
    const TEDeviceIdentify& Identity() const { return *m_identity; }
    void SetIdentity(std::unique_ptr<TEDeviceIdentify> identity);

    // ---- Overridable operations, in their order ----
    virtual void CreateIdentify();
    virtual int HandleReport(int message, TDevice* link);
    virtual TDeviceTimeOuts GetTimeOuts() const;
    virtual void BeforeScript() {}
    virtual void AfterScript() {}
    virtual int LocateDevices(TEDeviceLocateList& list);
    virtual int ParseLocateReply() { return -1; }
    virtual bool HasOwnDialog() const { return false; }
    virtual void AddSensor(const std::uint32_t* description) { (void)description; }
    virtual void MeasureDownload();
    virtual int UpdateFirmware(const QString& fileName);
    virtual TEVidget* CreateVidget(int kind) { (void)kind; return nullptr; }
    virtual void UpdateVidgets();
    virtual int Connect() { return -1; }
    virtual int Disconnect() { return -1; }
    virtual int StartPolling() { return -1; }
    virtual int StopPolling() { return -1; }
    virtual int ResumePolling() { return -1; }
    virtual int ExecuteCommand(int code) { (void)code; return -1; }
    virtual int SetCommandValue(int code, const std::uint32_t* value) { (void)code; (void)value; return -1000; }
    virtual int SetCommandObject(int code, QObject* object) { (void)code; (void)object; return 0; }
    virtual int FillInfo(TEDeviceHelperInfo* builder);
    virtual int CanEditInfo(const TDataInfoItem* item) const;
    virtual int EditInfo(const TDataInfoItem* item);

    // ---- Link ----
    // The device's protocol, the thread manager, the report target; status bit 0x1 is set by the master.
    void AttachLink(TDevice* link);
    // Stops the link's worker and waits (bounded, processing events) until it has ended before the
    // protocol may go; a running script ends with -1.
    void DetachLink();
    void SetZeroAddress(bool on);
    // Set by the link's own thread once its body has ended and it has let go of itself (links made by
    // the master carry one).
    void SetLinkEndSignal(std::shared_ptr<std::atomic<bool>> ended) { m_linkEnded = std::move(ended); }

    void AddVidget(TEVidget* w);
    void RemoveVidget(TEVidget* w);

    // ---- Lifetime ----
    void Release();
    int BusyCount() const { return m_busy; }
    // Whether a report of the link is being handled now (a handler may wait in an event loop).
    bool InReport() const { return m_inReport; }
    bool Freeing() const { return status.Any(kFreeing); }

    // The question the serial-number edit asks (headless: the caller installs an answer).
    // Returns false when cancelled.
    using AskNumber = std::function<bool(const QString& caption, const QString& prompt, std::uint32_t& value)>;
    static void SetAskNumber(AskNumber ask);
    static bool Ask(const QString& caption, const QString& prompt, std::uint32_t& value);

protected:
    class BusyScope {
    public:
        explicit BusyScope(TEDevice* d) : m_d(d) { ++m_d->m_busy; }
        ~BusyScope() { m_d->LeaveBusy(); }
    private:
        TEDevice* m_d;
    };
    friend class BusyScope;
    // Marks the time a report handler runs (declare it after a BusyScope).
    class ReportScope {
    public:
        explicit ReportScope(TEDevice* d) : m_d(d) { m_d->m_inReport = true; }
        ~ReportScope() { m_d->m_inReport = false; }
    private:
        TEDevice* m_d;
    };

    // Finishing the running script with (status, result).
    void FinishScript(int status, int result);
    bool ScriptRunning() const { return m_scriptRunning; }
    // Connecting the link: request state 3 and wait for "connected" (0) or a failure (-1).
    int ConnectLink();
    // Runs the script at `step` and waits for its end; -1 when no script can start.
    int RunScript(int step);

    virtual std::unique_ptr<TProtocolModBus> NewProtocol() { return std::make_unique<TProtocolModBus>(); }

    std::unique_ptr<TProtocolModBus> m_protocol;
    bool m_inReport = false;

private:
    void LeaveBusy();

    TEDeviceWindow* m_window = nullptr;
    TDevice* m_link = nullptr;
    std::uint32_t m_linkKey = 0;
    std::shared_ptr<std::atomic<bool>> m_linkEnded;
    std::unique_ptr<TEDeviceIdentify> m_identity;
    std::vector<TEVidget*> m_vidgets;
    int m_busy = 0;
    bool m_deletePending = false;
    bool m_scriptRunning = false;
};

// Processes events until `done` answers true or `ms` have passed; true when done. The wait runs a
// local event loop: it sleeps until an event comes, and a device report that settles `done` ends it
// at once (WakeWaiters); a short re-check catches conditions set elsewhere.
bool WaitUntil(const std::function<bool()>& done, int ms);
// Re-checks the innermost WaitUntil of this thread and ends it when its condition holds. Called
// after each device report.
void WakeWaiters();
