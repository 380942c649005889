// Service accessors, the start-up list, the application system, version, window names and
// messages, the progress interface and the dead log.
#include "unitCore_ApplicationSystem.h"
#include "unitCore_CP1251.h"
#include "unitCore_DeadLog.h"
#include "unitCore_Process.h"
#include "unitCore_Service.h"
#include "unitCore_Startup.h"
#include "unitCore_SystemLog.h"
#include "unitCore_SystemVersion.h"
#include "unitCore_WindowsMessages.h"
#include "unitCore_WindowsNames.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Thing counts its live instances in an int the test owns, so 1 means some reference still holds
// the object and 0 means the last one let go. That int has to outlive the slot and every shared
// pointer taken from it.
struct IThing {
    virtual ~IThing() = default;
};
struct Thing : IThing {
    explicit Thing(int* alive) : alive(alive) { ++*alive; }
    ~Thing() override { --*alive; }
    int* alive;
};

}  // namespace

TEST(TServiceSlot, CreatesOnFirstUseAndGoesWithTheLastReference)
{
    int alive = 0;
    int made = 0;
    // made counts factory calls and alive counts objects, so creating too often and releasing too
    // late show up separately.
    TServiceSlot<IThing> slot([&] {
        ++made;
        return std::make_shared<Thing>(&alive);
    });
    EXPECT_EQ(slot.Peek(), nullptr);
    auto a = slot.Get();
    auto b = slot.Get();
    EXPECT_EQ(a, b);
    EXPECT_EQ(made, 1);
    // Release drops the slot's own reference only; a and b still share the object, which is
    // destroyed when the second of them is reset.
    slot.Release();
    EXPECT_EQ(alive, 1);  // still held by callers
    a.reset();
    b.reset();
    EXPECT_EQ(alive, 0);
    slot.Install(std::make_shared<Thing>(&alive));
    slot.Get();
    EXPECT_EQ(made, 1);  // an installed instance is used as is
    slot.Release();
    EXPECT_EQ(alive, 0);

    // The factory asks its own slot for the instance while that slot is still creating it. It goes
    // through a pointer that must be set before the first Get, and the re-entry has to end in a
    // logic_error instead of endless recursion.
    TServiceSlot<IThing>* self = nullptr;
    TServiceSlot<IThing> recursive([&] { return self->Get(); });
    self = &recursive;
    EXPECT_THROW(recursive.Get(), std::logic_error);
}

TEST(TStartupList, CreatesInOrderAndReleasesInReverseSkippingFailures)
{
    QStringList trace;
    QStringList errors;
    // Each row is a name, a create step and a release step. B fails on creation, C fails on
    // release, and D has no create step at all.
    TStartupList list({
        {"A", [&] { trace << "+A"; }, [&] { trace << "-A"; }},
        {"B", [&] { throw std::runtime_error("broken"); }, [&] { trace << "-B"; }},
        {"C", [&] { trace << "+C"; }, [&] { throw std::runtime_error("late"); }},
        {"D", {}, [&] { trace << "-D"; }},
    });
    // Only B fails to start, hence 1; the failure goes to the handler and the rows after it are
    // still created.
    EXPECT_EQ(list.Start([&](const QString& row, const QString& m) { errors << row + ":" + m; }), 1);
    EXPECT_EQ(list.Started(), (QStringList{"A", "C", "D"}));
    // The order is D, C, A. C's exception reaches the handler and does not keep A from being
    // released, while B never started, so "-B" must not appear in the trace.
    list.Stop([&](const QString& row, const QString& m) { errors << row + ":" + m; });
    list.Stop();  // twice is harmless
    EXPECT_EQ(trace, (QStringList{"+A", "+C", "-D", "-A"}));
    EXPECT_EQ(errors, (QStringList{"B:broken", "C:late"}));
}

TEST(ApplicationSystem, ModesSwitchesAndResolvers)
{
    // The system is shared by the whole process, so it is dropped first: the switch indexes worked
    // out below count from an empty list.
    services::ReleaseApplicationSystem();
    const auto sys = GetApplicationSystem();
    EXPECT_FALSE(sys->IsDeveloperMode() || sys->IsShellMode() || sys->IsIdeMode());
    EXPECT_EQ(sys->ResolveValue("Configuration.Directories.data"), QString());
    EXPECT_EQ(sys->ResolveItem("Configuration.Directories"), nullptr);

    sys->RegisterSwitch("su_mode");
    sys->RegisterSwitch("calibrate_mode");
    // Names match in any case. The developer and IDE modes are recognised without being
    // registered, while other switches must be known before this call.
    sys->ParseCommandLine({"developer_mode", "CALIBRATE_MODE", "late_switch", "ide_Mode"});
    sys->RegisterSwitch("late_switch");  // registered after parsing: stays off
    EXPECT_TRUE(sys->IsDeveloperMode());
    EXPECT_TRUE(sys->IsIdeMode());
    EXPECT_FALSE(sys->IsShellMode());
    EXPECT_TRUE(sys->IsSwitch("calibrate_mode"));
    EXPECT_TRUE(sys->IsSwitch("Calibrate_Mode"));
    EXPECT_FALSE(sys->IsSwitch("su_mode"));
    EXPECT_FALSE(sys->IsSwitch("late_switch"));
    EXPECT_FALSE(sys->IsSwitch("never_registered"));
    sys->SetSwitch("SU_MODE", true);
    EXPECT_TRUE(sys->IsSwitch("su_mode"));
    sys->SetSwitch("calibrate_mode", false);
    EXPECT_FALSE(sys->IsSwitch("calibrate_mode"));

    // Names past the 32nd share bits modulo 32.
    for (int i = 3; i < 33; ++i) sys->RegisterSwitch(QString("s%1").arg(i));
    // su_mode, calibrate_mode and late_switch took indexes 0 to 2 and the loop took 3 to 32, which
    // leaves 33 for this one.
    sys->RegisterSwitch("wraps");  // index 33 -> bit 1, the bit of calibrate_mode
    sys->SetSwitch("wraps", true);
    // calibrate_mode was switched off above, so it can be on here only through the shared bit.
    EXPECT_TRUE(sys->IsSwitch("calibrate_mode"));

    sys->SetValueResolver([](const QString& n) { return "value of " + n; });
    EXPECT_EQ(sys->ResolveValue("x"), "value of x");

    QElapsedTimer t;
    t.start();
    sys->Sleep(5000);  // IDE mode: returns at once
    // The bound is below the 5000 ms asked for, so a real sleep fails the test while a slow
    // machine still has plenty of room.
    EXPECT_LT(t.elapsed(), 4000);
    // Leaves no IDE mode, switches or resolver behind for the tests that follow.
    services::ReleaseApplicationSystem();
}

TEST(ApplicationSystem, CreatesVersionLocaleAndLogAndTheLogClosesWithIt)
{
    services::ReleaseApplicationSystem();
    const QString logFolder = DefaultLogFolder();
    // Emptied after the release above and before the new system opens its log, so the one file
    // found below is the one this test caused.
    QDir(logFolder).removeRecursively();
    // The result is not kept: the service itself holds the system, and the log stays open until
    // the release below.
    GetApplicationSystem();
    const QStringList files = QDir(logFolder).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QByteArray header = testsupport::readAll(logFolder + files[0]);
    EXPECT_TRUE(header.startsWith("\r\nStart:  "));
    EXPECT_FALSE(header.contains("Stop:"));
    services::ReleaseApplicationSystem();
    const QByteArray all = testsupport::readAll(logFolder + files[0]);
    // The three line ends are that of the last header line, the blank line closing the header and
    // the blank line opening the footer.
    EXPECT_TRUE(all.contains("\r\n\r\n\r\nStop:                "));
    // With no events between them, the header gives 11 lines (a blank, nine labelled, a blank) and
    // the footer 2.
    EXPECT_EQ(cp1251::decode(all).count("\r\n"), 13);
}

TEST(SystemVersion, BuildStringsWithFallbacks)
{
    const auto v = GetSystemVersion();
    EXPECT_EQ(v->InternalName(), "Vorlane");
    EXPECT_EQ(v->ProductName(), "Vorlane");
    EXPECT_EQ(v->System(), "Vorlane");
    EXPECT_EQ(v->SubSystem(), "Main");
    EXPECT_EQ(versioninfo::Names().size(), 12);
    EXPECT_EQ(versioninfo::Names().first(), "CompanyName");
    EXPECT_EQ(versioninfo::Names().last(), "SubSystem");
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(versioninfo::Value(*v, i).isEmpty()) << i;  // "N/A" at worst
    EXPECT_TRUE(v->FileVersion().startsWith(v->ProductVersion()));
}

TEST(WindowsNamesAndMessages, FallbacksAndTable)
{
    const auto names = GetWindowsNames();
    EXPECT_FALSE(names->ComputerName().isEmpty());
    EXPECT_FALSE(names->UserName().isEmpty());
    EXPECT_FALSE(names->WorkgroupName().isEmpty());
    EXPECT_TRUE(names->OSName().contains(','));

    const auto msgs = GetWindowsMessages();
    EXPECT_GT(msgs->Count(), 200);
    EXPECT_EQ(msgs->Name(0), "WM_NULL");
    EXPECT_EQ(msgs->Name(1), "WM_CREATE");
    EXPECT_EQ(msgs->Name(2), "WM_DESTROY");
    EXPECT_EQ(msgs->Name(3), "WM_MOVE");
    EXPECT_EQ(msgs->Name(5), "WM_SIZE");
    EXPECT_EQ(msgs->Name(0x0219), "WM_DEVICECHANGE");
    EXPECT_EQ(msgs->Name(0x0400), "WM_USER");
    // Numbers without a name give a fixed text: 4 lies between WM_MOVE and WM_SIZE, and 1424 is
    // 0x590, past WM_USER.
    EXPECT_EQ(msgs->Name(4), "? UNK ?");
    EXPECT_EQ(msgs->Name(1424), "? UNK ?");
}

TEST(Process, NullPanelKeepsTheRecordAndTheAbortFlag)
{
    services::ReleaseProcess();
    const auto process = GetProcess();
    // Without a factory the service is the null form. The cast reaches its extra methods, and the
    // raw pointer is valid only as long as process holds the object.
    auto* null = dynamic_cast<TNullProcess*>(process.get());
    ASSERT_NE(null, nullptr);

    const TProcessParams defaults;
    EXPECT_EQ(defaults.maximum, -1);
    EXPECT_EQ(defaults.barColor, 0x00D7C7B7u);  // RGB(183,199,215) as 0x00BBGGRR
    EXPECT_EQ(defaults.caption, QString::fromUtf8("Выполнение длительной операции\rПодождите, пожалуйста…"));

    TProcessParams p;
    p.minimum = 0;
    p.maximum = 4;
    p.position = 2;
    process->ShowWith(p);
    EXPECT_TRUE(null->IsShown());
    process->Step(1);
    process->Step(1);
    EXPECT_EQ(process->GetParams().position, 4);  // stays at the maximum
    // 4 - 10 would be -6, so the 0 comes from the lower bound, p.minimum.
    process->Step(-10);
    EXPECT_EQ(process->GetParams().position, 0);
    process->SetCaption("Чтение");
    EXPECT_EQ(process->GetParams().caption, QString::fromUtf8("Чтение"));
    process->Reset();
    EXPECT_EQ(process->GetParams(), defaults);
    process->Hide();
    EXPECT_FALSE(null->IsShown());

    EXPECT_FALSE(process->TakeAbortClicked());
    null->ClickAbort();
    EXPECT_TRUE(process->TakeAbortClicked());
    EXPECT_FALSE(process->TakeAbortClicked());  // the call clears it

    EXPECT_TRUE(process->RegisterIcon(6, "img_32x32_Lupe"));
    TProcessIconAnimation circle{TProcessIconAnimation::kCircling, 5, 16, 1, 12, 12};
    process->SetIconAnimation(6, circle);
    EXPECT_EQ(null->IconAnimation(6), circle);
    EXPECT_FALSE(null->HasIcon(7));

    // Another implementation is installed through the factory.
    struct Custom : TNullProcess {};
    // Released around each factory change, so that the next GetProcess has to build an object
    // instead of returning the one already held.
    services::ReleaseProcess();
    services::SetProcessFactory([] { return std::make_shared<Custom>(); });
    EXPECT_NE(dynamic_cast<Custom*>(GetProcess().get()), nullptr);
    services::ReleaseProcess();
    // An empty function brings the default back; otherwise later tests would get a Custom.
    services::SetProcessFactory({});
    EXPECT_EQ(dynamic_cast<Custom*>(GetProcess().get()), nullptr);
    services::ReleaseProcess();
}

TEST(DeadLog, EntryLayoutAndAppending)
{
    const QString dir = testsupport::scratchDir("deadlog");
    // The date names the file, year first, while the entry writes the day first and drops the 123
    // milliseconds.
    const TWallTime t{2024, 3, 5, 10, 15, 2, 123};
    // The lone CR in the message comes out as CR LF in the file, and the Cyrillic text as CP1251
    // bytes.
    ASSERT_TRUE(deadlog::AppendAt(dir, t, QString::fromUtf8("hook\rСбой"), deadlog::kHookId));
    ASSERT_TRUE(deadlog::AppendAt(dir, t, "second", "{3CE71688-E9F8-4A47-9717-07F95660B08C}"));
    const QByteArray bytes = testsupport::readAll(dir + "/2024-03-05.dead.log");
    const QByteArray dashes(70, '-');
    EXPECT_EQ(bytes, "05/03/2024 10:15:02\r\n\r\nhook\r\n" + cp1251::encode(QString::fromUtf8("Сбой")) +
                         "\r\n\r\n{AE24726F-FF55-4664-8B2F-277BAD344B1A}\r\n" + dashes +
                         "\r\n05/03/2024 10:15:02\r\n\r\nsecond\r\n\r\n{3CE71688-E9F8-4A47-9717-07F95660B08C}\r\n" +
                         dashes + "\r\n");
    EXPECT_TRUE(deadlog::Folder().endsWith("/Vorlane"));
    // With no folder there is nowhere to write, and the call reports that by returning false.
    EXPECT_FALSE(deadlog::AppendAt(QString(), t, "x", "y"));
}
