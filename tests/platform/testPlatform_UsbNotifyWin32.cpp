// Device arrival and removal on Windows: the notifier's message-only window, sent synthetic
// WM_DEVICECHANGE messages, rescans only for the watched class and reports the difference with
// the paths its enumeration gives; the libusb backend starts one and takes it down with itself.
#include "unitPlatform_UsbDeviceNotify_Win32.h"
#include "unitPlatform_UsbLibusb.h"

#include "unitTestWait.h"

#include <gtest/gtest.h>

#include <QThread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// GUID_DEVINTERFACE_USB_DEVICE: every USB device has an interface of this class; not ours.
const TEGUID kForeignClass(0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED});

// Windows' own path of an interface: another instance part than the backend's "<bus>&<ports>".
const QString kWindowsPath = QStringLiteral(
    "\\\\?\\USB#VID_1209&PID_0001#6&2F3A1B0C&0&2#{09799E2D-B78A-4E7D-8F88-C2C2138414F0}");

QString pathAt(const char* instance)
{
    return LibusbDevicePath(0x1209, 0x0001, QString::fromLatin1(instance), UsbMasterInterfaceGuid());
}

// A DEV_BROADCAST_DEVICEINTERFACE_W with its name, as the system sends it.
std::vector<std::byte> interfaceRecord(const TEGUID& cls, const QString& name)
{
    const std::wstring text = name.toStdWString();
    const std::size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (text.size() + 1) * sizeof(wchar_t);
    std::vector<std::byte> bytes(size);
    auto* r = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
    r->dbcc_size = DWORD(size);
    r->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    r->dbcc_classguid.Data1 = cls.data1;
    r->dbcc_classguid.Data2 = cls.data2;
    r->dbcc_classguid.Data3 = cls.data3;
    std::memcpy(r->dbcc_classguid.Data4, cls.data4.data(), 8);
    std::memcpy(r->dbcc_name, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return bytes;
}

void sendDeviceChange(quintptr window, WPARAM event, const void* record)
{
    SendMessageW(reinterpret_cast<HWND>(window), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record));
}

// The notifier windows of this process: message-only windows of every process can be found, and
// other tests run beside this one.
std::vector<HWND> ownNotifierWindows()
{
    const std::wstring cls = UsbDeviceNotifierWin32::windowClassName().toStdWString();
    std::vector<HWND> mine;
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, cls.c_str(), nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, cls.c_str(), nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) mine.push_back(w);
    }
    return mine;
}

struct Reported {
    QString path;
    bool arrived;
    bool operator==(const Reported&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reported& r)
{
    return os << (r.arrived ? "+" : "-") << r.path.toStdString();
}

// A notifier over a scripted enumeration: each rescan takes the next list (the last one repeats).
struct Scripted {
    QList<QStringList> lists;
    int asked = 0;
    std::vector<Reported> reports;
    std::unique_ptr<UsbDeviceNotifierWin32> notifier;

    explicit Scripted(QList<QStringList> script) : lists(std::move(script))
    {
        notifier = std::make_unique<UsbDeviceNotifierWin32>(
            QList<TEGUID>{UsbMasterInterfaceGuid(), UsbMasterInterfaceGuid()},
            [this] { return lists.value(std::min<int>(asked++, int(lists.size()) - 1)); },
            [this](const QString& path, bool arrived) { reports.push_back({path, arrived}); });
    }
};

}  // namespace

TEST(UsbNotifyWin32, RescansOnlyForArrivalOrRemovalOfTheWatchedClass)
{
    Scripted s({QStringList{}});
    ASSERT_TRUE(s.notifier->start());
    ASSERT_TRUE(s.notifier->start());  // idempotent: one window, one first enumeration
    ASSERT_NE(s.notifier->window(), 0u);
    EXPECT_EQ(s.asked, 1);

    const auto ours = interfaceRecord(UsbMasterInterfaceGuid(), kWindowsPath);
    const auto foreign = interfaceRecord(kForeignClass, kWindowsPath);
    DEV_BROADCAST_HDR volume{};
    volume.dbch_size = sizeof volume;
    volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
    const struct {
        const char* what;
        WPARAM event;
        const void* record;
        bool rescans;
    } cases[] = {
        {"arrival of our class", DBT_DEVICEARRIVAL, ours.data(), true},
        {"removal of our class", DBT_DEVICEREMOVECOMPLETE, ours.data(), true},
        {"arrival of a foreign class", DBT_DEVICEARRIVAL, foreign.data(), false},
        {"removal of a foreign class", DBT_DEVICEREMOVECOMPLETE, foreign.data(), false},
        {"query-remove of our class", DBT_DEVICEQUERYREMOVE, ours.data(), false},
        {"removal pending of our class", DBT_DEVICEREMOVEPENDING, ours.data(), false},
        {"device nodes changed", DBT_DEVNODES_CHANGED, nullptr, false},
        {"arrival of a volume", DBT_DEVICEARRIVAL, &volume, false},
        {"arrival without a record", DBT_DEVICEARRIVAL, nullptr, false},
    };
    for (const auto& c : cases) {
        const int before = s.asked;
        sendDeviceChange(s.notifier->window(), c.event, c.record);
        EXPECT_EQ(s.asked - before, c.rescans ? 1 : 0) << c.what;
        EXPECT_EQ(s.notifier->rescans(), s.asked) << c.what;
    }
    EXPECT_TRUE(s.reports.empty());  // nothing came or went in the enumeration
}

TEST(UsbNotifyWin32, ReportsTheDifferenceWithTheEnumeratedPaths)
{
    const QString a = pathAt("1&1"), b = pathAt("1&2.4"), c = pathAt("2&3");
    Scripted s({{a}, {a, b, c}, {c}, {c}, {b, c}});
    ASSERT_TRUE(s.notifier->start());
    const auto ours = interfaceRecord(UsbMasterInterfaceGuid(), kWindowsPath);
    const struct {
        WPARAM event;
        std::vector<Reported> expected;  // removals first, then arrivals, in enumeration order
    } steps[] = {
        {DBT_DEVICEARRIVAL, {{b, true}, {c, true}}},
        {DBT_DEVICEREMOVECOMPLETE, {{a, false}, {b, false}}},
        {DBT_DEVICEARRIVAL, {}},  // a change seen already is not told twice
        {DBT_DEVICEREMOVECOMPLETE, {{b, true}}},  // whatever the event, the difference is told
    };
    for (const auto& step : steps) {
        s.reports.clear();
        sendDeviceChange(s.notifier->window(), step.event, ours.data());
        EXPECT_EQ(s.reports, step.expected) << "event " << step.event;
    }
}

TEST(UsbNotifyWin32, MessagesReachTheWindowThroughTheQtEventLoop)
{
    // The system's notification comes from another thread; a message sent across threads is handed
    // to the window only while its own thread takes messages, which Qt's dispatcher does here.
    Scripted s({QStringList{}, {pathAt("1&5")}});
    ASSERT_TRUE(s.notifier->start());
    const quintptr w = s.notifier->window();
    const auto ours = interfaceRecord(UsbMasterInterfaceGuid(), kWindowsPath);
    QThread* system = QThread::create([w, &ours] { sendDeviceChange(w, DBT_DEVICEARRIVAL, ours.data()); });
    system->start();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !s.reports.empty(); }, 5000));
    EXPECT_TRUE(system->wait(5000));
    delete system;
    EXPECT_EQ(s.reports, (std::vector<Reported>{{pathAt("1&5"), true}}));
}

TEST(UsbNotifyWin32, WindowGoesWithTheNotifier)
{
    // On its own thread: destroyed at once.
    {
        Scripted s({QStringList{}});
        ASSERT_TRUE(s.notifier->start());
        const HWND w = reinterpret_cast<HWND>(s.notifier->window());
        EXPECT_TRUE(IsWindow(w));
        s.notifier.reset();
        EXPECT_FALSE(IsWindow(w));
    }
    // From another thread: no report runs after, and the window closes when its thread pumps.
    {
        Scripted s({QStringList{}, {pathAt("1&7")}});
        ASSERT_TRUE(s.notifier->start());
        const quintptr w = s.notifier->window();
        std::unique_ptr<UsbDeviceNotifierWin32> taken = std::move(s.notifier);
        QThread* other = QThread::create([&taken] { taken.reset(); });
        other->start();
        ASSERT_TRUE(other->wait(5000));
        delete other;
        const auto ours = interfaceRecord(UsbMasterInterfaceGuid(), kWindowsPath);
        sendDeviceChange(w, DBT_DEVICEARRIVAL, ours.data());  // before the close is delivered
        EXPECT_EQ(s.asked, 1);
        EXPECT_TRUE(s.reports.empty());
        EXPECT_TRUE(testsupport::WaitFor([&] { return !IsWindow(reinterpret_cast<HWND>(w)); }, 5000));
    }
    // A report that destroys the notifier ends the reports of that rescan.
    {
        const QList<QStringList> lists{{}, {pathAt("1&1"), pathAt("1&2")}};
        int asked = 0;
        int calls = 0;
        std::unique_ptr<UsbDeviceNotifierWin32> n;
        n = std::make_unique<UsbDeviceNotifierWin32>(
            QList<TEGUID>{UsbMasterInterfaceGuid()}, [&] { return lists.value(std::min(asked++, 1)); },
            [&](const QString&, bool) {
                ++calls;
                n.reset();
            });
        ASSERT_TRUE(n->start());
        const HWND w = reinterpret_cast<HWND>(n->window());
        const auto ours = interfaceRecord(UsbMasterInterfaceGuid(), kWindowsPath);
        sendDeviceChange(reinterpret_cast<quintptr>(w), DBT_DEVICEARRIVAL, ours.data());
        EXPECT_EQ(calls, 1);  // two paths arrived; the first report ended it
        EXPECT_EQ(n, nullptr);
        EXPECT_FALSE(IsWindow(w));
    }
}

TEST(UsbNotifyWin32, LibusbBackendWatchesTheAllowedClassesWithAWindowOfItsOwn)
{
    const std::vector<HWND> before = ownNotifierWindows();
    auto backend = CreateLibusbBackend({{0x1209, 0x0001, UsbMasterInterfaceGuid()}, {0x1209, 0x0002, kForeignClass}});
    if (!backend->isAvailable()) GTEST_SKIP() << backend->lastError().toStdString();
    int told = 0;
    QObject::connect(backend.get(), &UsbBackend::interfaceArrived, [&](const QString&) { ++told; });
    QObject::connect(backend.get(), &UsbBackend::interfaceRemoved, [&](const QString&) { ++told; });
    ASSERT_TRUE(backend->startNotifications());
    ASSERT_TRUE(backend->startNotifications());  // idempotent
    std::vector<HWND> made;
    for (HWND w : ownNotifierWindows())
        if (std::find(before.begin(), before.end(), w) == before.end()) made.push_back(w);
    ASSERT_EQ(made.size(), 1u);
    const HWND w = made.front();

    // No gauge is plugged in here: a rescan finds the same (empty) set and tells nothing.
    for (const TEGUID& c : {UsbMasterInterfaceGuid(), kForeignClass}) {
        const auto record = interfaceRecord(c, kWindowsPath);
        sendDeviceChange(reinterpret_cast<quintptr>(w), DBT_DEVICEARRIVAL, record.data());
    }
    EXPECT_EQ(told, 0);

    backend.reset();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(ownNotifierWindows(), before);
}
