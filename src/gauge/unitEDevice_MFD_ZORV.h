#pragma once
// TEDeviceZORV: the driver of the gauge family. Every wellhead and downhole model is one with a few
// constants (unitEDevice_MFD_ZORV_Models). It adds to the multifunctional device the gauge's own
// registers, the background poll cycle (status, clock, battery, raw sensor block, physical values),
// the eight operations (run, stop, scheme read/write, owner and object read/write), the measurement
// directory read (command 501) and the read-out of one measurement's memory image (command 502).
//
// Operations run on the window thread and pump events until their script ends; the operator is
// asked through callbacks (headless callers install answers or leave the defaults). A measurement
// read takes its progress and its abort ("Прервать выгрузку?") from the caller's operation context
// (SetOperationContext / TOperationScope).
#include "unitEDevice_MFD_ZORV_Locations.h"
#include "unitEmbedded_Device_MFD.h"

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TEDeviceZORVSheme;
class TEmbeddedSheme;
class TEDeviceZORVQuery;
class TSensor;
class TSensorValue;
struct TWallTime;

class TEDeviceZORV : public TEDeviceMFD {
    Q_OBJECT
public:
    // Bits of the status word (register 4096).
    static constexpr std::uint16_t kBusyStore = 0x08;   // settings or a task still being stored
    static constexpr std::uint16_t kWorkMode = 0x20;    // "В рабочем режиме"
    static constexpr std::uint16_t kBusyMode = 0x80;    // a mode transition in progress
    static constexpr std::uint16_t kWaitStart = 0x100;  // waiting for the start condition
    static constexpr std::uint16_t kWaitTime = 0x200;
    static constexpr std::uint16_t kWaitSensor = 0x400;
    static constexpr std::uint16_t kFast = 0x1000;
    static constexpr std::uint16_t kWorkEngaged = 0x120;  // in work mode or waiting for the start
    static constexpr std::uint32_t kStatusRead = 0x40000;  // device status flag: a status word was read

    // The operator's answers (headless: the caller installs them).
    // A calendar moment for `prompt`; false when cancelled.
    using AskMoment = std::function<bool(const QString& prompt, const QString& title, TWallTime& moment)>;
    // A failure message of an operation (default: none shown).
    using ShowMessage = std::function<void(const QString& text)>;
    static void SetAskMoment(AskMoment ask);
    static void SetShowMessage(ShowMessage show);
    // Opens the download dialog for a gauge (installed by the windows; none: nothing happens).
    using OpenDownload = std::function<void(TEDeviceZORV* device)>;
    static void SetOpenDownload(OpenDownload open);

    explicit TEDeviceZORV(QObject* parent = nullptr);
    ~TEDeviceZORV() override;

    const char* ClassName() const override { return "TEDeviceZORV"; }

    // ---- TEDevice slots ----
    bool HasOwnDialog() const override { return true; }
    void MeasureDownload() override;
    int ExecuteCommand(int code) override;
    // 404 with a TLocationOwnerSet, 406 with a TLocationObjectSet: 0; another class: -1 (the
    // attachment stays); other codes go to the multifunctional device. A QObject is never a
    // scheme: 402 answers -1 here.
    int SetCommandObject(int code, QObject* object) override;
    // 402 with a scheme of the family (a TEDeviceZORVSheme, not owned): 0; a scheme of another
    // class or any other code: -1, and the attachment stays.
    int SetCommandObject(int code, TEmbeddedSheme* sheme);
    // A null argument detaches: the scheme for 402 (0); other codes as the QObject form.
    int SetCommandObject(int code, std::nullptr_t);
    // The scheme command 402 writes (not owned); none detaches.
    int SetCommandSheme(TEDeviceZORVSheme* sheme);

    // ---- MFD slots ----
    void OnReplyTimeout() override;
    void BindSensors() override;
    void ReadStatus() override;
    void ReadBattery() override;
    void ParseTask(int index) override;
    int RunToWork() override;
    int StopWork() override;
    int ReadScheme() override;
    int WriteScheme() override;
    int ReadObject() override;
    int WriteObject() override;
    int ReadOwner() override;
    int WriteOwner() override;

    // Before a run: task 1 must exist; a calendar start or stop of 0 is asked from the operator.
    // 0, or -3 (no task), -4 (start refused), -5 (stop refused). `filled` tells whether a moment
    // was entered.
    int CheckStartParameters(TEDeviceZORVSheme* sheme, bool* filled = nullptr);

    // ---- What the driver has read from the gauge ----
    std::uint16_t StatusWord() const { return deviceStatusWord; }
    const std::array<std::uint16_t, 8>& StatusWords() const { return m_statusWords; }
    bool WorkEngaged() const { return (deviceStatusWord & kWorkEngaged) != 0; }
    // The scheme read at connection or by ReadScheme, or last written; none before.
    TEDeviceZORVSheme* CurrentSheme() const { return m_sheme.get(); }
    TMeasureListMFD* MeasureList() const { return measureList.get(); }
    std::uint32_t WritePosition() const { return measureList ? measureList->WritePosition : 0; }
    std::uint32_t ChannelMask() const { return channelMask; }
    bool LocationsSupported() const { return m_locations; }
    // Owner (shop, crew) and object (field, pad, well: Area, Brush, Pore) identifiers as last read from the gauge
    // (ReadOwner / ReadObject / the poll cycle); `...Read` false before the first read.
    const std::array<std::uint32_t, 2>& OwnerIds() const { return m_ownerIds; }
    const std::array<std::uint32_t, 3>& ObjectIds() const { return m_objectIds; }
    bool OwnerRead() const { return m_ownerRead; }
    bool ObjectRead() const { return m_objectRead; }
    // Those IDs as location items (shop, crew; field, pad, well): the gauge's ID and the caption of
    // the location that has it, empty when none is known; no items before the first read.
    std::vector<TDictItem> OwnerItems() const;
    std::vector<TDictItem> ObjectItems() const;
    // Whether the last battery read covered register 1028 ("Maximum" is not available otherwise).
    bool BatteryMaximumRead() const { return m_batteryMaximumRead; }
    // Completed rounds of the repeating part of the poll cycle (2004..2011) on this connection.
    std::uint32_t PollRounds() const { return m_pollRounds; }

    // The blocks the poll cycle reads: 2001..2003 when it starts (again after every pause for an
    // operation), the others every round (2004..2011).
    enum class TPollBlock { Metrology, Storage, Locations, Status, Battery, Clock, Humidity, Readings,
                            MeasureCount, WritePosition, Recording, Count };
    // Whether the gauge answered the block's latest read. A block it refused or never answered is
    // not read: what the driver holds for it (its start values, or an older reading) is none.
    bool PollRead(TPollBlock block) const;
    // The error of the block's latest read when it was refused (the exception code or the command
    // status); 0 when it was answered or none has ended yet.
    int PollRefusal(TPollBlock block) const;

    // Bound of a "while busy, stay" phase before it gives up with -1 (tests may shorten it).
    static constexpr int kBusyWaitMs = 30000;
    static void SetBusyWaitMs(int ms);
    // Pauses the operation handlers take between steps, in percent of the gauge's pacing (tests
    // and benches may shorten them; 100 by default).
    static void SetPacePercent(int percent);

    // One operation's constants (title, steps, failure texts, poll handling); in the operations' file.
    struct TOperation;

protected:
    std::unique_ptr<TProtocolModBus> NewProtocol() override;
    bool PrepareStep(int step) override;

private:
    // The common frame of the eight operations.
    int RunOperation(const TOperation& op);
    bool HandleOwnStep(int step);
    bool PreparePoll(int step);
    bool HandlePoll(int step);
    bool PrepareDownload(int step);
    bool HandleDownload(int step);
    bool PrepareOperation(int step);
    bool HandleOperation(int step);
    // Ends the running operation with `result` on purpose (not a link failure).
    void EndOperation(int result);
    // The operation's end step: the end hook, then EndOperation(result).
    void FinishOperation(int result);
    // A reply that carries an error status ends the running script with -1 (the gauge refused the
    // step; nothing of the reply is used and nothing goes on as if it had been done): false.
    bool Accepted();
    // The few steps that ask again on an error status (the task length read 4023, the image open
    // 3702 and close 3705): the step repeats, bounded by the reply retries: false.
    bool AcceptedOrRepeat();
    // Accepted() and then ReadStatus().
    bool StatusAccepted();
    // Moves the operation on to `to` (a progress step), with the step text `text` when given, and
    // takes the operation's pause.
    void Advance(int to, int text = 0, int pauseMs = 100);
    void StepText(int text, const QString& tail = {});
    void Pace(int ms);
    bool BusyWait(bool busy);
    void ResetBusyWait() { m_busyTimerOn = false; }
    // Sets a sensor value when the sensor and the value exist.
    static void Put(TSensor* sensor, const char* name, const QVariant& value);
    void EnsureSheme();
    bool CheckAbort();
    bool DirectoryStopped();

    std::array<std::uint16_t, 8> m_statusWords{};
    TSensor* m_pwr = nullptr;
    TSensor* m_rtc = nullptr;
    TSensor* m_t = nullptr;
    TSensor* m_p = nullptr;
    TSensor* m_hr = nullptr;
    std::uint16_t m_taskLength = 0;
    TEDeviceZORVSheme* m_writeSheme = nullptr;
    std::unique_ptr<TEDeviceZORVSheme> m_sheme;
    QPointer<TLocationOwnerSet> m_ownerSet;
    QPointer<TLocationObjectSet> m_objectSet;
    std::array<std::uint32_t, 2> m_ownerIds{};
    std::array<std::uint32_t, 3> m_objectIds{};
    bool m_ownerRead = false;
    bool m_objectRead = false;
    bool m_locations = true;
    bool m_batteryMaximumRead = false;
    std::uint32_t m_pollRounds = 0;
    // Per poll block: its latest read was answered; the error of its latest refused one.
    std::array<bool, std::size_t(TPollBlock::Count)> m_pollAnswered{};
    std::array<int, std::size_t(TPollBlock::Count)> m_refusal{};
    // Whether the last reply was answered and brought register `reg` into the read image.
    bool ReplyCovered(std::uint32_t reg) const;
    // Notes the block's reply; `ok` as the handler saw it.
    void NotePollRead(TPollBlock block, bool ok);
    bool m_writingOwner = false;  // 4050..4055 write the owner (else the object)
    bool m_endedOnPurpose = false;
    bool m_busyTimedOut = false;  // the operation ended because the gauge stayed busy
    bool m_refused = false;       // the operation ended on a reply with an error status
    // Busy waits.
    QElapsedTimer m_busyTimer;
    bool m_busyTimerOn = false;
    // Directory read.
    std::uint32_t m_dirCount = 0;
    std::int32_t m_dirIndex = -1;
    std::uint16_t m_positionCommand = 10005;
    std::uint32_t m_positionRounds = 0;   // misses while positioning the current entry
    std::int64_t m_positionLastAt = -1;   // the last entry index the gauge answered while walking
    // Measurement read.
    bool m_downloadRunning = false;       // a 501/502 runs: another one is refused untouched
    TMeasureMFD* m_reading = nullptr;
    bool m_closeReached = false;
    int m_progressShift = 0;              // image bytes >> this = progress units (sizes of 2 GiB and more)
    QElapsedTimer m_progressTimer;
    bool m_progressShown = false;
};
