#pragma once
// The run-to-work wizard: takes a connected gauge from stopped to work mode in one guided pass.
// The operator keeps the gauge's scheme, picks one from the scheme library or describes a
// one-task scheme on the spot; the wizard shows what task 1 will do with the expected memory and
// battery reserve, then writes the scheme, sets the gauge clock and starts work mode, logging each
// step. The gauge is held through a guarded pointer: an unplug on any page ends the wizard.
#include "unitWizard.h"

#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEDevice_MFD_ZORV_Sheme_Edit.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTimeEdit;
class QTimer;
class TDeviceHold;
class TEDevice;
class TEDeviceZORV;
struct TOnChangeMessage;

class TfrmEDevice_MFD_ZORV_Dialog_RunToWork : public TWizardDialog {
    Q_OBJECT
public:
    // `device` passed the opening checks (runtowork::CheckDevice); it is held, not owned.
    explicit TfrmEDevice_MFD_ZORV_Dialog_RunToWork(TEDeviceZORV* device, QWidget* parent = nullptr);
    ~TfrmEDevice_MFD_ZORV_Dialog_RunToWork() override;

    TEDeviceZORV* Device() const;
    // True once the device manager reported the gauge gone.
    bool DeviceGone() const { return m_gone; }

    // The scheme choice (runtowork::Option), as the page's options do it.
    int Option() const { return m_option; }
    void SelectOption(int option);
    // The scheme that would run now, and the working copy of its task 1 (none without a task).
    TEDeviceZORVSheme* Sheme() const;
    const TEDeviceZORVQueryRecord* Task() const { return m_hasTask ? &m_record : nullptr; }
    QString InfoText() const;
    int InfoSeverity() const { return m_severity; }

    // Execution (page 4).
    bool Executing() const { return m_step != 0; }
    bool Finished() const { return m_finished; }
    // 0 when the gauge was started; the failed step's code otherwise (1 before the end).
    int Result() const { return m_result; }
    // Whether the scheme-write step wrote a scheme.
    bool ShemeWritten() const { return m_written; }
    QString LogText() const;

    // Page 1.
    QRadioButton* optKeep = nullptr;
    QRadioButton* optLibrary = nullptr;
    QRadioButton* optQuick = nullptr;
    // Side panel.
    QCheckBox* syncTime = nullptr;
    // Page 2: the quick scheme.
    TUnitEdit period;
    QListWidget* channels = nullptr;
    QRadioButton* startAtOnce = nullptr;
    QRadioButton* startDelay = nullptr;
    QRadioButton* startAtTime = nullptr;
    TUnitEdit delay;
    QDateEdit* startDate = nullptr;
    QTimeEdit* startTime = nullptr;
    QRadioButton* stopNever = nullptr;
    QRadioButton* stopAfter = nullptr;
    QRadioButton* stopAtTime = nullptr;
    TUnitEdit after;
    QDateEdit* stopDate = nullptr;
    QTimeEdit* stopTime = nullptr;
    // Page 3: the calendar moments of task 1.
    QGroupBox* momentStart = nullptr;
    QGroupBox* momentStop = nullptr;
    QDateEdit* momentStartDate = nullptr;
    QTimeEdit* momentStartTime = nullptr;
    QDateEdit* momentStopDate = nullptr;
    QTimeEdit* momentStopTime = nullptr;
    // Page 4.
    QPlainTextEdit* log = nullptr;

protected:
    bool CanLeave(int page, bool forward) override;
    int NextPageOf(int page) const override;
    void PageShown(int page) override;
    bool FinishEnabled(int page) const override;
    void done(int result) override;

private:
    QWidget* BuildWelcome();
    QWidget* BuildChoice();
    QWidget* BuildQuick();
    QWidget* BuildOptions();
    QWidget* BuildWork();
    QWidget* WithSide(QWidget* controls);
    void OptionClicked(int option);
    void LoadTask();
    void QuickChanged();
    void MomentsChanged();
    void LoadMoments();
    void ApplyEnabling();
    void Refresh();
    void Buttons();
    void GoHome();
    void HandleDeviceEvent(int code, const TOnChangeMessage& record);
    void EndUnplugged();
    // Execution.
    void StartExecution();
    void RunStep();
    bool StepWrite();
    bool StepClock();
    void StepStart();
    void EndExecution(int result);
    void Log(const QString& text);
    void LogResult(int code, const QString& failure = {});
    // After an operation: false when the wizard must stop (gauge gone, close asked).
    bool AfterOperation();
    std::unique_ptr<TEDeviceZORVSheme> ShemeToWrite() const;
    bool WriteNeeded() const;

    QPointer<TEDeviceZORV> m_device;
    const TEDevice* m_deviceKey = nullptr;  // compared with the manager's records after it is gone
    std::unique_ptr<TDeviceHold> m_hold;
    bool m_subscribed = false;
    bool m_gone = false;
    bool m_endPosted = false;

    int m_option = 1;
    TEDeviceZORVSheme* m_library = nullptr;          // the library's scheme (not owned)
    std::unique_ptr<TEDeviceZORVSheme> m_made;       // the quick scheme (made here)
    TEDeviceZORVQueryRecord m_record;
    bool m_hasTask = false;
    int m_taskCount = 0;
    int m_severity = 0;
    bool m_loading = false;
    bool m_ready = false;

    int m_step = 0;
    bool m_finished = false;
    bool m_written = false;
    int m_result = 1;
    bool m_inOperation = false;
    bool m_closeAsked = false;
    int m_closeResult = 0;
    QTimer* m_timer = nullptr;

    QGroupBox* m_side = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_infoPicture = nullptr;
    std::vector<QWidget*> m_sideHolders;  // pages 1..4
};
