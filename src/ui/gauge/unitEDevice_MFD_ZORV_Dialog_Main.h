#pragma once
// TfrmEDevice_MFD_ZORV_Dialog_Main: the window of one connected gauge. It shows the gauge's live
// state (clock, status, sensor values, measurement count, metrology, bindings, the scheme in the
// gauge, battery and memory reserve) and starts every gauge command: scheme write, clock, run and
// stop, the run-to-work wizard, download, bindings, information and firmware.
//
// The gauge is held through a guarded pointer; its removal closes the windows opened from here,
// disables the actions and tells the operator. Each command waits for the gauge while the events
// are pumped, so the window keeps painting; the actions stay disabled meanwhile, and a close asked
// for meanwhile is carried out once the command has ended. A firmware update's restart of the gauge
// is no removal to tell: the outcome stays, and the gauge connected again is the dialog's again.
#include "unitDevice_Manager_Locate.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QTableWidget;
class QToolBar;
class IConnectDevices;
class TEDevice;
class TEDeviceZORV;
struct TOnChangeMessage;

class TfrmEDevice_MFD_ZORV_Dialog_Main : public QDialog {
    Q_OBJECT
public:
    // Information rows (their order in the grid).
    enum Row {
        rowSerial, rowDeviceTime, rowSystemTime, rowStatus, rowT, rowP, rowHR, rowMeasures, rowMetrology,
        rowBlank, rowBinding, rowShop, rowCrew, rowField, rowPad, rowWell, rowCount
    };
    // The opening checks.
    static constexpr int kNotDevice = -1, kNotGauge = -2, kNoIdentification = -3, kNoFactory = -4,
                         kNoMeasureList = -5, kNoSheme = -6, kNoPWR = -11, kNoRTC = -12, kNoT = -13, kNoP = -14;
    // The values the dialog reads from the battery and the clock (as the run-to-work wizard checks them).
    static constexpr int kNoPresent = -301, kNoPercentRemaining = -302, kNoNominal = -303, kNoMinimum = -304,
                         kNoCounter = -311, kNoDateTime = -312;
    static QString SubscriptionName() { return QStringLiteral("ZORV Main Dialog"); }
    static QString ErrorPlaceId() { return QStringLiteral("{84214BBB-7F51-4DB3-9FD0-2111295B1F0D}"); }
    static QString ObjectPlaceId() { return QStringLiteral("{4D3771C9-FBBB-42CF-B119-A1EAD85C7B41}"); }
    static QString OwnerPlaceId() { return QStringLiteral("{7701C0A2-70C8-45AE-B0B9-69C2D31642B3}"); }

    TfrmEDevice_MFD_ZORV_Dialog_Main(QWidget* parent, QObject* device);
    ~TfrmEDevice_MFD_ZORV_Dialog_Main() override;

    // Checks the device (0 or a code above); on 0 builds the rows and subscribes to device events.
    int Prepare();

    // The enabled state of the actions from the device, the running command and the switches.
    void UpdateActions();
    // Refreshes every value from what the device last read.
    void RefreshValues();
    void HandleDeviceEvent(int code, const TOnChangeMessage& record);

    // The commands (the actions run them 100 ms after the click).
    void WriteSheme();
    void SyncTime();
    void EnterWorkMode();
    void LeaveWorkMode();
    void EnterWorkModeWizard();
    void OpenDownload();
    void BindObject();
    void BindOwner();
    void ShowInspector();
    void UpdateFirmware();

    TEDeviceZORV* Device() const;
    bool Busy() const { return m_busy; }
    bool Connected() const { return !m_device.isNull(); }
    // A firmware update activated the new program: the gauge restarts, and the dialog takes it again
    // once it is connected again.
    bool AwaitingRestart() const { return m_restartExpected; }
    // The label of each grid row shown (rows not enabled for the model are left out), its value.
    QStringList RowLabels() const;
    QString RowValue(Row row) const;
    QStringList ShemeLines() const;
    QString StatusBarText() const;
    QString MemoryText() const;
    QTableWidget* InfoGrid() const { return m_grid; }

    QAction* actShemeToDevice;
    QAction* actTimeSync;
    QAction* actEnterWorkMode;
    QAction* actLeaveWorkMode;
    QAction* actEnterWorkModeS;
    QAction* actStorage;
    QAction* actLocation;
    QAction* actLocationObject;
    QAction* actLocationOwner;
    QAction* actOptions;
    QAction* actOptionsInspector;
    QAction* actOptionsFWU;
    QAction* actClose;

    // Closing while a command runs ends the command first (a download is abandoned).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Runs `work` as one command: actions off, the device held, close requests postponed.
    void RunCommand(const std::function<void(TEDeviceZORV& device)>& work);
    void Defer(void (TfrmEDevice_MFD_ZORV_Dialog_Main::*method)());
    void ForgetDevice();
    void CloseChildrenThenTell();
    void TellLostLater();
    void AdoptRestarted(TEDevice* device);
    void BuildRows();
    void Fail(const QString& text);
    std::vector<QDialog*> OpenChildren() const;
    void ExecuteLocation(bool owner);

    QPointer<TEDeviceZORV> m_device;
    QObject* m_deviceObject;
    const void* m_deviceKey = nullptr;
    std::shared_ptr<IConnectDevices> m_manager;
    bool m_subscribed = false;
    bool m_busy = false;
    bool m_closePending = false;
    bool m_lostTold = false;
    // The firmware update: running, its gauge left meanwhile, the restart into the new program.
    bool m_firmwareRunning = false;
    bool m_leftInFirmware = false;
    bool m_restartExpected = false;
    TGaugeSeat m_restartSeat;
    std::vector<int> m_rows;  // the Row of each grid line
    std::vector<QPointer<QWidget>> m_children;  // windows opened from here that announced themselves
    QToolBar* m_toolbar;
    QTableWidget* m_grid;
    QListWidget* m_shemes;
    QProgressBar* m_battery;
    QLabel* m_batteryText;
    QLabel* m_memory;
    QLabel* m_status;
};

// Opens the gauge dialog for a device modally; a device it cannot show gives the logged error box
// "Ошибка в работе" / "Код: N" and its code; 0 once the dialog has been shown and closed.
int ShowGaugeDialog(QWidget* parent, QObject* device);
