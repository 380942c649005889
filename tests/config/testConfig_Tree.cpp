// The configuration item tree: properties found through the meta-object, the reader's path rules
// and conversions, the writer's order, window placement text and geometry, file resolution.
#include "unitConfig_JSONConfig.h"
#include "unitConfig_JSONPrinter.h"
#include "unitConfig_Properties.h"
#include "unitConfig_Result.h"

#include "unitCore_Folders.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Builds small configuration trees and checks them through public calls: JSON text or single
// path/value pairs go in, typed fields, placement text or printed JSON come out. Two settings
// classes, one derived from the other, supply meta-object properties, and TTestConfig joins them
// with a placement item, a columns list and a value list. Some tests go through a file with Load
// and Save, others call SetValue, Assign or Build in memory. Items hang below the parent given at
// construction, which decides their path, their place in the output and their destruction.
class TBaseSettings : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(bool Flag MEMBER flag)
public:
    using TConfigItem::TConfigItem;
    int count = 7;
    bool flag = true;
};

// Adds an enum, a double, a string and an unsigned property to the two inherited ones. The split
// over two classes lets the writer test see that Count and Flag come out before Mode.
class TDerivedSettings : public TBaseSettings {
    Q_OBJECT
    Q_PROPERTY(TMode Mode MEMBER mode)
    Q_PROPERTY(double Ratio MEMBER ratio)
    Q_PROPERTY(QString Text MEMBER text)
    Q_PROPERTY(uint Port MEMBER port)
public:
    // Starts at 3, so zero is no member. A failed enum conversion therefore has to fall back to
    // the first member, mdFirst, and not to the number 0.
    enum TMode { mdFirst = 3, mdSecond, mdThird };
    // Registers the enum with the meta-object, which makes the names available as text: the reader
    // matches "MDTHIRD" and the writer prints "mdSecond".
    Q_ENUM(TMode)
    using TBaseSettings::TBaseSettings;
    TMode mode = mdSecond;
    double ratio = 1.25;
    QString text = QStringLiteral("a");
    uint port = 7001;
};

class TTestConfig : public TConfigJSON {
    Q_OBJECT
public:
    explicit TTestConfig(const QString& file)
        : TConfigJSON(QStringLiteral("Configuration"), 0, file),
          settings(new TDerivedSettings(QStringLiteral("Settings"), this)),
          main(new TConfigItem_FormPlace(QStringLiteral("Main"), this)),
          columns(new TConfigItemColumnsList(QStringLiteral("Columns"), main)),
          values(new TConfigList(QStringLiteral("Values"), this))
    {
    }
    // The declaration order counts: C++ initialises members in this order, and columns takes main
    // as its parent, so main must stay above it. The order of creation is also the order in the
    // written file: Settings, Main, Values.
    TDerivedSettings* settings;
    TConfigItem_FormPlace* main;
    TConfigItemColumnsList* columns;
    TConfigList* values;
};

QString writeConfig(const char* folder, const QByteArray& text)
{
    // A name with a folder is taken as it is, extension included.
    const QString path = testsupport::scratchDir(QString::fromLatin1(folder)) + "/test.json";
    testsupport::writeAll(path, text);
    return path;
}

// Ten groups of eight hexadecimal digits. The last four are the rectangle: 64 is left 100, C8 is
// 200, 3E8 is 1000 and 2BC is bottom 700.
const char* kPlace =
    "00000000000000010000000A0000000B0000000C0000000D00000064000000C8000003E8000002BC";  // 80 digits

}  // namespace

TEST(ConfigTree, ReaderAppliesPathsAndConversions)
{
    // Mixes cases in the names, puts numbers and booleans in quotes, uses a bare True, and names a
    // property and an item the tree does not have. Load skips the unknown ones and still returns
    // kOk.
    const QByteArray text = QByteArray(
        "{\"Configuration\":{\"Settings\":{\"count\":\"12\",\"FLAG\":\"false\",\"Mode\":\"MDTHIRD\",\"Ratio\":2.5,"
        "\"Text\":5,\"Port\":70000,\"NoSuch\":1},\"NoItem\":{\"x\":1},"
        "\"Main\":{\"Place\":\"") + kPlace + "\",\"Columns\":[{\"Tag\":1,\"Width\":30,\"Visible\":\"false\"},"
        "{\"Width\":40}]},\"Values\":[1,\"s\",True,2.5]}}";
    TTestConfig config(writeConfig("tree-read", text));
    EXPECT_EQ(config.Load(), configresult::kOk);
    EXPECT_EQ(config.settings->count, 12);
    EXPECT_FALSE(config.settings->flag);
    EXPECT_EQ(config.settings->mode, TDerivedSettings::mdThird);
    EXPECT_DOUBLE_EQ(config.settings->ratio, 2.5);
    // The JSON number 5 goes into a string property as its text.
    EXPECT_EQ(config.settings->text, "5");
    EXPECT_EQ(config.settings->port, 70000u);
    EXPECT_TRUE(config.main->IsValid());
    EXPECT_EQ(config.main->Place(), kPlace);
    // The count has to be checked before Column is called, because Column makes an element that is
    // missing and would hide a short list.
    ASSERT_EQ(config.columns->ChildCount(), 2);
    EXPECT_EQ(config.columns->Column(0)->Width(), 30);
    EXPECT_EQ(config.columns->Column(0)->Tag(), 1);
    EXPECT_FALSE(config.columns->Column(0)->Visible());
    EXPECT_EQ(config.columns->Column(1)->Width(), 40);
    // List elements are named by their index from zero, and the same name serves as a path
    // segment, as in the catalogue entry below.
    EXPECT_EQ(config.columns->Column(1)->Name(), "ARR#1");
    ASSERT_EQ(config.values->Count(), 3);  // the floating-point value is not a list value
    EXPECT_EQ(config.values->Value(0), QVariant(1));
    EXPECT_EQ(config.values->Value(1), QVariant("s"));
    EXPECT_EQ(config.values->Value(2), QVariant(true));
    EXPECT_TRUE(config.Catalogue().contains("Configuration.Main.Columns.ARR#1.Width"));
}

TEST(ConfigTree, FailedConversionsSetZero)
{
    struct Case {
        const char* name;
        QVariant value;
    };
    TDerivedSettings item(QStringLiteral("S"));
    // No value here fits its property: 2.5 is not rounded to an int, true is not taken as 1,
    // 4294967296 is 2^32 and too large for an int, and -1 does not wrap round in a uint.
    for (const Case& c : {Case{"Count", QVariant("x")}, Case{"Count", QVariant(2.5)}, Case{"Count", QVariant(true)},
                          Case{"Count", QVariant(4294967296LL)}, Case{"Flag", QVariant("yes")},
                          Case{"Mode", QVariant("mdNone")}, Case{"Ratio", QVariant("abc")},
                          Case{"Port", QVariant(-1)}}) {
        // Every field gets a non-zero value again before each case, so a zero found afterwards
        // comes from this assignment and not from an earlier one.
        item.count = 7;
        item.flag = true;
        item.mode = TDerivedSettings::mdSecond;
        item.ratio = 1.25;
        item.port = 7001;
        // True means that the property was found, not that the value could be converted.
        EXPECT_TRUE(configprops::Assign(item, QString::fromLatin1(c.name), c.value)) << c.name;
        const QVariant now = item.property(c.name);
        if (QByteArray(c.name) == "Mode") EXPECT_EQ(item.mode, TDerivedSettings::mdFirst);
        else EXPECT_EQ(now.toDouble(), 0.0) << c.name << " " << c.value.toString().toStdString();
    }
    EXPECT_FALSE(configprops::Assign(item, "Missing", QVariant(1)));
    // objectName is a property of QObject itself, and Assign refuses it like an unknown name.
    EXPECT_FALSE(configprops::Assign(item, "objectName", QVariant("x")));
}

TEST(ConfigTree, StructurePathsCreateElementsAndBadPairsAreSkipped)
{
    // The file name plays no part here, since the test calls neither Load nor Save.
    TTestConfig config(QStringLiteral("unused"));
    config.SetValue("Configuration.Main.Columns.ARR#0.Width", 55);
    ASSERT_EQ(config.columns->ChildCount(), 1);
    EXPECT_EQ(config.columns->Column(0)->Width(), 55);
    // Index 9 with one element present gives a second element at index 1; no gap is filled up to
    // 9.
    config.SetValue("Configuration.Main.Columns.ARR#9.Tag", 3);  // past the end: appends one
    ASSERT_EQ(config.columns->ChildCount(), 2);
    EXPECT_EQ(config.columns->Column(1)->Tag(), 3);
    config.SetValue("Configuration.Settings.ARR#0", 1);           // not a value list
    config.SetValue("Configuration.Settings.ARR#0.Count", 1);     // not a structure list
    config.SetValue("Configuration.Main.Columns.ARR#x.Width", 1); // no index
    config.SetValue("NoDot", 1);
    // Blanks around the path and around its dots are dropped, and case does not matter.
    config.SetValue(" configuration.settings . count ", 9);
    EXPECT_EQ(config.settings->count, 9);
    EXPECT_EQ(config.columns->ChildCount(), 2);
}

TEST(ConfigTree, PlaceTextRules)
{
    TConfigItem_FormPlace place(QStringLiteral("P"));
    EXPECT_FALSE(place.IsValid());
    // A fresh item is not valid, yet its text already has the full 80 digits. The text alone does
    // not tell an unset placement from one set to zeros.
    EXPECT_EQ(place.Place(), QString(80, '0'));
    // One text is a digit short, the other has a G, which is no hexadecimal digit, at position 40.
    for (const QString& bad : {QString::fromLatin1(kPlace).left(79), QString::fromLatin1(kPlace).replace(40, 1, "G")}) {
        place.SetPlace(bad);
        EXPECT_FALSE(place.IsValid());
    }
    // Outer blanks go, lower-case digits are accepted, and whatever follows the first 80 digits is
    // ignored.
    place.SetPlace("  " + QString::fromLatin1(kPlace).toLower() + "FFtrailing  ");
    ASSERT_TRUE(place.IsValid());
    EXPECT_EQ(place.Placement().showCmd, showcmd::kNormal);
    EXPECT_EQ(place.Placement().left, 100);
    EXPECT_EQ(place.Placement().bottom, 700);
    TWindowPlacement negative = placement::Of(QRect(-1920, -5, 800, 600), false, false);
    // Digits 48 to 63 are groups seven and eight, left and top, in two's complement: -1920 is
    // FFFFF880 and -5 is FFFFFFFB.
    EXPECT_EQ(negative.ToText().mid(48, 16), "FFFFF880FFFFFFFB");
    EXPECT_EQ(TWindowPlacement::FromText(negative.ToText()), negative);
}

TEST(ConfigTree, PlacementGeometry)
{
    // The second screen adjoins the first on the right and covers x from 1920 up to 3200.
    const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1000)};
    // On a screen, or partly on the second one: kept.
    EXPECT_EQ(placement::KeepOnScreen(QRect(100, 100, 800, 600), screens), QRect(100, 100, 800, 600));
    // The window runs from 3000 to 3800, so only 200 pixels of its width are on the second screen,
    // which is enough to keep it.
    EXPECT_EQ(placement::KeepOnScreen(QRect(3000, 10, 800, 600), screens), QRect(3000, 10, 800, 600));
    // On a screen that is gone, or with its caption above the top: brought to the first screen.
    EXPECT_EQ(placement::KeepOnScreen(QRect(5000, 100, 800, 600), screens), QRect(560, 220, 800, 600));
    // Moved windows are centred on the first screen: (1920 - 800) / 2 = 560 and (1040 - 400) / 2 =
    // 320. The window above, 600 high, gets y = 220 in the same way.
    EXPECT_EQ(placement::KeepOnScreen(QRect(100, -500, 800, 400), screens), QRect(560, 320, 800, 400));
    // Larger than the screen: shrunk to it.
    EXPECT_EQ(placement::KeepOnScreen(QRect(-9000, 0, 4000, 3000), screens), QRect(0, 0, 1920, 1040));

    TConfigItem_FormPlace place(QStringLiteral("P"));
    const TWindowPlacement current = placement::Of(QRect(0, 0, 400, 300), false, false);
    // With no stored placement, Prepare centres the current size in the given area, (1920 - 400) /
    // 2 = 760 and (1040 - 300) / 2 = 370, and the item is valid from then on.
    auto given = place.Prepare(current, false, QRect(0, 0, 1920, 1040));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->NormalRect(), QRect(760, 370, 400, 300));
    EXPECT_TRUE(place.IsValid());
    TConfigItem_FormPlace mainPlace(QStringLiteral("Main"));
    // The second argument marks the main window, which starts maximized when nothing is stored for
    // it.
    EXPECT_EQ(mainPlace.Prepare(current, true, QRect(0, 0, 1920, 1040))->showCmd, showcmd::kMaximized);
    mainPlace.SetPlace(QString(80, '0'));  // valid but empty: the window stays as it is
    EXPECT_FALSE(mainPlace.Prepare(current, true, QRect()));
}

TEST(ConfigTree, WriterOrderInheritedFirstThenChildren)
{
    TTestConfig config(QStringLiteral("unused"));
    // The list is empty, so Column(0) makes the element. Only its width is set; Tag 0 and Visible
    // True in the expected text are defaults.
    config.columns->Column(0)->SetWidth(12);
    TJSONobject root;
    TConfigJSON::Build(config, root);
    const QByteArray text = TJSONPrinter::Print(root);
    // Compared byte for byte: CRLF line ends, booleans as quoted "True", enums by name, numbers
    // bare, and an empty list still on two lines.
    const QByteArray expected =
        "{\r\n"
        "  \"Configuration\":\r\n"
        "  {\r\n"
        "    \"Settings\":\r\n"
        "    {\r\n"
        "      \"Count\":7,\r\n"
        "      \"Flag\":\"True\",\r\n"
        "      \"Mode\":\"mdSecond\",\r\n"
        "      \"Ratio\":1.25,\r\n"
        "      \"Text\":\"a\",\r\n"
        "      \"Port\":7001\r\n"
        "    },\r\n"
        "    \"Main\":\r\n"
        "    {\r\n"
        "      \"Place\":\"" + QByteArray(80, '0') + "\",\r\n"
        "      \"Columns\":\r\n"
        "      [\r\n"
        "        {\r\n"
        "          \"Tag\":0,\r\n"
        "          \"Width\":12,\r\n"
        "          \"Visible\":\"True\"\r\n"
        "        }\r\n"
        "      ]\r\n"
        "    },\r\n"
        "    \"Values\":\r\n"
        "    [\r\n"
        "    ]\r\n"
        "  }\r\n"
        "}\r\n";
    EXPECT_EQ(text, expected);
}

TEST(ConfigTree, SaveAndLoadRoundTrip)
{
    const QString file = testsupport::scratchDir("tree-roundtrip") + "/rt.json";
    {
        // The inner scope ends this tree before the second one loads, so the values checked below
        // can come only from the file.
        TTestConfig config(file);
        // A missing file has its own result code, and the tree stays usable with its defaults.
        EXPECT_EQ(config.Load(), configresult::kNoFile);
        config.settings->count = -3;
        config.settings->mode = TDerivedSettings::mdThird;
        // Covers text outside ASCII together with quotes, which must be escaped in JSON.
        config.settings->text = QString::fromUtf8("Скважина \"7\"");
        config.settings->ratio = 0.1;
        // Stored as maximized, yet the normal rectangle has to survive beside that state.
        config.main->Store(placement::Of(QRect(10, 20, 300, 200), true, false));
        config.columns->Column(0)->SetVisible(false);
        config.columns->Column(1)->SetTag(4);
        config.values->AddValue(5);
        EXPECT_EQ(config.Save(), configresult::kOk);
    }
    TTestConfig again(file);
    EXPECT_EQ(again.Load(), configresult::kOk);
    EXPECT_EQ(again.settings->count, -3);
    EXPECT_EQ(again.settings->mode, TDerivedSettings::mdThird);
    EXPECT_EQ(again.settings->text, QString::fromUtf8("Скважина \"7\""));
    EXPECT_DOUBLE_EQ(again.settings->ratio, 0.1);
    EXPECT_EQ(again.main->Placement().showCmd, showcmd::kMaximized);
    EXPECT_EQ(again.main->Placement().NormalRect(), QRect(10, 20, 300, 200));
    ASSERT_EQ(again.columns->ChildCount(), 2);
    EXPECT_FALSE(again.columns->Column(0)->Visible());
    EXPECT_EQ(again.columns->Column(1)->Tag(), 4);
    EXPECT_EQ(again.values->Count(), 1);
}

TEST(ConfigTree, ChildrenGoLastFirstAndDetach)
{
    // Static because a member function of a local class cannot use the automatic variables of the
    // enclosing function.
    static QStringList gone;
    struct Probe : TConfigItem {
        using TConfigItem::TConfigItem;
        // A destructor's body runs before that of its base class, so an item notes its name before
        // its own children are destroyed.
        ~Probe() override { gone << Name(); }
    };
    // The static list outlives the test body and would keep the names of an earlier run in the
    // same process.
    gone.clear();
    auto* root = new TConfigItem(QStringLiteral("R"));
    new Probe(QStringLiteral("a"), root);
    auto* b = new Probe(QStringLiteral("b"), root);
    new Probe(QStringLiteral("c"), b);
    new Probe(QStringLiteral("d"), root);
    EXPECT_EQ(b->Path(), "R.b");
    EXPECT_EQ(root->Child(3), nullptr);
    // Deleting a child directly takes it out of its parent, so the root will not delete it a
    // second time.
    delete root->Child(0);
    EXPECT_EQ(root->ChildCount(), 2);
    delete root;
    // "a" went by hand; the root then takes its children from the last, "d" before "b", and "c"
    // follows its parent "b".
    EXPECT_EQ(gone, (QStringList{"a", "d", "b", "c"}));
}

TEST(ConfigTree, FindItemIgnoresCase)
{
    TTestConfig config(QStringLiteral("unused"));
    EXPECT_EQ(config.FindItem("configuration.MAIN.columns"), config.columns);
    // The first segment names the root itself, so a path of one segment gives the configuration
    // object.
    EXPECT_EQ(config.FindItem("Configuration"), &config);
    EXPECT_EQ(config.FindItem("Configuration.Nothing"), nullptr);
}

TEST(ConfigTree, ResolvedFile)
{
    const QString roaming = folders::Special(folders::kRoamingAppData);
    // Backslashes become slashes and the extension is added. The call also creates the folder, as
    // the next check shows.
    EXPECT_EQ(TConfig::ResolveFile(1, "Vorlane\\Sub\\Chart", "json"), roaming + "/Vorlane/Sub/Chart.json");
    EXPECT_TRUE(QFileInfo(roaming + "/Vorlane/Sub").isDir());
    EXPECT_EQ(TConfig::ResolveFile(0, "/abs/dir/name.old", "json"), "/abs/dir/name.old");
    EXPECT_EQ(TConfig::ResolveFile(0, "bare", "json"), QCoreApplication::applicationDirPath() + "/bare.json");
    EXPECT_EQ(TConfig::ResolveFile(0, "", "json"),
              QCoreApplication::applicationDirPath() + '/' + QFileInfo(QCoreApplication::applicationFilePath()).baseName() +
                  ".json");
    TTestConfig config(QStringLiteral("y"));
    config.SetExtension("cfg");
    // The extension set on the object replaces json, and a bare name goes to the program's folder.
    EXPECT_EQ(config.ResolvedFile(), QCoreApplication::applicationDirPath() + "/y.cfg");
}

#include "testConfig_Tree.moc"
