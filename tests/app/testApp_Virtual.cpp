// The --virtual option: found on the command line, installs the bench before the start-up list, so
// the device manager watches the bench and finds its gauges; and the program starts and quits on it.
#include "unitApp_Services.h"
#include "unitApp_Virtual.h"

#include "UsbBackend.h"
#include "unitApplicationDB.h"
#include "unitEDevice_MFD_ZORV_Models.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Types.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_MFD.h"
#include "unitSim_Control.h"

#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(VirtualOption, FoundOnTheCommandLine)
{
    struct Case {
        QStringList args;
        bool found;
        QString value;
    };
    const Case cases[] = {
        {{"Vorlane"}, false, ""},
        {{"Vorlane", "--virtual"}, true, ""},
        {{"Vorlane", "--virtual=/tmp/b.json"}, true, "/tmp/b.json"},
        {{"Vorlane", "--virtual=a", "--virtual=b"}, true, "b"},  // the last one wins
        {{"Vorlane", "--virtualx"}, false, ""},
        {{"Vorlane", "virtual"}, false, ""},
        {{"Vorlane", "--virtual="}, true, ""},  // empty: the default bench file
    };
    for (const Case& c : cases) {
        QString value = "untouched";
        EXPECT_EQ(FindVirtualOption(c.args, &value), c.found) << c.args.join(' ').toStdString();
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.args.join(' ').toStdString();
        }
    }
    QString message = "untouched";
    EXPECT_EQ(ApplyVirtualOption({"Vorlane", "su_mode"}, &message), nullptr);
    EXPECT_EQ(InstalledUsbBackend(), nullptr);
}

TEST(VirtualOption, TheDeviceManagerWatchesTheBenchAndFindsItsThreeGauges)
{
    const QString folder = testsupport::scratchDir("virtual-inprocess");
    QString message;
    const auto bench = ApplyVirtualOption({"Vorlane", "--virtual=" + folder + "/bench.json"}, &message);
    ASSERT_NE(bench, nullptr) << message.toStdString();

    TStartupList list = MakeServiceList();
    ASSERT_EQ(list.Start(), 0);
    auto manager = std::dynamic_pointer_cast<TConnectDevices>(PeekConnectDevices());
    ASSERT_NE(manager, nullptr);
    // The six gauge models are known by the time devices are looked for, and the database is there.
    for (const TZORVModelInfo& m : zorvmodel::Models())
        EXPECT_NE(GetApplicationDevices()->FindType(m.subclass), nullptr) << m.shortName;
    EXPECT_NE(GetApplicationDB(), nullptr);

    // The three gauges of the default bench, one on each kind of line.
    TDeviceSocketParamList points;
    for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = kLinkClassUSB;
        p->connectionKind = kind;
        p->selected = true;
        points.Add(std::move(p));
    }
    TEDeviceLocateList located;
    EXPECT_EQ(manager->LocatePoints(points, located), 3);

    // Unplugging a bench device reaches the manager: it is the bench's removals it watches.
    QList<int> codes;
    QObject window;
    manager->Subscribe(&window, 1324, "test", [&](int, int code, const TOnChangeMessage& r) {
        codes << code;
        EXPECT_EQ(r.kind, TOnChangeMessage::kInterface);
        EXPECT_NE(r.master, nullptr);
    });
    const QStringList paths = bench->bus().enumerateInterfaces(TEDeviceMFD::MasterGuid());
    ASSERT_FALSE(paths.isEmpty());
    ASSERT_TRUE(bench->unplug(paths.first()));
    for (int i = 0; i < 1000 && codes.isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(codes, QList<int>{1328});
    ASSERT_TRUE(bench->plug(paths.first()));
    for (int i = 0; i < 1000 && codes.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(codes, (QList<int>{1328, 1326}));

    list.Stop();
    EXPECT_EQ(PeekConnectDevices(), nullptr);
    InstallUsbBackend(nullptr);
}

TEST(VirtualOption, TheProgramStartsAndQuitsOnTheBench)
{
    const QString home = testsupport::scratchDir("virtual-run");
    const QString benchFile = home + "/bench.json";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("VORLANE_ROOT", home);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORLANE_BIN), {"--virtual=" + benchFile, "--quit-after-startup"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(benchFile));  // the bench is saved at exit
    EXPECT_FALSE(p.readAllStandardError().contains("virtual bench"));
}
