#pragma once
// TfrmEDevice_Connect: the connection wizard. It connects a device of a type the user picks from the
// registered device types, or searches the connection kinds the user ticks; every step of the
// device manager's sequence goes into the log; the found device is started and shown on the last
// page, and handed back on "Готово" (freed otherwise).
#include "unitWizard.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class QTimer;
class TDeviceSocketParamList;
class TEDevice;
class TEVidgetView;

class TfrmEDevice_Connect : public TWizardDialog {
    Q_OBJECT
public:
    enum Page { pageWelcome, pageSelectConnectType, pageSelectSocketType, pageWork, pageDone };
    enum Action { actionNone, actionConnect, actionSearch, actionStart };
    struct LogRow {
        QString step;
        QString result;
        int code = 0;  // 0 running, 1 passed, -1 failed
    };

    explicit TfrmEDevice_Connect(QWidget* parent = nullptr);
    ~TfrmEDevice_Connect() override;

    TEDevice* Device() const { return m_device.data(); }
    // Takes the device out of the wizard (its preview widget goes); the caller owns it from then on.
    TEDevice* TakeDevice();
    // Disconnects and frees the device obtained so far.
    void DropDevice();

    const std::vector<LogRow>& Log() const { return m_log; }
    int PendingAction() const { return m_pending; }
    bool Busy() const { return m_busy; }
    // The connection kinds: ticks the template at `index` (0 USB, then the repeater modes).
    void TickSocketType(int index, bool on);
    int SocketTypeCount() const;
    void SetSeek(bool seek);
    void SelectDeviceType(int index);

    QRadioButton* DeviceSelect() const { return m_editDeviceSelect; }
    QRadioButton* DeviceSeek() const { return m_editDeviceSeek; }
    QListWidget* DeviceTypes() const { return m_editApplicationDeviceList; }
    QListWidget* SocketTypes() const { return m_editSelectSocketType; }
    QTreeWidget* LogView() const { return m_editLog; }
    QLabel* ConnectedDevice() const { return m_lblConnectedDevice; }
    // The outcome's picture beside it (41 of the 24x24 list on failure, 44 on success).
    QLabel* OutcomePicture() const { return m_imgOutcome; }
    TEVidgetView* Vidget() const { return m_vidget.data(); }

protected:
    bool CanLeave(int page, bool forward) override;
    int NextPageOf(int page) const override;
    void PageShown(int page) override;
    bool FinishEnabled(int page) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPages();
    void ApplyButtonRules();
    void RunPending();
    void AddStep(const QString& text);
    void SetStepResult(const QString& text);
    void SetStepCode(int code);
    void RefreshLogView();
    void FitLogColumns();
    void ShowVidget();

    QPointer<TEDevice> m_device;
    QPointer<TEVidgetView> m_vidget;
    std::unique_ptr<TDeviceSocketParamList> m_templates;
    std::vector<LogRow> m_log;
    int m_pending = actionNone;
    bool m_busy = false;
    bool m_subscribed = false;
    QTimer* m_timer = nullptr;

    QRadioButton* m_editDeviceSelect = nullptr;
    QRadioButton* m_editDeviceSeek = nullptr;
    QListWidget* m_editApplicationDeviceList = nullptr;
    QListWidget* m_editSelectSocketType = nullptr;
    QTreeWidget* m_editLog = nullptr;
    QLabel* m_lblConnectedDevice = nullptr;
    QLabel* m_imgOutcome = nullptr;
    QWidget* m_vidgetPlace = nullptr;
};

// Runs the wizard modally: a connected, polling device, or none.
TEDevice* RunConnectWizard(QWidget* parent = nullptr);

namespace connectwizard {
// Replaces the modal exec(): the hook drives the prepared wizard and answers QDialog's result.
void SetRunHook(std::function<int(TfrmEDevice_Connect& wizard)> hook);
}  // namespace connectwizard
