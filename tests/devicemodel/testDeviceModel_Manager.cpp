// The device manager's serial-port arrival and removal, and its own subscription of the main window.
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Ports.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {
// One port event as the subscriber saw it. The message and the device are left out because the
// callback checks them itself.
struct TEvent {
    int code;
    std::uint8_t kind;
    int number;
    // Lets a whole vector of events be compared at once, so order and count are checked along with
    // the values.
    bool operator==(const TEvent&) const = default;
};
}  // namespace

TEST(PortWatcher, ReportsTheDifferencesBetweenLooks)
{
    struct Case {
        const char* what;
        QList<QStringList> looks;  // the first look only learns
        QStringList expected;      // "+NAME" arrived, "-NAME" removed, in order
    };
    const Case cases[] = {
        {"present at start is no arrival", {{"COM1", "COM2"}, {"COM1", "COM2"}}, {}},
        {"one arrives", {{"COM1"}, {"COM1", "COM7"}}, {"+COM7"}},
        {"one goes", {{"COM1", "COM7"}, {"COM7"}}, {"-COM1"}},
        {"removals before arrivals", {{"COM1"}, {"COM2"}}, {"-COM1", "+COM2"}},
        {"back again", {{}, {"COM3"}, {}, {"COM3"}}, {"+COM3", "-COM3", "+COM3"}},
        {"duplicates count once", {{}, {"COM4", "COM4"}}, {"+COM4"}},
    };
    for (const Case& c : cases) {
        TPortWatcher w;
        int look = 0;
        // `look` is captured by reference, so moving the index on changes what the watcher sees at
        // its next look.
        w.SetLister([&] { return c.looks[look]; });
        QStringList seen;
        QObject::connect(&w, &TPortWatcher::portArrived, [&](const QString& n) { seen << "+" + n; });
        QObject::connect(&w, &TPortWatcher::portRemoved, [&](const QString& n) { seen << "-" + n; });
        // Index 0 is still current here, so this look becomes the baseline. The long interval
        // leaves the later looks to the explicit polls.
        w.Start(60000);
        EXPECT_TRUE(w.IsWatching());
        // "back again" polls three times after an empty baseline: COM3 appears, vanishes and
        // appears again, giving "+COM3", "-COM3", "+COM3".
        for (look = 1; look < c.looks.size(); ++look) w.Poll();
        EXPECT_EQ(seen, c.expected) << c.what;
        w.Stop();
        EXPECT_FALSE(w.IsWatching());
    }
}

TEST(DeviceManager, PortArrivalAndRemovalReachTheSubscribers)
{
    TConnectDevices manager;
    manager.WatchPorts(true, 60000);
    TPortWatcher* w = manager.PortWatcher();
    ASSERT_NE(w, nullptr);
    QStringList ports;
    w->SetLister([&] { return ports; });
    // Starting again after the lister is replaced makes the empty list the baseline. Names learnt
    // by the earlier start would otherwise come out as removals at the first poll.
    w->Start(60000);

    QObject window;
    std::vector<TEvent> events;
    manager.Subscribe(&window, 1324, "Main", [&](int message, int code, const TOnChangeMessage& r) {
        EXPECT_EQ(message, 1324);
        EXPECT_EQ(r.device, nullptr);
        events.push_back({code, r.kind, r.number});
    });
    ports = {"com12"};
    w->Poll();
    ports = {};
    w->Poll();
    ports = {"ttyUSB0"};  // a name without a COM number carries 0
    w->Poll();
    // Arrivals carry 1326 and removals 1328. The lower-case "com12" still yields number 12, and an
    // unchanged list between polls would add nothing.
    EXPECT_EQ(events, (std::vector<TEvent>{{1326, TOnChangeMessage::kPort, 12},
                                           {1328, TOnChangeMessage::kPort, 12},
                                           {1326, TOnChangeMessage::kPort, 0}}));
    manager.Shutdown();
    EXPECT_FALSE(w->IsWatching());
}

TEST(DeviceManager, OwnSubscriptionOfTheMainWindow)
{
    TConnectDevices manager;
    QObject mainWindow, other;
    int own = 0, main = 0, others = 0;
    manager.SetMainWindow(&mainWindow, [&](int message, int, const TOnChangeMessage&) {
        EXPECT_EQ(message, 1324);
        ++own;
    });
    // Both handlers raise `own`, so if the first one survived, the single report below would count
    // 2.
    manager.SetMainWindow(&mainWindow, [&](int, int, const TOnChangeMessage&) { ++own; });  // replaces
    const auto subs = manager.Subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].name, "TConDevices");
    EXPECT_EQ(subs[0].message, 1324);
    EXPECT_EQ(subs[0].key, &mainWindow);

    manager.ReportChange(nullptr, nullptr, 1329);
    EXPECT_EQ(own, 1);

    // The main window subscribes itself as well: each event still arrives once; another window too.
    manager.Subscribe(&mainWindow, 1324, "Main", [&](int, int, const TOnChangeMessage&) { ++main; });
    manager.Subscribe(&other, 1324, "Other", [&](int, int, const TOnChangeMessage&) { ++others; });
    manager.ReportChange(nullptr, nullptr, 1329);
    // `own` was already 1, so a sum of 2 means exactly one of the window's two handlers ran. The
    // test leaves open which one.
    EXPECT_EQ(own + main, 2);
    EXPECT_EQ(others, 1);
    manager.ReportChange(&mainWindow, nullptr, 1329);  // the sender is left out under both names
    EXPECT_EQ(own + main, 2);
    EXPECT_EQ(others, 2);

    // A null window removes just the manager's own entry; "Main" and "Other" remain.
    manager.SetMainWindow(nullptr, {});
    EXPECT_EQ(manager.Subscriptions().size(), 2u);
    // Registered again so that the shutdown has an own entry to drop.
    manager.SetMainWindow(&mainWindow, [&](int, int, const TOnChangeMessage&) { ++own; });
    manager.Shutdown();  // drops the own subscription with all the others
    EXPECT_TRUE(manager.Subscriptions().empty());
}
