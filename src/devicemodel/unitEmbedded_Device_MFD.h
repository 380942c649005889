#pragma once
// TEDeviceMFD: the multifunctional device family, reached through the register protocol. It owns
// the protocol, declares the family's register map and runs the phase engine: a script of numbered
// steps, each of which prepares one request on the window thread (phase 0) and consumes its reply
// (phase 5) or its time-out (phase 6). The gauge driver derives from it and fills the slots.
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_MFD_Firmware.h"

#include "unitSensors_TableLoader.h"

#include <QString>

#include <functional>
#include <memory>

class IProcess;
struct TOperationContext;

// What the next exchange sends.
struct TEDeviceRequest {
    enum Kind : std::int32_t { kNone = 0, kRegisters = 1, kCommand = 2, kLoader = 3 };
    std::int32_t kind = kNone;
    std::uint8_t function = 3;
    std::uint16_t start = 0;
    std::uint16_t count = 0;       // 0 = the register size of start
    std::uint8_t commandFunction = 0;
    std::uint16_t command = 0;
    std::uint16_t parameterWords = 0;
    std::uint16_t replyLength = 0;
    std::uint16_t loaderCommand = 0;
    std::uint32_t loaderArgument = 0;
};

class TEDeviceMFD : public TEDevice {
    Q_OBJECT
public:
    // The master GUID of the family, also the USB interface class of its instruments.
    static TEGUID MasterGuid();

    explicit TEDeviceMFD(QObject* parent = nullptr);
    ~TEDeviceMFD() override;

    const char* ClassName() const override { return "TEDeviceMFD"; }

    // ---- TEDevice slots ----
    void CreateIdentify() override;
    int HandleReport(int message, TDevice* link) override;
    TDeviceTimeOuts GetTimeOuts() const override;
    void AfterScript() override;
    int LocateDevices(TEDeviceLocateList& list) override;
    int ParseLocateReply() override;
    void AddSensor(const std::uint32_t* description) override;
    int Connect() override;
    int Disconnect() override;
    int StartPolling() override;
    int StopPolling() override;
    int ResumePolling() override;
    int ExecuteCommand(int code) override;
    int SetCommandValue(int code, const std::uint32_t* value) override;
    int EditInfo(const TDataInfoItem* item) override;
    // Loads the firmware file and runs the loader script (steps 5000-5017); a firmware:: result.
    int UpdateFirmware(const QString& fileName) override;
    const TFirmwareUpdate& Firmware() const { return m_firmware; }

    // ---- MFD slots ----
    virtual void DeclareRegisters();
    virtual void OnReplyTimeout();
    virtual void ApplyGeneralInfo();
    virtual void BindSensors() {}
    virtual void ReadStatus() {}
    virtual void ReadBattery() {}
    virtual void ParseTask(int index) { (void)index; }
    virtual int RunToWork() { return -1; }
    virtual int StopWork() { return -1; }
    virtual int ReadScheme() { return -1; }
    virtual int WriteScheme() { return -1; }
    virtual int ReadObject() { return -1; }
    virtual int WriteObject() { return -1; }
    virtual int ReadOwner() { return -1; }
    virtual int WriteOwner() { return -1; }

    // Hooks of derived classes: the builder may fill the request for its own steps; the handler
    // answers true when it consumed the reply of the current step.
    using RequestBuilder = std::function<void(TEDeviceRequest&)>;
    using ReplyHandler = std::function<bool()>;
    void SetRequestBuilder(RequestBuilder b) { m_requestBuilder = std::move(b); }
    void SetReplyHandler(ReplyHandler h) { m_replyHandler = std::move(h); }

    // The caller's progress and abort for the operations that follow (not owned; none: the
    // process's panel and no abort). Set for the length of an operation, see TOperationScope.
    void SetOperationContext(const TOperationContext* context) { m_context = context; }
    const TOperationContext* OperationContext() const { return m_context; }

    int Step() const { return m_protocol ? m_protocol->phase.step : 0; }
    TEDeviceRequest& Request() { return m_request; }
    std::uint32_t MissedAnswers() const { return m_missed; }
    std::int32_t MeasureIndex() const { return m_measureIndex; }
    std::uint16_t PendingAddress() const { return m_pendingAddress; }
    std::uint16_t CommandReplyLength() const { return m_replyLength; }
    std::int32_t CurrentCommand() const { return m_currentCommand; }
    void SetCurrentCommand(std::int32_t c) { m_currentCommand = c; }

    // A script ended because the caller's context asked it to stop.
    static constexpr int kStopped = -100;

    // Script numbers.
    static constexpr int kScriptLocate = 100;
    static constexpr int kScriptParameters = 200;
    static constexpr int kScriptDisconnect = 300;
    static constexpr int kScriptStopPolling = 400;
    static constexpr int kScriptResumePolling = 500;
    static constexpr int kScriptPolling = 2000;
    static constexpr int kScriptSerial = 3201;
    static constexpr int kScriptClock = 3203;
    static constexpr int kStepReadBack = 3299;

protected:
    std::unique_ptr<TProtocolModBus> NewProtocol() override;
    // Fills the request for the base steps; false when the step is none of the base's.
    virtual bool PrepareStep(int step);
    // Consumes the reply of a base step; false when the step is none of the base's.
    virtual bool HandleStep(int step);

    void PrepareNext();
    // The firmware steps: the request of a step, its reply (always consumed), the end of the update.
    void PrepareFirmwareStep(int step);
    bool HandleFirmwareStep(int step);
    void EndFirmware(int result);
    void RestoreFirmwareTiming();
    void HandleReply();
    // A locate step whose caller asked to stop (its context): the script ends with kStopped.
    bool LocateStopped(int step);
    // The progress shows where the operation's caller said (its context), else on the process's panel.
    std::shared_ptr<IProcess> Progress() const;
    // `abortable`: the window shows its abort button (the operation polls it).
    void ProgressOpen(const QString& text, int total, bool abortable = false);
    void ProgressText(const QString& stepName);
    void ProgressStep();
    void ProgressClose();
    // A command error (or a reply that could not be used) at a repeatable step: repeat it, giving up
    // with -1 after the link's reply-retries count.
    void RepeatStep();
    // After a disconnect or a link failure: step 0, no request prepared or posted.
    void ForgetStep(TDevice* link);
    void SetStep(int step) { m_protocol->phase.Set(step); }
    std::uint16_t ReplyRetries() const;
    bool ReplyError() const { return m_protocol->LastError() != 0; }
    // The byte length a size step answered; false (the script ends with -1) when it cannot be read.
    bool TakeReplySize();
    // The background poll cycle runs a round at most once per kPollRoundMs: the link runs exchanges
    // back to back, so without this a polled gauge would be asked without rest. Called when the
    // round's first step is prepared: true (and the round starts now) when it is due; false leaves
    // the step without an exchange, and PollResting() then tells its handler so.
    bool PollRoundDue();
    bool PollResting() const { return m_pollResting; }
    // How long the resting round has left before the next one is due.
    std::uint32_t PollRestLeftMs() const;
    static constexpr int kPollRoundMs = 1000;
    // Bounds of the whole locate script: rounds through the repeater's own record, and time.
    static constexpr std::uint32_t kLocateRounds = 10;
    static constexpr std::uint64_t kLocateMs = 60000;

    TEDeviceRequest m_request;
    RequestBuilder m_requestBuilder;
    ReplyHandler m_replyHandler;
    std::uint32_t m_missed = 0;
    std::uint16_t m_pendingAddress = 0;
    std::uint32_t m_retryCount = 0;
    std::uint32_t m_retryLimit = 10;
    std::uint32_t m_loopRounds = 0;
    std::uint32_t m_repeats = 0;
    std::uint16_t m_replyLength = 0;
    std::int32_t m_sensorCount = 0, m_sensorIndex = -1;
    std::int32_t m_tableCount = 0, m_tableIndex = -1;
    std::int32_t m_taskCount = 0, m_taskIndex = -1;
    std::int32_t m_measureIndex = -1;
    std::int32_t m_currentCommand = 0;
    bool m_clockFromNow = false;
    std::unique_ptr<TCalibrateTableLoader> m_tableLoader;
    TEDeviceLocateList* m_locateTarget = nullptr;
    std::shared_ptr<IProcess> m_progress;
    const TOperationContext* m_context = nullptr;
    std::shared_ptr<IProcess> m_progressOwner;  // the window the open progress shows in
    // The window the open progress shows in (the process's panel when it was opened on it directly).
    IProcess* Shown() const { return m_progressOwner ? m_progressOwner.get() : m_progress.get(); }
    QString m_progressText;
    bool m_progressOpen = false;
    std::uint64_t m_pollRoundStart = 0;  // TickMs() of the last round's start; 0 = none yet
    bool m_pollResting = false;
    std::uint32_t m_locateRounds = 0;
    std::uint64_t m_locateStart = 0;
    int m_emptyStep = -1;           // the step that last went without an exchange
    std::uint32_t m_emptyRepeats = 0;  // how many times in a row it did
    std::uint32_t m_stepRestMs = 0;    // the present step sends nothing for this long (a loader's rest)
    TFirmwareUpdate m_firmware;
};

// Gives a device the caller's context for the length of one operation.
class TOperationScope {
public:
    TOperationScope(TEDeviceMFD* device, const TOperationContext* context) : m_device(device)
    {
        if (m_device) {
            m_previous = m_device->OperationContext();
            m_device->SetOperationContext(context);
        }
    }
    ~TOperationScope()
    {
        if (m_device) m_device->SetOperationContext(m_previous);
    }
    TOperationScope(const TOperationScope&) = delete;
    TOperationScope& operator=(const TOperationScope&) = delete;

private:
    QPointer<TEDeviceMFD> m_device;
    const TOperationContext* m_previous = nullptr;
};
