// The connected-gauge session the gauge and download commands share (unitCli_GaugeSession.h).
#include "unitCli_Command.h"
#include "unitCli_GaugeSession.h"

#include "UsbBackend.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Master.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitSensors_Register.h"
#include "unitSim_Control.h"

#include <QCoreApplication>
#include <QEvent>

// Finds, connects and finally releases the gauge that a command works on. Open registers the
// models, chooses the virtual bench or USB, lists the devices, creates the one at the given index
// and waits for a full poll round. Its failures set *rc and return false. The device can vanish
// while events run, so m_device is tested again after each wait. Teardown disconnects and frees
// it, then saves the bench last.
TCliGaugeSession::~TCliGaugeSession()
{
    auto manager = GetConnectDevices();
    if (m_device) manager->DisconnectDevice(m_device);
    manager->FreeDevice(m_device);
    QCoreApplication::processEvents();
    // Plain event processing can leave deleteLater requests pending, so they are sent by hand
    // before the bench is saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (auto bench = vsim::InstalledVirtualBench()) bench->save();
}

TEDeviceZORV* TCliGaugeSession::Device() const { return qobject_cast<TEDeviceZORV*>(m_device.data()); }

bool TCliGaugeSession::Open(const TCliContext& ctx, int* rc, bool needScheme)
{
    RegisterEmbeddedSensorModels();
    GetApplicationMasters();
    GetApplicationEmbeddedShemes();
    RegisterGaugeModels_ZORV();
    if (ctx.hasOption(QStringLiteral("virtual"))) {
        QString warning, error;
        if (!vsim::InstallVirtualBench(ctx.option(QStringLiteral("virtual")), {}, &warning, &error)) {
            *rc = ctx.fail(QStringLiteral("virtual bench: %1").arg(error));
            return false;
        }
    } else if (!GetConnectionHelperUSB().IsAvailable()) {
        *rc = ctx.fail(QStringLiteral("USB is not available: %1").arg(GetConnectionHelperUSB().LastLoadError()));
        return false;
    }
    bool ok = true;
    const int index = ctx.option(QStringLiteral("device"), QStringLiteral("0")).toInt(&ok);
    // Text that is not a number clears ok, and a missing option counts as 0.
    if (!ok || index < 0) {
        *rc = ctx.fail(QStringLiteral("bad --device (an index from `devices`)"));
        return false;
    }
    TDeviceSocketParamList points;
    AddUsbSearchPoints(points, {ckUSB, ckOneWire, ckManchester5});
    auto manager = GetConnectDevices();
    TEDeviceLocateList list;
    manager->LocatePoints(points, list);
    // Indexes start at 0, so with two devices found 2 is already refused.
    if (index >= list.Count()) {
        *rc = ctx.fail(QStringLiteral("no device %1 (%2 found)").arg(index).arg(list.Count()));
        return false;
    }
    m_device = CreateLocatedDevice(*manager, *list.Item(index));
    TEDeviceZORV* gauge = Device();
    if (!gauge) {
        *rc = ctx.fail(QStringLiteral("device %1 is not a gauge of the family").arg(index));
        return false;
    }
    if (m_device->Connect() != 0 || !m_device) {
        *rc = ctx.fail(QStringLiteral("the gauge did not answer"));
        return false;
    }
    gauge->StartPolling();
    const std::uint32_t target = gauge->PollRounds() + 1;
    // m_device is tested first so that gauge is not dereferenced once the device is gone.
    if (!WaitUntil([&] { return !m_device || gauge->PollRounds() >= target; }, 30000) || !m_device) {
        *rc = ctx.fail(QStringLiteral("the gauge's poll cycle did not complete"));
        return false;
    }
    // A scheme already held is not read again; polling pauses only for the read.
    if (needScheme && !gauge->CurrentSheme()) {
        gauge->StopPolling();
        gauge->ReadScheme();
        if (m_device) gauge->ResumePolling();
    }
    return true;
}
