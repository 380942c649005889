// The USB seam: Windows-form paths, the process-wide backend selection, the allowed VID:PID setting
// and the libusb backend's behaviour on a machine without our devices.
#include "UsbBackend.h"
#include "unitPlatform_UsbLibusb.h"

#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Exercises the USB seam without any hardware: path formatting, the process-wide choice of
// backend, the list of allowed devices and the libusb backend asked for a pair that is not there.
// NullBackend lists nothing and refuses to open anything, so only the identity of the returned
// object matters in the selection test. The chosen backend, the environment variable and the
// config file outlive a single test, so the tests that change them put a usable state back at the
// end.
class NullBackend : public UsbBackend {
public:
    QString backendName() const override { return QStringLiteral("null"); }
    QStringList enumerateInterfaces(const TEGUID&) override { return {}; }
    std::unique_ptr<UsbDeviceHandle> open(const QString&, UsbResult* r) override
    {
        // The result pointer is optional, so the reason is written only when the caller passed
        // one.
        if (r) *r = UsbResult::NotFound;
        return nullptr;
    }
    bool startNotifications() override { return false; }
};

}  // namespace

TEST(UsbSeam, WindowsFormPath)
{
    const QString p = UsbDevicePath(0x1209, 0x0002, QStringLiteral("7&1C2A3F40&0&2"), UsbMasterInterfaceGuid());
    EXPECT_EQ(p, QStringLiteral("\\\\?\\usb#vid_1209&pid_0002#7&1C2A3F40&0&2#{09799e2d-b78a-4e7d-8f88-c2c2138414f0}"));
    const std::uint8_t ports[] = {2, 4};
    // The last argument is the number of ports to use: two give "2.4" after the "&", while a count
    // of zero ignores the array and gives "0".
    EXPECT_EQ(LibusbInstance(1, ports, 2), QStringLiteral("1&2.4"));
    EXPECT_EQ(LibusbInstance(3, ports, 0), QStringLiteral("3&0"));
    EXPECT_STREQ(UsbResultName(UsbResult::TimedOut), "TimedOut");
}

TEST(UsbSeam, InstalledBackendWinsOverTheDefault)
{
    int made = 0;
    // The factory refers to the local counter, so it has to be replaced before this test returns;
    // the null factory set further down does that.
    SetDefaultUsbBackendFactory([&] {
        ++made;
        return std::make_shared<NullBackend>();
    });
    auto def = GetUsbBackend();
    ASSERT_TRUE(def);
    EXPECT_EQ(GetUsbBackend(), def);  // made once
    EXPECT_EQ(made, 1);
    auto mine = std::make_shared<NullBackend>();
    InstallUsbBackend(mine);
    EXPECT_EQ(GetUsbBackend(), mine);
    EXPECT_EQ(InstalledUsbBackend(), mine);
    InstallUsbBackend(nullptr);
    // Installing null withdraws the explicit choice, and the default made earlier comes back as
    // the same object.
    EXPECT_EQ(GetUsbBackend(), def);
    SetDefaultUsbBackendFactory(nullptr);
    // Clearing the factory also drops the cached default: the result is null although def still
    // keeps that object alive.
    EXPECT_EQ(GetUsbBackend(), nullptr);
    EXPECT_FALSE(HasDefaultUsbBackendFactory());
    UseLibusbBackendByDefault();
    EXPECT_TRUE(HasDefaultUsbBackendFactory());
}

TEST(UsbAllowedDevices, ParseEntries)
{
    int skipped = -1;
    // Commas, semicolons and line ends separate entries, a GUID may follow the pair, and # hides
    // the rest of its line. Numbers are hexadecimal with optional leading zeros, so "1209:1"
    // equals "1209:0001", while 12345 does not fit in 16 bits. Repeats are dropped without being
    // counted as skipped.
    const auto list = ParseUsbAllowedDevices(
        QStringLiteral("1209:0001, 0483:5740 {A5DCBF10-6530-11D2-901F-00C04FB951ED}; bogus\n"
                       "# a comment 1111:2222\n1209:1 # trailing\n12345:1\n1209:0001"),
        &skipped);
    ASSERT_EQ(list.size(), 2);  // "1209:1" and the last entry repeat the first
    EXPECT_EQ(list[0].vendorId, 0x1209);
    EXPECT_EQ(list[0].productId, 0x0001);
    EXPECT_EQ(list[0].interfaceGuid, UsbMasterInterfaceGuid());
    EXPECT_EQ(list[1].vendorId, 0x0483);
    EXPECT_EQ(list[1].interfaceGuid.toString(), QStringLiteral("{A5DCBF10-6530-11D2-901F-00C04FB951ED}"));
    EXPECT_EQ(skipped, 2);              // "bogus" and "12345:1"
}

TEST(UsbAllowedDevices, SettingSources)
{
    // An inherited value would outrank both the file and the built-in list checked next.
    qunsetenv("VORLANE_USB_DEVICES");
    EXPECT_EQ(LoadUsbAllowedDevices(), DefaultUsbAllowedDevices());
    // The user's file (the tests' private config folder).
    const QString dir = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("vorlane"));
    QDir().mkpath(dir);
    ASSERT_TRUE(testsupport::writeAll(dir + QStringLiteral("/usb-devices.conf"), "# installer\nabcd:0010\n"));
    auto list = LoadUsbAllowedDevices();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].vendorId, 0xABCD);
    // The environment wins.
    qputenv("VORLANE_USB_DEVICES", "1209:0002");
    // The variable replaces the file's list and is not merged with it: one entry comes back, not
    // two.
    list = LoadUsbAllowedDevices();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].productId, 0x0002);
    qunsetenv("VORLANE_USB_DEVICES");
    QFile::remove(dir + QStringLiteral("/usb-devices.conf"));
}

TEST(LibusbBackend, NothingOfOursHereAndNothingElseTouched)
{
    // An allowed pair that no machine has: enumeration is empty and open finds nothing, whether or
    // not libusb can see a bus here.
    auto b = CreateLibusbBackend({{0xFFFE, 0xFFFD, UsbMasterInterfaceGuid()}});
    EXPECT_EQ(b->backendName(), QStringLiteral("libusb"));
    EXPECT_TRUE(b->enumerateInterfaces(UsbMasterInterfaceGuid()).isEmpty());
    // Starting from Ok shows that the failed open really wrote a result.
    UsbResult r = UsbResult::Ok;
    EXPECT_EQ(b->open(UsbDevicePath(0xFFFE, 0xFFFD, QStringLiteral("1&1"), UsbMasterInterfaceGuid()), &r), nullptr);
    EXPECT_NE(r, UsbResult::Ok);
    EXPECT_EQ(b->open(QStringLiteral("COM3"), &r), nullptr);
    EXPECT_NE(r, UsbResult::Ok);
    if (!b->isAvailable()) {
        EXPECT_FALSE(b->lastError().isEmpty());
    }
    b->startNotifications();  // hotplug where libusb has it; stopping happens on destruction
}
