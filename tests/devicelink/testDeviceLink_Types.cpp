// Link types, connection points and lists, the repeater's modes and the COM helpers.
#include "unitDeviceLink_Results.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Helper_COM.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Types.h"

#include <gtest/gtest.h>

TEST(DeviceError, RecordAndReset)
{
    // The error record starts with limit 0, so no number of records stays under it and
    // limitReached is already set. Later records replace the code and message, while the count
    // keeps adding up.
    TDeviceError e;
    e.Record(1, QStringLiteral("a"));
    e.Record(2, QStringLiteral("b"));
    EXPECT_EQ(e.count, 2u);
    EXPECT_TRUE(e.limitReached);  // limit 0
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.message, QStringLiteral("b"));
    e.limit = 3;
    e.Reset();
    EXPECT_FALSE(e.active);
    EXPECT_EQ(e.count, 0u);
    EXPECT_EQ(e.limit, 3u);  // kept
    // With the limit of 3 surviving the reset, this record brings the count to 1 and must leave
    // limitReached clear. The same call under limit 0 would set it.
    e.Record(1, {});
    EXPECT_FALSE(e.limitReached);
}

TEST(ChannelStatistic, RatesOnlyAfterASecond)
{
    TChannelStatistic s;
    s.AddTransfer(100);
    s.AddTransfer(50);
    EXPECT_EQ(s.Bytes(), 150u);
    EXPECT_EQ(s.Packets(), 2u);
    EXPECT_EQ(s.BytesPerSecond(), 0.0);  // less than 1000 ms since the reset
    // Moving the tick back 2000 ms replaces a real wait: the next transfer sees more than 1000 ms
    // gone and computes the rates. Three packets over two seconds give 1.5 per second. The
    // tolerances cover the few milliseconds that pass between the two clock reads.
    s.SetLastRateTick(TickMs() - 2000);
    s.AddTransfer(50);
    EXPECT_NEAR(s.BytesPerSecond(), 100.0, 5.0);  // 200 bytes over ~2 s
    EXPECT_NEAR(s.PacketsPerSecond(), 1.5, 0.1);
    s.AddError();
    EXPECT_EQ(s.Errors(), 1u);
    // The rate is a stored result, not computed on reading, so the reset has to clear it along
    // with the counters.
    s.Reset();
    EXPECT_EQ(s.Bytes(), 0u);
    EXPECT_EQ(s.BytesPerSecond(), 0.0);
}

TEST(TimeOuts, DefaultsAndCopy)
{
    TDeviceTimeOuts t;
    const std::array<std::uint16_t, 10> defaults{1000, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(t.words, defaults);
    TDeviceTimeOuts u;
    // The values looked up below occur once each in this array, so the accessors prove which
    // position they read: 1700 is word 1, 10 is word 5 and 50 is word 6.
    u.words = {1000, 1700, 80, 120, 0, 10, 50, 500, 0, 5};
    t = u;
    EXPECT_EQ(t, u);
    EXPECT_EQ(t.ByteTime(), 1700);
    EXPECT_EQ(t.ReplyRetries(), 10);
    EXPECT_EQ(t.WriteReadPause(), 50);
}

TEST(Session, ResetKeepsProtocol)
{
    TDeviceSession s;
    // Every field checked below is first given another value, so the test fails if Reset leaves
    // one of them out.
    s.state = dsProtocol;
    s.phase = psError;
    s.request = rkExecute;
    s.phaseNotifySet = 0x61;
    s.linkError.Record(1, {});
    s.Reset();
    EXPECT_EQ(s.state.load(), dsNone);
    EXPECT_EQ(s.phase.load(), psPause);
    EXPECT_EQ(s.request.load(), rkNone);
    EXPECT_EQ(s.phaseNotifySet.load(), 0);
    EXPECT_FALSE(s.linkError.active);
}

TEST(Texts, StatesPhasesKinds)
{
    EXPECT_EQ(DeviceStateText(2), QStringLiteral("Ожидание работы"));
    EXPECT_EQ(DeviceStateText(14), QStringLiteral("EConnnect"));
    // State 0 has an empty text, whereas a connection kind outside the known ones gives a fixed
    // word. That holds for -1 too, so the kind lookup must guard both ends of its range.
    EXPECT_EQ(DeviceStateText(0), QString());
    EXPECT_EQ(ProtocolPhaseText(6), QStringLiteral("Ошибка"));
    EXPECT_EQ(ProtocolPhaseText(1), QStringLiteral("Ожидание запроса"));
    EXPECT_EQ(ConnectionKindText(0), QStringLiteral("Не настроено"));
    EXPECT_EQ(ConnectionKindText(1), QStringLiteral("Конвертер манчестер 5 KHz"));
    EXPECT_EQ(ConnectionKindText(3), QStringLiteral("USB"));
    EXPECT_EQ(ConnectionKindText(7), QStringLiteral("Неизвестно"));
    EXPECT_EQ(ConnectionKindText(-1), QStringLiteral("Неизвестно"));
}

TEST(Points, CopyCloneAndForeignSource)
{
    TDeviceSocketParamUSB u;
    EXPECT_EQ(u.name, QStringLiteral("USB"));
    EXPECT_EQ(u.linkClass, 3);
    EXPECT_EQ(u.connectionKind, 3);
    u.path = QStringLiteral("\\\\?\\USB#VID_1209&PID_0001#X#{G}");
    u.vendorId = 0x1209;
    u.inPipe = 0x81;
    u.serialNumber = QStringLiteral("21000017");
    auto c = u.Clone();
    // Clone returns the base type. The cast succeeds only if the copy is a real USB point, so a
    // clone sliced down to the base class would fail here.
    auto* cu = dynamic_cast<TDeviceSocketParamUSB*>(c.get());
    ASSERT_TRUE(cu);
    EXPECT_EQ(cu->path, u.path);
    EXPECT_EQ(cu->vendorId, 0x1209);
    EXPECT_EQ(cu->inPipe, 0x81);
    EXPECT_EQ(cu->serialNumber, u.serialNumber);

    TDeviceSocketParamCOM com;
    com.portNumber = 3;
    // A USB point refuses a COM point as its source by throwing, and the exact message is part of
    // the check. FAIL ends the test if the call returns normally.
    try {
        u.CopyFrom(com);
        FAIL();
    } catch (const EDeviceLink& e) {
        EXPECT_STREQ(e.what(), "TConnectionItemUSB.CopyFrom unknown source");
    }
    auto cc = com.Clone();
    EXPECT_EQ(dynamic_cast<TDeviceSocketParamCOM*>(cc.get())->portNumber, 3);
}

TEST(PointList, ItemSwapClear)
{
    TDeviceSocketParamList list;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<TDeviceSocketParamCOM>();
        p->portNumber = i;
        list.Add(std::move(p));
    }
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(-1), nullptr);
    EXPECT_EQ(list.Item(3), nullptr);
    // The address is kept to show that Swap moves the same object to another position rather than
    // copying contents between two points.
    TDeviceSocketParam* first = list.Item(0);
    list.Swap(0, 3);  // out of range: nothing
    EXPECT_EQ(list.Item(0), first);
    list.Swap(0, 2);
    EXPECT_EQ(list.Item(2), first);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(RepeaterModes, FindAndRecords)
{
    TServiceHelperRepeater& r = GetServiceHelperRepeater();
    EXPECT_EQ(r.ModeCount(), 2);
    EXPECT_EQ(r.FindMode(QStringLiteral("1WIRE")), 0);
    // The lookup ignores case: "manch5" finds the mode stored as "MANCH5". Text that is no mode
    // name, such as a serial number, gives -1.
    EXPECT_EQ(r.FindMode(QStringLiteral("manch5")), 1);
    EXPECT_EQ(r.FindMode(QStringLiteral("21000017")), -1);
    TSockectParamsRepeater m;
    ASSERT_TRUE(r.ModeByIndex(1, m));
    EXPECT_EQ(m.modeName, QStringLiteral("MANCH5"));
    EXPECT_EQ(m.modeCaption, QStringLiteral("Манчестер 5 кГц"));
    EXPECT_EQ(m.linkClass, 3);
    EXPECT_EQ(m.connectionKind, 1);
    ASSERT_TRUE(r.ModeByIndex(0, m));
    EXPECT_EQ(m.modeCaption, QStringLiteral("Одно-проводный интерфейс"));
    EXPECT_EQ(m.connectionKind, 2);
    // A marker is put into the record so that the failed lookup for index 2 can be seen to leave
    // the caller's data untouched.
    m.modeName = QStringLiteral("keep");
    EXPECT_FALSE(r.ModeByIndex(2, m));
    EXPECT_EQ(m.modeName, QStringLiteral("keep"));
}

TEST(ComHelper, PortNumber)
{
    struct Case { const char* text; int number; };
    // Digits must follow "COM" directly, and a match without them does not end the search: "COMa
    // device on COM3" gives 3. Text without such a number gives 0. The split literal keeps the
    // compiler from reading the 5 as part of the hex escape, so the number must stop at the
    // control character and be 7.
    const Case cases[] = {
        {"USB Serial Port (COM12)", 12},
        {"COMa device on COM3", 3},
        {"COMx (COM)", 0},
        {"Prolific (ttyUSB0)", 0},
        {"", 0},
        {"COM7\x01" "5", 7},
        {"COM", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TServiceHelperCOM::PortNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(ComHelper, ChoiceListsAndDefaults)
{
    EXPECT_EQ(TServiceHelperCOM::BaudRates().split(',').size(), 16);
    EXPECT_TRUE(TServiceHelperCOM::BaudRates().startsWith(QStringLiteral("110,300,")));
    EXPECT_EQ(TServiceHelperCOM::DataBits(), QStringLiteral("4,5,6,7,8"));
    EXPECT_EQ(TServiceHelperCOM::StopBits(), QStringLiteral("1,1.5,2"));
    EXPECT_EQ(TServiceHelperCOM::Parities(), QStringLiteral("None,Odd,Even,Mark,Space"));
    const TCOMParams p = GetServiceHelperCOM().DefaultParams();
    EXPECT_EQ(p.baudRate, 57600);
    EXPECT_EQ(p.dataBits, 8);
    EXPECT_EQ(p.reserved, 0);
    // Enumeration gives points sorted by port number (whatever ports this machine has).
    TDeviceSocketParamList list;
    GetConnectionHelperCOM().Enumerate(list);
    // With no port or a single one the loop body does not run, so the test also passes on a
    // machine without COM ports.
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_LE(static_cast<TDeviceSocketParamCOM*>(list.Item(i - 1))->portNumber,
                  static_cast<TDeviceSocketParamCOM*>(list.Item(i))->portNumber);
}
