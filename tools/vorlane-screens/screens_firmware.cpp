// The firmware update's progress panel, with its abort button, half-way through a real update of a
// wellhead gauge. The bench's own gauges are at work after the demo road (a working gauge refuses
// its loader), so the screen plugs a stopped gauge of its own for the while and takes it away
// after. The panel is pictured half-way; then its abort button is clicked and the question
// answered yes: the update must end abandoned, or the screen fails (the button does nothing).
#include "unitScreens.h"

#include "unitEmbedded_Device_MFD_Firmware.h"
#include "unitFirmware_Update.h"
#include "unitProcess.h"

#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitSim_Control.h"
#include "unitSim_Firmware.h"
#include "unitSim_GaugeCore.h"
#include "unitSim_UsbDevice.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

namespace {

TEDeviceZORV* ConnectSerial(std::uint32_t serial)
{
    auto manager = GetConnectDevices();
    TDeviceSocketParamList points;
    AddUsbSearchPoints(points, {ckUSB});
    TEDeviceLocateList list;
    manager->LocatePoints(points, list);
    int at = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Item(i)->identity->factory.serial == serial) at = i;
    if (at < 0) return nullptr;
    QPointer<TEDevice> d = CreateLocatedDevice(*manager, *list.Item(at));
    if (!d || manager->StartDevice(d) != 0 || !d) return nullptr;
    return qobject_cast<TEDeviceZORV*>(d.data());
}

void ReleaseAll(TScreenContext& ctx, const QString& path)
{
    auto manager = GetConnectDevices();
    for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
    ctx.WaitFor([manager] { return manager->DeviceCount() == 0; }, 10000);
    if (ctx.bench && !path.isEmpty()) ctx.bench->bus().removeDevice(path);
}

void ClickAt(QWidget& w, QPoint local)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

}  // namespace

VORLANE_SCREEN(screenFirmwareProgress, "gauge_firmware_progress",
               "The progress window of a firmware update with its abort button, half the file sent")
{
    if (!ctx.bench) {
        ctx.failure = "the tour runs without a bench";
        return nullptr;
    }
    auto gauge = std::make_shared<vsim::GaugeCore>(vsim::GaugeModel::ZW1, 90);
    const std::uint32_t serial = gauge->state().serial;
    const QString path = ctx.bench->bus().addDirectGauge(gauge)->path();
    ctx.cleanup = [&ctx, path] { ReleaseAll(ctx, path); };
    auto* panel = dynamic_cast<TProcess*>(GetProcess().get());
    if (!panel) {
        ctx.failure = "the progress panel is not installed";
        return nullptr;
    }
    ctx.Settle(300);  // the new gauge's arrival
    QPointer<TEDeviceZORV> device = ConnectSerial(serial);
    if (!device) {
        ctx.failure = "the screen's own wellhead gauge did not connect";
        return nullptr;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("ZW1-2.0.0.1.fwu");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(vsim::makeFirmwareFile(device->Identity().factory.typeCode, {2, 0, 0, 1}, 0, 12000)) < 0) {
            ctx.failure = "no firmware file";
            return nullptr;
        }
    }
    // Half-way: picture the panel, then the operator abandons the update.
    QPixmap picture;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const TProcessParams p = panel->GetParams();
        if (!picture.isNull() || !panel->isVisible() || !p.abortButton || p.maximum <= 0 || p.position * 2 < p.maximum)
            return;
        picture = panel->grab();
        ClickAt(*panel, panel->Layout().abort.center());
    });
    watch.start(5);
    firmwareui::Hooks().askYesNo = [](QWidget*, const QString&) { return true; };
    const int result = firmwareui::RunFirmwareUpdate(nullptr, device, file);
    firmwareui::Hooks() = {};
    watch.stop();
    if (picture.isNull()) {
        ctx.failure = QStringLiteral("the update never reached half-way with the abort button shown (%1)").arg(result);
        return nullptr;
    }
    if (result != firmware::kAbandoned) {
        ctx.failure = QStringLiteral("the abort button did not stop the update (%1)").arg(result);
        return nullptr;
    }
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(picture.size() / picture.devicePixelRatio());
    return label;
}
