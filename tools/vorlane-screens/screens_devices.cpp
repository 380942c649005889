// Screens of the device windows: the connection wizard's pages and log on the bench, the device
// choice with two gauges of one model and an unknown type, the connected panel with the bench's
// gauges arranged.
#include "unitScreens.h"

#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_ZORV_Vidget.h"
#include "unitEmbedded_Device_Connect.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_SelectDevice.h"
#include "unitEmbedded_Device_VidgetList.h"

#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Makes one selected search point of the USB link class for each of the three connection kinds.
// The caller owns the list and must keep it alive while LocatePoints reads it.
std::unique_ptr<TDeviceSocketParamList> AllPoints()
{
    auto points = std::make_unique<TDeviceSocketParamList>();
    for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = kLinkClassUSB;
        p->connectionKind = kind;
        p->selected = true;
        // The path is text made from the kind, not taken from a device that was found.
        p->path = ConnectionKindText(kind);
        points->Add(std::move(p));
    }
    return points;
}

void ReleaseAll(TScreenContext& ctx)
{
    auto manager = GetConnectDevices();
    // Counting down keeps the remaining indexes valid if a release takes its entry out at once:
    // three devices are released as 2, 1, 0, while counting up would skip one.
    for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
    ctx.WaitFor([manager] { return manager->DeviceCount() == 0; }, 10000);
}

// A panel of its own: the list lives as long as the panel.
class TPanel : public QScrollArea {
public:
    TPanel()
    {
        auto* box = new QWidget;
        // This is only a starting size: once setWidgetResizable is on, the scroll area fits the
        // box to its viewport.
        box->resize(1000, 300);
        setWidget(box);
        setWidgetResizable(true);
        list = new TVidgetList(box, this);
    }
    TVidgetList* list;
};

}  // namespace

// The wizard is never stepped on here, so it stays on the page it opens with.
VORLANE_SCREEN(screenDevicesWizardWelcome, "devices_wizard_welcome", "The connection wizard's first page")
{
    auto* w = new TfrmEDevice_Connect;
    ctx.Settle(150);
    return w;
}

VORLANE_SCREEN(screenDevicesWizardKinds, "devices_wizard_kinds", "The connection kinds to search, all ticked")
{
    auto* w = new TfrmEDevice_Connect;
    w->show();
    w->Next();
    // The search option has to be set between the two Next calls, because the second one leaves
    // this page for the list of kinds.
    w->SetSeek(true);
    w->Next();
    for (int i = 0; i < w->SocketTypeCount(); ++i) w->TickSocketType(i, true);
    ctx.Settle(150);
    return w;
}

VORLANE_SCREEN(screenDevicesWizardLog, "devices_wizard_log", "The step log after a search over every kind on the bench")
{
    // The hook answers the device choice in the user's place: it takes row 0 and accepts. It must
    // be in place before the Next that starts the search, and it is not tied to one wizard, so it
    // is cleared once the wizard is idle.
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Accepted);
    });
    auto* w = new TfrmEDevice_Connect;
    w->show();
    w->Next();
    w->SetSeek(true);
    w->Next();
    for (int i = 0; i < w->SocketTypeCount(); ++i) w->TickSocketType(i, true);
    w->Next();
    // Both tests are needed for idle: no action still waiting to run and none running now.
    ctx.WaitFor([w] { return w->PendingAction() == 0 && !w->Busy(); }, 30000);
    selectdevice::SetRunHook({});
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenDevicesWizardDone, "devices_wizard_done", "The wizard's last page with the gauge started and its widget")
{
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Accepted);
    });
    auto* w = new TfrmEDevice_Connect;
    w->show();
    w->Next();
    w->SetSeek(true);
    w->Next();
    // Only the first kind is ticked, which is enough to find one gauge to start.
    w->TickSocketType(0, true);
    w->Next();
    ctx.WaitFor([w] { return w->PendingAction() == 0 && !w->Busy(); }, 30000);
    selectdevice::SetRunHook({});
    // The search is over, so this step goes on with the chosen device; the same idle test then
    // covers its start.
    w->Next();
    ctx.WaitFor([w] { return w->PendingAction() == 0 && !w->Busy(); }, 30000);
    if (auto* g = qobject_cast<TEDeviceZORV*>(w->Device())) {
        // One round more than now: with 4 rounds done, the wait ends at 5, so the widget has fresh
        // values. A missing device or one of another class fails the cast and skips the wait.
        const std::uint32_t target = g->PollRounds() + 1;
        // The device is tested before g is touched, since it may go away during the wait.
        ctx.WaitFor([w, g, target] { return !w->Device() || g->PollRounds() >= target; }, 20000);
    }
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenDevicesSelect, "devices_select_device", "The device choice: two gauges of one model and an unknown type")
{
    // Shared, so that the lambda on the dialog's destroyed signal can hold the list after this
    // function has returned.
    auto list = std::make_shared<TEDeviceLocateList>();
    auto points = AllPoints();
    GetConnectDevices()->LocatePoints(*points, *list);
    // Both made-up entries are cloned from item 0, so at least one real gauge is needed.
    if (list->Count() == 0) {
        ctx.failure = QStringLiteral("no gauge located on the bench");
        return nullptr;
    }
    // A second gauge of the first one's model (another serial) and one of a type nobody registered.
    auto twin = std::make_unique<TEDeviceLocate>();
    // A clone, so that the new serial leaves the first entry as it was: 1000 there gives 1007
    // here.
    twin->identity = list->Item(0)->identity->Clone();
    twin->identity->factory.serial += 7;
    if (list->Item(0)->point) twin->point = list->Item(0)->point->Clone();
    auto unknown = std::make_unique<TEDeviceLocate>();
    unknown->identity = list->Item(0)->identity->Clone();
    unknown->identity->name = TName();
    unknown->identity->model.guid = TEGUID(0x5A0000EE, 0, 0, {});
    unknown->identity->factory.serial = 31000009;
    // Read before anything is added, so the last item is still a located gauge and not the twin.
    if (list->Item(list->Count() - 1)->point) unknown->point = list->Item(list->Count() - 1)->point->Clone();
    list->Add(std::move(twin));
    list->Add(std::move(unknown));
    auto* w = new TfrmEDevice_SelectDevice(*list);
    // The list outlives the dialog's grab.
    QObject::connect(w, &QObject::destroyed, [list] {});
    w->resize(640, 240);
    ctx.Settle(100);
    return w;
}

VORLANE_SCREEN(screenDevicesPanel, "devices_connected_panel", "The bench's three gauges connected and arranged, live values")
{
    auto manager = GetConnectDevices();
    auto points = AllPoints();
    TEDeviceLocateList list;
    manager->LocatePoints(*points, list);
    auto* panel = new TPanel;
    panel->resize(1000, 330);
    panel->show();
    std::vector<QPointer<TEDevice>> devices;
    for (int i = 0; i < list.Count(); ++i) {
        QPointer<TEDevice> d = manager->CreateDevice(*list.Item(i)->identity);
        if (!d) continue;
        TDevice* link = d->Link();
        // CopyFrom overwrites the whole point, so the expected type code is saved first. A
        // non-zero code is put back after the copy; with zero, the located point's own code stays.
        const std::uint32_t expected = link->Point().expectedTypeCode;
        link->Point().CopyFrom(*list.Item(i)->point);
        if (expected) link->Point().expectedTypeCode = expected;
        // The device can vanish while it starts, so the pointer is tested again after the call.
        if (manager->StartDevice(d) == 0 && d) {
            devices.push_back(d);
            panel->list->AddDevice(d);
        }
    }
    // Set before the count check, so the devices are released after a failure too.
    ctx.cleanup = [&ctx] { ReleaseAll(ctx); };
    if (panel->list->Count() != 3) {
        ctx.failure = QStringLiteral("%1 gauge widget(s) instead of 3").arg(panel->list->Count());
        return panel;
    }
    for (auto& d : devices)
        if (auto* g = qobject_cast<TEDeviceZORV*>(d.data())) {
            const std::uint32_t target = g->PollRounds() + 1;
            ctx.WaitFor([d, g, target] { return !d || g->PollRounds() >= target; }, 20000);
        }
    panel->list->Arrange();
    ctx.Settle(200);
    return panel;
}
