// Device-interface paths as the libusb backend and Windows write them reach the path parser and the
// manager: a real gauge's arrival and removal are seen whatever the case of the markers.
#include "unitDevice_Manager.h"
#include "unitEmbedded_Master.h"
#include "unitPlatform_UsbLibusb.h"
#include "unitProc_DBCC.h"

#include <gtest/gtest.h>

#include <QObject>

#include <vector>

// Both builders get the same ids, port and GUID, so one set of expectations has to hold for either
// spelling.
TEST(UsbPaths, ParserReadsTheLibusbAndTheWindowsForm)
{
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"libusb backend", LibusbDevicePath(0x1209, 0x0001, QStringLiteral("1&2.4"), UsbMasterInterfaceGuid())},
        {"Windows, lower case", UsbDevicePath(0x1209, 0x0001, QStringLiteral("1&2.4"), UsbMasterInterfaceGuid())},
    };
    for (const Case& c : cases) {
        const TDBCCDeviceInterface r = GetDBCC()->ParseDevicePath(c.path);
        EXPECT_TRUE(r.Valid) << c.what;
        EXPECT_EQ(r.VendorId, 0x1209) << c.what;
        EXPECT_EQ(r.ProductId, 0x0001) << c.what;
        // The port goes in as 1&2.4 and comes back with ';', while the dot is left alone.
        EXPECT_EQ(r.Instance, QStringLiteral("1;2.4")) << c.what;
        EXPECT_EQ(r.ClassGuid, UsbMasterInterfaceGuid()) << c.what;
    }
    // Pins the exact spelling: ids are padded to four upper-case hex digits, so 0x00AB becomes
    // 00AB, and the GUID is in upper case with braces.
    EXPECT_EQ(LibusbDevicePath(0x1209, 0x00AB, QStringLiteral("3&1"), UsbMasterInterfaceGuid()),
              QStringLiteral("\\\\?\\USB#VID_1209&PID_00AB#3&1#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}"));
}

TEST(UsbPaths, ManagerSeesALibusbGaugeArriveAndLeave)
{
    GetApplicationMasters();
    TConnectDevices manager;
    QObject window;
    std::vector<int> codes;
    manager.Subscribe(&window, devevent::kMessage, "Main", [&](int, int code, const TOnChangeMessage& r) {
        // Messages of other kinds are dropped, so the list compared below holds interface events
        // alone, in the order they came.
        if (r.kind == TOnChangeMessage::kInterface) codes.push_back(code);
    });
    const QString path = LibusbDevicePath(0x1209, 0x0001, QStringLiteral("1&2"), UsbMasterInterfaceGuid());
    manager.InterfaceArrived(path);
    manager.InterfaceRemoved(path);
    EXPECT_EQ(codes, (std::vector<int>{devevent::kArrival, devevent::kRemoved}));
    // Locals die in reverse order, codes and window before the manager, so the shutdown is done
    // while the callback's targets still exist.
    manager.Shutdown();
}
