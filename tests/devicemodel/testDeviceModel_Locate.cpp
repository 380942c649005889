// A device model on a scripted USB device through the real link and worker thread: the locate
// script against a repeater that keeps answering the search with its own record while its line
// reads another device's code (the search ends with -1 instead of going round for ever), and a
// device released while it detaches its link.
#include "unitDevice_Helper_USB.h"
#include "unitDevice_xUSB.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_MFD.h"
#include "unitEmbedded_Master.h"
#include "unitService_Thread.h"
#include "unitTest_ScriptedUsb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>

TEST(Locate, RepeaterAnsweringForItselfEndsTheSearch)
{
    constexpr std::uint32_t kRepeaterCode = 0x5A5A0101;
    auto backend = std::make_shared<ScriptedUsbBackend>();
    InstallUsbBackend(backend);
    auto slave = std::make_shared<ScriptedSlave>();
    // The search answers with the repeater's own record (its code in words 2 and 3 of the reply,
    // which begins with the address and function bytes)...
    slave->identity = QByteArray(34, '\0');
    slave->identity[2] = char(kRepeaterCode >> 24);
    slave->identity[3] = char(kRepeaterCode >> 16);
    slave->identity[4] = char(kRepeaterCode >> 8);
    slave->identity[5] = char(kRepeaterCode);
    // ...while register 256 reads another code.
    slave->registers[256] = 0x1234;
    slave->registers[257] = 0x5678;
    auto device = MakeScriptedDevice(QStringLiteral("LOCATE1"), QStringLiteral("21000042"));
    device->responder = MakeSlaveResponder(slave);
    backend->add(device);

    auto point = GetConnectionHelperUSB().ProbePoint(device->path, ckUSB);
    ASSERT_TRUE(point);
    QPointer<TEDeviceMFD> mfd = new TEDeviceMFD;
    // The master's link carries the signal of its end, so the device frees its protocol itself.
    mfd->Identity().linkClass = kLinkClassUSB;
    mfd->Identity().connectionKind = ckUSB;
    TEMaster* master = GetApplicationMasters()->FindMaster(TEDeviceMFD::MasterGuid());
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->CreateLinkFor(mfd), 0);
    TDevice* link = mfd->Link();
    link->Point().CopyFrom(*point);
    link->Point().expectedTypeCode = kRepeaterCode;

    // Today's bound is far below this; the watchdog only keeps a looping search from hanging.
    bool watchdog = false;
    QTimer::singleShot(45000, [&] {
        watchdog = true;
        if (mfd) mfd->DetachLink();
    });
    TEDeviceLocateList list;
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(mfd->LocateDevices(list), -1);
    EXPECT_FALSE(watchdog);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_GT(device->written.size(), 6);  // it did go round more than once
    delete mfd.data();
    EXPECT_TRUE(GetThreadManager().WaitEmpty(5000));
    InstallUsbBackend(nullptr);
}

TEST(Detach, DeviceReleasedDuringTheDetachWaitIsFreedAfterIt)
{
    auto backend = std::make_shared<ScriptedUsbBackend>();
    InstallUsbBackend(backend);
    auto device = MakeScriptedDevice(QStringLiteral("DETACH1"), QStringLiteral("21000043"));
    device->responder = MakeSlaveResponder(std::make_shared<ScriptedSlave>());
    backend->add(device);
    auto point = GetConnectionHelperUSB().ProbePoint(device->path, ckUSB);
    ASSERT_TRUE(point);
    QPointer<TEDeviceMFD> mfd = new TEDeviceMFD;
    auto* link = new TDeviceXUSB;
    link->Point().CopyFrom(*point);
    mfd->AttachLink(link);
    mfd->status.Set(TEDevice::kLinkAttached);
    // The detach waits for this signal (the worker's end), processing events meanwhile; a removal
    // queued before it releases the device during that wait.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    mfd->SetLinkEndSignal(ended);
    QTimer::singleShot(0, [&] { mfd->Release(); });
    QTimer::singleShot(300, [ended] { *ended = true; });
    mfd->DetachLink();
    EXPECT_TRUE(mfd) << "freed while it was detaching";
    for (int i = 0; i < 3 && mfd; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(mfd) << "the release was not carried out after the detach";
    delete mfd.data();
    EXPECT_TRUE(GetThreadManager().WaitEmpty(5000));
    InstallUsbBackend(nullptr);
}
