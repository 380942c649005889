#pragma once
// TfrmEDevice_ShowInfo: the device information dialog. It shows the tree a device's FillInfo builds,
// lets the service levels ("su_mode", "calibrate_mode") edit the values the device allows, repaints
// after every finished exchange and empties itself when its device leaves.
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Helper_Info_Tree.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>

#include <functional>
#include <memory>

class IConnectDevices;
class QAction;
class QToolButton;
struct TOnChangeMessage;

// Message 1331 to the owner window: `dialog` is the open dialog, or none once it has closed.
class TDeviceInfoDialogEvent : public QEvent {
public:
    static QEvent::Type EventType() { return QEvent::Type(QEvent::User + 1331); }
    explicit TDeviceInfoDialogEvent(QWidget* d) : QEvent(EventType()), dialog(d) {}
    QWidget* dialog;
};

class TfrmEDevice_ShowInfo : public QDialog {
    Q_OBJECT
public:
    // The codes of a device the dialog cannot show.
    static constexpr int kNotADevice = -1;
    static constexpr int kNoIdentity = -3;
    static constexpr int kNoFactoryParams = -4;
    // Names the place of the logged error box.
    static QString ErrorPlaceId() { return QStringLiteral("{5DE4AEFC-EB63-4D33-A4D6-3C1D7798735C}"); }
    static QString SubscriptionName() { return QStringLiteral("Embedded Device ShowInfo Dialog"); }

    TfrmEDevice_ShowInfo(QWidget* owner, QObject* device);
    ~TfrmEDevice_ShowInfo() override;

    // Checks the device (0, or one of the codes above); on 0 sets the caption and fills the tree.
    int Prepare();
    // Device events under the dialog's name with message 1324.
    void Subscribe();
    void Unsubscribe();

    // The enabled state of the tree and the actions.
    void UpdateActions();
    // Edits the selected item on the device and tells how it went.
    void EditSelected();
    // What the dialog does with a device event.
    void HandleDeviceEvent(int code, const TOnChangeMessage& record);

    TEDevice* Device() const { return m_device; }
    TDataInfoItem* Selected() const { return m_selected; }
    TEDeviceHelperInfoTree& Info() { return *m_info; }

    TInfoTreeView* tvInfo;
    QAction* actExpandAll;
    QAction* actCollapseAll;
    QAction* actEditValue;
    QAction* actClose;

private:
    void ForgetDevice();

    QPointer<QWidget> m_owner;
    QObject* m_deviceObject;
    QPointer<TEDevice> m_device;
    const void* m_deviceKey = nullptr;  // compared with event records even after the device has gone
    std::unique_ptr<TEDeviceHelperInfoTree> m_info;
    TDataInfoItem* m_selected = nullptr;
    std::shared_ptr<IConnectDevices> m_manager;
    bool m_subscribed = false;
};

// The device information dialog for `device`, modal; a device it cannot show gives the logged error
// box "Ошибка в работе" / "Код: N" and its code. 0 once the dialog has been shown and closed.
int ShowDeviceInfo(QWidget* owner, QObject* device);

namespace showinfo {
// Replaces the modal run (tests): the hook gets the prepared, subscribed dialog.
using RunHook = std::function<void(TfrmEDevice_ShowInfo& dialog)>;
void SetRunHook(RunHook hook);
}  // namespace showinfo
