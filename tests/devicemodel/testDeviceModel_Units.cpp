// Path parser, registries, identities and the device information records.
#include "unitData_Expand.h"
#include "unitEmbedded_Device_Helper_Info.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_MFD.h"
#include "unitEmbedded_FactoryParams.h"
#include "unitEmbedded_Master.h"
#include "unitEmbedded_Metrology.h"
#include "unitProc_DBCC.h"
#include "unitStorage.h"
#include "unitTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace {
// These two class GUIDs exercise different naming rules: the first must come back as USB_DEVICE
// with KnownClass true, the second takes its class name from a master and leaves KnownClass false.
const QString kUsbDeviceGuid = QStringLiteral("{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
const QString kMasterGuid = QStringLiteral("{09799E2D-B78A-4E7D-8F88-C2C2138414F0}");
}  // namespace

// The four paths differ only in the class GUID at the end, so every other part must parse the same
// and only ClassName and KnownClass may change. The lower-case copy shows that the GUID lookup
// ignores case, and a GUID nobody knows still gives a valid path named UNKNOWN.
TEST(DevicePath, PartsAndClassesOfWellFormedPaths)
{
    struct Case {
        QString path;
        QString className;
        bool known;
    };
    const QString base = QStringLiteral("\\\\?\\USB#VID_0483&PID_5740#6&1A2B3C&0&1#");
    for (const Case& c : {Case{base + kUsbDeviceGuid, "USB_DEVICE", true},
                          Case{base + kUsbDeviceGuid.toLower(), "USB_DEVICE", true},
                          Case{base + kMasterGuid, "Master \"MultiFunctional Device\"", false},
                          Case{base + "{12345678-1234-1234-1234-123456789ABC}", "UNKNOWN", false}}) {
        const TDBCCDeviceInterface r = GetDBCC()->ParseDevicePath(c.path);
        EXPECT_TRUE(r.Valid) << c.path.toStdString();
        EXPECT_EQ(r.NamespaceKind, 1);
        EXPECT_EQ(r.NamespaceName, "Unspace");
        EXPECT_EQ(r.Enumerator, "USB");
        EXPECT_EQ(r.VendorId, 0x483u);
        EXPECT_EQ(r.ProductId, 0x5740u);
        EXPECT_EQ(r.Instance, "6;1A2B3C;0;1");
        EXPECT_EQ(r.ClassName, c.className);
        EXPECT_EQ(r.KnownClass, c.known);
    }
}

TEST(DevicePath, BrokenPathsAreNotValidAndKeepWhatWasRead)
{
    // In order: one leading backslash instead of two, no class GUID, PID before VID, no PID at
    // all, a plain port name, and a null string. Each must be refused without an exception.
    const QStringList paths = {QStringLiteral("\\?\\USB#VID_0483&PID_5740#X#") + kUsbDeviceGuid,
                                QStringLiteral("\\\\?\\USB#VID_0483&PID_5740#X"),
                                QStringLiteral("\\\\?\\USB#PID_5740&VID_0483#X#") + kUsbDeviceGuid,
                                QStringLiteral("\\\\?\\USB#VID_0483#X#") + kUsbDeviceGuid,
                                QStringLiteral("COM3"), QString()};
    for (const QString& path : paths) {
        EXPECT_FALSE(GetDBCC()->ParseDevicePath(path).Valid) << path.toStdString();
    }
    const TDBCCDeviceInterface r = GetDBCC()->ParseDevicePath(QStringLiteral("\\\\.\\HID#VID_1&PID_2#inst"));
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.NamespaceName, "Current");
    EXPECT_EQ(r.Enumerator, "HID");
    EXPECT_EQ(r.VendorId, 1u);
    EXPECT_EQ(r.ProductId, 2u);
}

TEST(DevicePath, HexReadingRules)
{
    // The trailing space must not restart the value the way a stray letter does, or this would
    // read 0.
    EXPECT_EQ(TDBCC::ReadHex(" 0x1f "), 0x1Fu);
    EXPECT_EQ(TDBCC::ReadHex("12G4"), 4u);  // a stray character starts the value again
    EXPECT_EQ(TDBCC::ReadHex(""), 0u);
    // Pins the size of the class table, so adding or removing a class means changing this number
    // too. The cast is there to call Classes() on the concrete type.
    EXPECT_EQ(static_cast<TDBCC&>(*GetDBCC()).Classes().size(), 78u);
}

TEST(Registries, MfdMasterAndTypesByCode)
{
    auto masters = GetApplicationMasters();
    ASSERT_NE(masters->FindMaster(TEDeviceMFD::MasterGuid()), nullptr);
    EXPECT_EQ(masters->FindMaster(TEDeviceMFD::MasterGuid())->name, "MultiFunctional Device");
    // One past the last index gives null here, whereas the info list in InfoListRules throws for
    // the same mistake.
    EXPECT_EQ(masters->MasterItem(masters->MasterCount()), nullptr);

    TApplicationDevices devices;
    auto a = std::make_unique<TEDeviceIdentifyMFD>(TEDeviceMFD::MasterGuid());
    // Both types share the first GUID field, which is the type code, and differ in the second. A
    // search by code is therefore ambiguous and falls to registration order, while a search by the
    // full GUID can still tell B from A.
    a->model = {TEGUID(0xABCD0001, 1, 0, {}), "A"};
    auto b = std::make_unique<TEDeviceIdentifyMFD>(TEDeviceMFD::MasterGuid());
    b->model = {TEGUID(0xABCD0001, 2, 0, {}), "B"};
    // The hook returns null because it is never called: the test only asks later whether it was
    // carried over to a resolved identity.
    a->hooks[0] = [] { return static_cast<void*>(nullptr); };
    devices.RegisterType(std::move(a));
    devices.RegisterType(std::move(b));
    EXPECT_EQ(devices.FindTypeByCode(0xABCD0001)->model.name, "A");  // the first registered wins
    // The class name proves that the new identity has the registered derived type and not the base
    // type. An empty GUID matches no registered type and gives null.
    auto copy = devices.NewIdentity(TEGUID(0xABCD0001, 2, 0, {}));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ClassName(), "TEDeviceIdentifyMFD");
    EXPECT_EQ(devices.NewIdentity(TEGUID()), nullptr);

    TEDeviceLocateList list;
    for (std::uint32_t code : {0xABCD0001u, 0x12345678u}) {
        auto e = std::make_unique<TEDeviceLocate>();
        // The stale name shows whether resolving replaces what the entry held before, for a
        // registered code as well as an unknown one.
        e->identity->name.Name = "stale";
        e->identity->factory.typeCode = code;
        list.Add(std::move(e));
    }
    devices.ResolveLocateList(list);
    EXPECT_EQ(list.Item(0)->identity->model.name, "A");
    EXPECT_TRUE(bool(list.Item(0)->identity->hooks[0]));
    // An unknown code is not an error: the model GUID is made from the code with zeros behind it,
    // the old name is cleared, and the entry still counts as resolved.
    EXPECT_EQ(list.Item(1)->identity->model.guid, TEGUID(0x12345678, 0, 0, {}));
    EXPECT_TRUE(list.Item(1)->identity->name.Name.isEmpty());
    EXPECT_TRUE(list.Item(1)->resolved);
}

TEST(DeviceInfo, TextForms)
{
    TFactoryParams f;
    // Each word prints as eight hex digits split in two, so 171 ends as 00AB. The fourth word, 99,
    // does not appear in the text.
    f.mcu = {1, 2, 171, 99};
    EXPECT_EQ(f.McuText(), "0000.0001.0000.0002.0000.00AB");
    // The date counts seconds from the start of 2000, so 86400 is exactly one day later, 2
    // January, written day first. At midnight the time is left out; one second more brings it
    // back.
    f.softwareDate = 86400;
    EXPECT_EQ(f.SoftwareDateText(), "02/01/2000");
    f.softwareDate = 86401;
    EXPECT_EQ(f.SoftwareDateText(), "02/01/2000 00:00:01");
    f.board.Set(1, 0, 3, 12);
    EXPECT_EQ(f.board.Text(), "1.0.3.12");
    TEmbeddedStorage s;
    s.memorySize = 8388608;
    EXPECT_EQ(s.MemorySizeText(), "8Mb (8,388,608)");
    // 2147483648 / 1048576 = 2048. The value would be negative as a signed 32-bit number, and the
    // two numbers in the text use different thousands separators.
    s.memorySize = 1u << 31;
    EXPECT_EQ(s.MemorySizeText(), "2`048Mb (2,147,483,648)");
    TMetrologyParams m;
    m.checksum = {0x12ABCDEF, 0, 1, 0xFFFFFFFF};
    EXPECT_EQ(m.ChecksumText(), "12AB.CDEF - 0000.0000 - 0000.0001 - FFFF.FFFF");
}

TEST(DeviceInfo, FactoryChunksRoundTripAndIdentityDump)
{
    TEDeviceIdentifyMFD id(TEDeviceMFD::MasterGuid());
    id.model = {TEGUID(0xBE526075, 0x60D9, 0x409C, {0x96, 0x15, 0xED, 0x37, 0x41, 0xCF, 0x95, 0x1C}), "ЗВ-Каст 1"};
    id.factory.mcu = {1, 2, 3, 0};
    id.factory.serial = 21000001;
    id.factory.software.Set(1, 4, 2, 117);
    id.factory.address = 7;
    TStorage st;
    id.SaveToStorage(st);
    // The count covers everything an identity writes, factory data included, so a newly stored
    // field changes it.
    EXPECT_EQ(st.Chunks.Count(), 10 + 17);
    EXPECT_EQ(st.Chunks.Find(3016)->Bytes().size(), 4);
    // The reader is the base type, so what an MFD identity saved must load without knowing the
    // derived class.
    TEDeviceIdentify back;
    back.LoadFromStorage(st);
    EXPECT_EQ(back.factory, id.factory);

    const QString file = testsupport::scratchDir("dump") + "/dump.txt";
    ASSERT_TRUE(id.Dump(file));
    QFile f(file);
    // Opened without text mode, so the comparisons below see the exact bytes, including bare line
    // feeds.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("*--- TEDeviceIdentifyMFD\n|\n| Master       : {09799E2D-B78A-4E7D-8F88-C2C2138414F0}\n"));
    EXPECT_TRUE(text.contains("| DeviceModel  : {BE526075-60D9-409C-9615-ED3741CF951C}\n"));
}

TEST(DeviceInfo, InfoListRules)
{
    TEDeviceHelperInfo b;
    TDataInfoItem* g = b.AddGroup(nullptr, 1, "G");
    TDataInfoItem* t = b.AddField(g, 2, QStringLiteral("x"), TDataInfoItem::kText, "T");
    TDataInfoItem* n = b.AddField(g, 3, 42, TDataInfoItem::kInteger, "N");
    // A bound item without an object and a computed item without a function both show "--- obj",
    // which keeps them apart from a null item, shown as N/D.
    TDataInfoItem* none = b.AddBound(g, 4, nullptr, TDataInfoItem::BoundKind::Sensor, "B");
    TDataInfoItem* c = b.AddComputed(g, 5, {}, nullptr, "C");
    EXPECT_EQ(t->parent, g);
    EXPECT_EQ(TEDeviceHelperInfo::ValueText(t), "x");
    EXPECT_EQ(TEDeviceHelperInfo::ValueText(n), "42");
    EXPECT_EQ(TEDeviceHelperInfo::ValueText(none), "--- obj");
    EXPECT_EQ(TEDeviceHelperInfo::ValueText(c), "--- obj");
    EXPECT_EQ(TEDeviceHelperInfo::ValueText(nullptr), "N/D");
    EXPECT_TRUE(t->EditedText().isEmpty());
    // Once marked, the edited text is the item's caption T and not its value x.
    t->MarkEdited(3, {});
    EXPECT_EQ(t->EditedText(), "T");
    // A try block is used because the message is checked as well as the type. The group has four
    // children, indexes 0 to 3, so 4 is the first bad index.
    try {
        g->Children().Item(4);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TDataInfoList.Get On Index=4 with Count=4");
    }
}
