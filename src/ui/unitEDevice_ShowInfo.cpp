/*
 * Runs the modal information window of one device. ShowDeviceInfo creates the dialog, lets Prepare
 * check the object and fill the tree, subscribes to device events and tells the owner window when
 * the dialog opens and closes. The tree's selection lands in m_selected; UpdateActions decides
 * from it whether editing is offered, and EditSelected acts on it. Device events arrive in
 * HandleDeviceEvent, which re-reads the values or drops the device. Prepare has to succeed before
 * Subscribe is called.
 */
#include "unitEDevice_ShowInfo.h"

#include "unitUI_Boxes.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_SystemLocale.h"
#include "unitDevice_Manager.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString Tr(const char* text)
{
    // The source text doubles as the translation key, and is shown as it stands when there is no
    // locale.
    const QString s = QString::fromUtf8(text);
    if (auto locale = GetSystemLocale()) return locale->Translate(s);
    return s;
}

bool ServiceLevel()
{
    const auto system = GetApplicationSystem();
    return system && (system->IsSwitch(QStringLiteral("su_mode")) || system->IsSwitch(QStringLiteral("calibrate_mode")));
}

showinfo::RunHook& TheHook()
{
    // Built on first use, so a hook can be set at any moment, even during static initialisation.
    static showinfo::RunHook hook;
    return hook;
}
}  // namespace

TfrmEDevice_ShowInfo::TfrmEDevice_ShowInfo(QWidget* owner, QObject* device)
    : QDialog(owner), m_owner(owner), m_deviceObject(device)
{
    setObjectName(QStringLiteral("frmEDevice_ShowInfo"));
    // May be empty; Subscribe and Unsubscribe then do nothing.
    m_manager = GetConnectDevices();

    tvInfo = new TInfoTreeView(this);
    tvInfo->setObjectName(QStringLiteral("tvInfo"));
    tvInfo->SetNodeHeight(21);
    tvInfo->setHeaderLabels({Tr("Параметр"), Tr("Значение")});
    tvInfo->SetEmptyText(Tr("Нет данных"));
    m_info = std::make_unique<TEDeviceHelperInfoTree>(tvInfo);
    // Also called with no item when the current node goes away, which turns the edit action off.
    m_info->SetOnSelect([this](TDataInfoItem* item) {
        m_selected = item;
        UpdateActions();
    });

    actExpandAll = new QAction(Tr("Раскрыть все"), this);
    actCollapseAll = new QAction(Tr("Закрыть все"), this);
    actEditValue = new QAction(Tr("Изменить значение"), this);
    actClose = new QAction(Tr("Закончить работу"), this);
    connect(actExpandAll, &QAction::triggered, tvInfo, &QTreeWidget::expandAll);
    connect(actCollapseAll, &QAction::triggered, tvInfo, &QTreeWidget::collapseAll);
    // Started after the click has been processed: the edit waits for the device.
    connect(actEditValue, &QAction::triggered, this, [this] { QTimer::singleShot(100, this, &TfrmEDevice_ShowInfo::EditSelected); });
    connect(actClose, &QAction::triggered, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    for (QAction* a : {actExpandAll, actCollapseAll, actEditValue}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* close = new QToolButton(this);
    close->setDefaultAction(actClose);
    close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvInfo, 1);
    layout->addLayout(buttons);
    resize(560, 480);
    // No device is accepted yet, so only the close action is enabled until Prepare succeeds.
    UpdateActions();
}

TfrmEDevice_ShowInfo::~TfrmEDevice_ShowInfo()
{
    // Does nothing if ShowDeviceInfo has already unsubscribed; m_subscribed tells.
    Unsubscribe();
    m_info->ClearAll();  // the view before the items
}

int TfrmEDevice_ShowInfo::Prepare()
{
    // The cast gives null both for a null object and for one of another class, so both end in
    // kNotADevice.
    auto* device = qobject_cast<TEDevice*>(m_deviceObject);
    if (!device) return kNotADevice;
    // A device always carries its identity and factory parameters here; the codes stay for callers
    // that hand over something half-made.
    const TEDeviceIdentify& identity = device->Identity();
    m_device = device;
    m_deviceKey = device;
    setWindowTitle(identity.name.Name + QStringLiteral(" --- № ") + device->factory.SerialText() + QStringLiteral(" --- ") +
                   Tr("Информация о приборе"));
    // The old items are dropped here, so the selection that pointed at one of them must go too.
    m_info->ClearAll();
    m_selected = nullptr;
    device->FillInfo(m_info.get());
    UpdateActions();
    return 0;
}

void TfrmEDevice_ShowInfo::Subscribe()
{
    if (m_subscribed || !m_manager) return;
    // The handler holds a guarded pointer, so an event delivered after the dialog has gone is
    // ignored.
    QPointer<TfrmEDevice_ShowInfo> self(this);
    m_manager->Subscribe(this, devevent::kMessage, SubscriptionName(), [self](int, int code, const TOnChangeMessage& r) {
        if (self) self->HandleDeviceEvent(code, r);
    });
    m_subscribed = true;
}

void TfrmEDevice_ShowInfo::Unsubscribe()
{
    if (!m_subscribed || !m_manager) return;
    m_manager->Unsubscribe(this, devevent::kMessage);
    m_subscribed = false;
}

void TfrmEDevice_ShowInfo::UpdateActions()
{
    const bool hasDevice = !m_device.isNull();
    tvInfo->setEnabled(hasDevice);
    actExpandAll->setEnabled(hasDevice);
    actCollapseAll->setEnabled(hasDevice);
    // The order matters: the device and the selection are tested before CanEditInfo uses them. Its
    // answer 0 means the value may be edited.
    actEditValue->setEnabled(hasDevice && m_selected && m_device->CanEditInfo(m_selected) == 0 && ServiceLevel());
    actClose->setEnabled(true);
}

void TfrmEDevice_ShowInfo::EditSelected()
{
    // Tested again because this runs 100 ms after the click, and the device or the selection may
    // have gone by then.
    if (!actEditValue->isEnabled() || !m_device || !m_selected) return;
    QPointer<TfrmEDevice_ShowInfo> self(this);
    // The edit waits for the device; it may leave meanwhile, and the tree with it.
    const int result = m_device->EditInfo(m_selected);
    if (!self) return;
    // A positive result reports success, a negative one failure; 0 shows no box.
    if (result > 0)
        uibox::Show(uibox::Kind::Information, Tr("Успешно"), this);
    else if (result < 0)
        uibox::Show(uibox::Kind::Error, Tr("Не удалось изменить"), this);
    if (self && m_device) m_info->Refresh();
}

void TfrmEDevice_ShowInfo::ForgetDevice()
{
    // The pointers are cleared before the tree: clearing it can call the selection handler, whose
    // UpdateActions must find no device to ask.
    m_device = nullptr;
    m_deviceKey = nullptr;
    m_selected = nullptr;
    // Bound and computed nodes read the device's sensors: they go with it.
    m_info->ClearAll();
}

void TfrmEDevice_ShowInfo::HandleDeviceEvent(int code, const TOnChangeMessage& record)
{
    // A finished exchange of any device refreshes the values; only a leaving event is matched with
    // the dialog's own device, by address, without touching the object.
    if (code == devevent::kExchange) {
        if (m_device) m_info->Refresh();
    } else if (code == devevent::kLeaving && m_deviceKey && record.device == m_deviceKey) {
        ForgetDevice();
        UpdateActions();
        // With an owner window the dialog just goes empty and disabled; the box is for a dialog
        // that has none.
        if (!m_owner) uibox::Show(uibox::Kind::Information, Tr("Устройство было отключено"), this);
    }
    UpdateActions();
}

int ShowDeviceInfo(QWidget* owner, QObject* device)
{
    TfrmEDevice_ShowInfo dialog(owner, device);
    const int code = dialog.Prepare();
    // On failure nothing has been subscribed or announced yet, so there is nothing to undo.
    if (code != 0) {
        uibox::ShowLoggedError(uibox::WorkErrorText(code), TfrmEDevice_ShowInfo::ErrorPlaceId(), owner);
        return code;
    }
    dialog.Subscribe();
    QPointer<QWidget> ownerGuard(owner);
    // Without an owner neither event is sent. sendEvent returns after delivery, so the event can
    // live on the stack.
    if (ownerGuard) {
        TDeviceInfoDialogEvent opened(&dialog);
        QCoreApplication::sendEvent(ownerGuard, &opened);
    }
    if (TheHook())
        TheHook()(dialog);
    else
        dialog.exec();
    // Sent while the dialog still exists, so the owner can let go of its pointer before the object
    // is destroyed.
    if (ownerGuard) {
        TDeviceInfoDialogEvent closed(nullptr);
        QCoreApplication::sendEvent(ownerGuard, &closed);
    }
    dialog.Unsubscribe();
    return 0;
}

namespace showinfo {
void SetRunHook(RunHook hook) { TheHook() = std::move(hook); }
}  // namespace showinfo
