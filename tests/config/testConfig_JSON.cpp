// The configuration files' JSON dialect: node model, parser messages and positions, printer layout.
#include "unitConfig_JSON.h"
#include "unitConfig_JSONParser.h"
#include "unitConfig_JSONPrinter.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <unistd.h>

namespace {

// The text ends at its first zero byte, as for any C string; input built by length goes to
// TJSONParser::Parse directly.
TJSONParseResult parse(const char* text) { return TJSONParser::Parse(QByteArray(text)); }

}  // namespace

// Each text holds one mistake, and the whole message is compared, so a change of wording, position
// or quoted excerpt shows up here.
TEST(JSONParser, ErrorMessagesAndPositions)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Positions are zero-based and name the character where the parser gave up: in [1,,2] that is
    // the second comma, character 3. Mistakes inside a closed string are counted within the string
    // instead, its opening quote being 0, so the backslash in "a\q" is at 2 although it is
    // character 3 of the text. An unexpected character is followed by at most 20 characters of the
    // remaining text. A missing closing bracket and a number out of range carry no position, and
    // an unclosed object gets the same wording as an array.
    const Case cases[] = {
        {"{\"a\":Tru}", "Empty element at position 5"},
        {"[1,,2]", "Empty element at position 3"},
        {"[1,2,]", "Empty element at position 5"},
        {"[,1]", "Empty element at position 1"},
        {"{\"a\":1,}", "Empty element at position 7"},
        {"{\"a\" 1}", "Missing property name/value delimiter (:) at position 5"},
        {"{a:1}", "Unquoted property name at position 1"},
        {"{\"\":1}", "Empty property name at position 1"},
        {"{\"a\":}", "Missing property value at position 5"},
        {"{\"a\":,\"b\":1}", "Missing property value at position 5"},
        {"[1.]", "Missing fractional part of a floating-point number at position 3"},
        {"[1e]", "Exponent of the number is not integer at position 3"},
        {"[1e+x]", "Exponent of the number is not integer at position 4"},
        {"[1,2", "Missing closing bracket for array"},
        {"{\"a\":{\"b\":1}", "Missing closing bracket for array"},
        {"[\"abc]", "Unterminated string at position 1"},
        {"{\"ab", "Unterminated string at position 1"},
        {"x", "Unexpected character at position 0 - x"},
        {"  5", "Unexpected character at position 2 - 5"},
        {"[] x", "Unexpected character at position 3 - x"},
        {"[]123456789012345678901234", "Unexpected character at position 2 - 12345678901234567890"},
        {"[1 2]", "Unexpected character at position 3 - 2]"},
        {"[\"a\\u00G1\"]", "Invalid UNICODE escape sequence at position 2 in \"a\\u00G1\""},
        {"[\"\\u12\"]", "Invalid UNICODE escape sequence at position 1 in \"\\u12\""},
        {"[\"a\\q\"]", "Unrecognized escape sequence at position 2 in \"a\\q\""},
        {"[\"a\tb\"]", "Control character (9) encountered at position 2 in \"a\tb\""},
        {"[99999999999999999999]", "'99999999999999999999' is not a valid integer value"},
        {"[1e999]", "'1e999' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        const TJSONParseResult r = parse(c.text);
        EXPECT_EQ(r.error, QString::fromLatin1(c.error)) << c.text;
        // Elements read before the mistake are dropped too: a failed parse hands out no partial
        // tree.
        EXPECT_FALSE(r.root) << c.text;
    }
}

// A text of nothing, blanks or comments is no error, yet it gives no tree either. A caller
// therefore has to test the root as well as ok() before using it.
TEST(JSONParser, EmptyTextGivesNoRootWithoutError)
{
    for (const char* text : {"", "  \r\n", "// only a comment\r\n"}) {
        const TJSONParseResult r = parse(text);
        EXPECT_TRUE(r.ok()) << text;
        EXPECT_FALSE(r.root) << text;
    }
}

// Literals are accepted in several letter cases, and the kind of a number follows from its
// spelling and size. The expected kinds stand in the same order as the elements of the text.
TEST(JSONParser, ScalarsKindsAndLiterals)
{
    const TJSONParseResult r = parse(
        "[TRUE, True, true, FALSE, Null, -5, 4294967296, 2147483647, 2147483648, -5000000000, 1.5, 1e3, 2E-2,"
        " \"\\\"\\/\\\\\\b\\f\\n\\r\\t\"]");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    TJSONbase& list = *r.root;
    ASSERT_EQ(list.Count(), 14);
    // 2147483647 is the largest jkInteger and 2147483648 the first jkLongInteger. The lower side
    // has no such split: -5000000000 stays jkInteger and still keeps its full value. A decimal
    // point or an exponent makes a number jkFloat even when it is whole, as 1e3 is.
    const TJSONKind kinds[] = {jkBoolean, jkBoolean, jkBoolean, jkBoolean, jkNull, jkInteger, jkLongInteger,
                               jkInteger, jkLongInteger, jkInteger, jkFloat, jkFloat, jkFloat, jkString};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(list.Item(i)->Kind(), kinds[i]) << i;
    EXPECT_TRUE(list.Item(0)->Value().toBool());
    EXPECT_FALSE(list.Item(3)->Value().toBool());
    EXPECT_EQ(list.Item(5)->Value().toLongLong(), -5);
    EXPECT_EQ(list.Item(6)->Value().toLongLong(), 4294967296LL);
    EXPECT_EQ(list.Item(9)->Value().toLongLong(), -5000000000LL);
    EXPECT_DOUBLE_EQ(list.Item(10)->Value().toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(list.Item(11)->Value().toDouble(), 1000.0);
    EXPECT_DOUBLE_EQ(list.Item(12)->Value().toDouble(), 0.02);
    EXPECT_EQ(list.Item(13)->Value().toString(), QString::fromLatin1("\"/\\\b\f\n\r\t"));
    // List elements have no name of their own and answer with ARR# and their zero-based index; the
    // same form appears in paths.
    EXPECT_EQ(list.Item(13)->Name(), "ARR#13");
}

// Numbers in the text use a point whatever the process locale says. Both directions are checked,
// since a number printed with a comma could not be read back as one number.
TEST(JSONParser, NumbersReadTheSameUnderACommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale is switched.
    const std::string saved = old ? old : "C";
    // The second name is tried when the first is not installed; either one has a decimal comma.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    const TJSONParseResult r = parse("[1.5, 1e3]");
    ASSERT_TRUE(r.ok());
    EXPECT_DOUBLE_EQ(r.root->Item(0)->Value().toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(r.root->Item(1)->Value().toDouble(), 1000.0);
    EXPECT_EQ(TJSONPrinter::FloatText(2.5), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Without a comma locale the checks above pass but prove nothing about commas, hence the note
    // in the log.
    if (!switched) GTEST_LOG_(INFO) << "no comma locale installed; checked under the C locale only";
}

TEST(JSONParser, CommentsAndCyrillicEscapes)
{
    // A comment may stand between members and after the closing bracket, and a line that begins
    // with a single slash is skipped just like one with two.
    const TJSONParseResult r = parse(
        "{\r\n// a comment between members\r\n  \"a\":\"\\u00C0\\u00E1\",\r\n/ a single slash\r\n"
        "  \"b\":\"\\u0410\\u4E2D\"\r\n}\r\n// trailing\r\n");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    TJSONobject* o = r.root->AsObject();
    ASSERT_TRUE(o);
    // Escapes up to one byte are taken as bytes of the Cyrillic code page 1251, not as Unicode
    // numbers: C0 is the capital А and E1 the small б.
    EXPECT_EQ(o->Field("a")->Value().toString(), QString::fromUtf8("Аб"));
    // Above one byte the escape names the character itself; one the code page lacks becomes "?".
    EXPECT_EQ(o->Field("b")->Value().toString(), QString::fromUtf8("А?"));
}

// Nesting has a limit, so hostile or damaged input ends in an ordinary error instead of exhausting
// the program.
TEST(JSONParser, DeepNestingIsRefusedNotFatal)
{
    QByteArray deep(100000, '[');
    const TJSONParseResult r = TJSONParser::Parse(deep);
    // The brackets at positions 0 to 511 are accepted; the one at 512 would open level 513 and is
    // refused.
    EXPECT_TRUE(r.error.startsWith("Unexpected character at position 512 - ")) << r.error.toStdString();
    // 300 levels, well under the limit, have to parse when each bracket is closed.
    QByteArray fine = QByteArray(300, '[') + QByteArray(300, ']');
    EXPECT_TRUE(TJSONParser::Parse(fine).ok());
}

// An object keeps each member in file order, repeated names included. Lookup by name reaches the
// later of two equal names, while access by index reaches both.
TEST(JSONObject, DuplicateNamesKeptAndFieldFindsTheLater)
{
    const TJSONParseResult r = parse("{\"x\":1,\"y\":2,\"x\":3}");
    ASSERT_TRUE(r.ok());
    TJSONobject* o = r.root->AsObject();
    EXPECT_EQ(o->Count(), 3);
    EXPECT_EQ(o->Field("x")->Value().toLongLong(), 3);
    EXPECT_EQ(o->Field("X"), nullptr);  // names keep their case
    EXPECT_EQ(o->Name(2), "x");
    // Put replaces the member that Field would find, so index 2 changes and the earlier x at index
    // 0 keeps its 1.
    o->Put("x", TJSONbase::MakeString("z"));
    EXPECT_EQ(o->Count(), 3);
    EXPECT_EQ(o->Item(2)->Value().toString(), "z");
    EXPECT_EQ(o->Item(0)->Value().toLongLong(), 1);
    // A name not yet present is appended, and a null pointer is stored as a real node of kind
    // jkNull, so Field gives a node here and not nullptr.
    o->Put("w", nullptr);
    EXPECT_EQ(o->Count(), 4);
    EXPECT_EQ(o->Field("w")->Kind(), jkNull);
}

// With a thousand names in one object, lookups have to tell apart names that fall together in the
// table. The step of 37 samples 28 of them, from n0 to n999.
TEST(JSONObject, ManyNamesShareTheFixedTable)
{
    TJSONobject o;
    for (int i = 0; i < 1000; ++i) o.AddInteger("n" + QString::number(i), i);
    for (int i = 0; i < 1000; i += 37) EXPECT_EQ(o.Field("n" + QString::number(i))->Value().toLongLong(), i);
    o.Clear();
    EXPECT_EQ(o.Count(), 0);
    // Clear has to empty the name lookup along with the members, or Field would lead to a node
    // that is gone.
    EXPECT_EQ(o.Field("n1"), nullptr);
}

TEST(JSONNode, MisuseRaisesTheDialectsMessages)
{
    // Runs the action and compares the message of the TJSONError it must raise. An action that
    // returns normally is recorded as a failure, and the remaining checks still run.
    auto expectError = [](auto&& action, const char* message) {
        try {
            action();
            ADD_FAILURE() << "no error for " << message;
        } catch (const TJSONError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(message));
        }
    };
    auto scalar = TJSONbase::MakeInteger(1);
    TJSONlist list;
    TJSONobject object;
    list.AddInteger(1);
    expectError([&] { scalar->Count(); }, "TJSONbase is not an array and does not have Count property");
    expectError([&] { scalar->Item(0); }, "TJSONbase is not an array and does not support indexes");
    expectError([&] { list.Value(); }, "TJSONlist does not have a value by itself - it is an indexed array");
    expectError([&] { list.Field("a"); }, "TJSONlist use only integer indexes - not String");
    // The first number is the index asked for and the second the current count, which is 1 after
    // the AddInteger above.
    expectError([&] { list.SetItem(3, nullptr); }, "Index (3) is outside the array (1)");
    expectError([&] { object.Field(""); }, "Associative arrays do not support empty index");
    expectError([&] { object.AddInteger("", 1); }, "Associative arrays do not support empty index");
    expectError([&] { object.Name(0); }, "Index (0) is outside the array (0)");
    // An object pointer is refused by its type, even when null, and gets a message different from
    // that for unsupported data such as a string list.
    expectError([&] { scalar->SetValue(QVariant::fromValue(static_cast<QObject*>(nullptr))); },
                "Only TJSONlist or TJSONobject object can be assigned to TJSONbase");
    expectError([&] { scalar->SetValue(QVariant(QStringList{"a"})); }, "Invalid data type assigned to TJSONbase");
    // Reading past the end of a list gives nullptr, whereas SetItem and Name raise an error for
    // such an index.
    EXPECT_EQ(list.Item(5), nullptr);

    // SetValue changes the kind of the node along with its value: a double makes it jkFloat, an
    // unsigned 16-bit number jkInteger and an empty variant jkNull.
    scalar->SetValue(QVariant(2.5));
    EXPECT_EQ(scalar->Kind(), jkFloat);
    scalar->SetValue(QVariant(quint16(7)));
    EXPECT_EQ(scalar->Kind(), jkInteger);
    scalar->SetValue(QVariant());
    EXPECT_EQ(scalar->Kind(), jkNull);
}

TEST(JSONNode, PathsAndEnumeration)
{
    const TJSONParseResult r =
        parse("{\"Configuration\":{\"Main\":{\"DictView\":{\"Columns\":[{\"Width\":5},{\"Width\":6}]}}}}");
    ASSERT_TRUE(r.ok());
    TJSONbase* columns = r.root->AsObject()->Field("Configuration")->AsObject()->Field("Main")->AsObject()
                             ->Field("DictView")->AsObject()->Field("Columns");
    // The path joins the names from the top down with dots. The root object has no name and adds
    // nothing, so the path starts at Configuration.
    EXPECT_EQ(columns->Item(0)->AsObject()->Field("Width")->Path(), "Configuration.Main.DictView.Columns.ARR#0.Width");
    QStringList keys;
    // For a list the key passed on is the plain index, 0 and not ARR#0. Setting stop ends the walk
    // after the current element, so the second column is not visited.
    columns->AsList()->Enumerate([&](const QString& key, TJSONbase*, bool& stop) {
        keys << key;
        stop = true;
    });
    EXPECT_EQ(keys, QStringList{"0"});
}

// Each level is indented by two spaces and lines end in CR LF. A nested object or list opens on
// the line below its name, and the comma follows its closing bracket.
TEST(JSONPrinter, LayoutOfAConfigurationFile)
{
    TJSONobject root;
    auto config = std::make_unique<TJSONobject>();
    config->AddInteger("UILanguage", 25);
    auto options = std::make_unique<TJSONobject>();
    options->AddString("Server", "10.0.0.1");
    // Add takes over ownership, so the moved pointer must not be used afterwards; later additions
    // go through the parent.
    config->Add("Options", std::move(options));
    auto list = std::make_unique<TJSONlist>();
    list->AddInteger(1);
    auto inner = std::make_unique<TJSONlist>();
    inner->AddBoolean(true);
    list->Add(std::move(inner));
    auto element = std::make_unique<TJSONobject>();
    element->AddFloat("F", 2.5);
    list->Add(std::move(element));
    config->Add("L", std::move(list));
    config->Add("N", nullptr);
    root.Add("Configuration", std::move(config));

    const QByteArray expected =
        "{\r\n"
        "  \"Configuration\":\r\n"
        "  {\r\n"
        "    \"UILanguage\":25,\r\n"
        "    \"Options\":\r\n"
        "    {\r\n"
        "      \"Server\":\"10.0.0.1\"\r\n"
        "    },\r\n"
        "    \"L\":\r\n"
        "    [\r\n"
        "      1,\r\n"
        "      [\r\n"
        "        True\r\n"
        "      ],\r\n"
        "      {\r\n"
        "        \"F\":2.5\r\n"
        "      }\r\n"
        "    ],\r\n"
        "    \"N\":null\r\n"
        "  }\r\n"
        "}\r\n";
    EXPECT_EQ(TJSONPrinter::Print(root), expected);
}

TEST(JSONPrinter, ScalarTexts)
{
    struct Case {
        double value;
        const char* text;
    };
    // At most 15 significant digits are written, so 1/3 loses its tail. Very large and very small
    // values switch to an exponent, 1.5E-7 for instance, while 0.0001 is still written out.
    // Infinity and NaN have no JSON number and become null.
    for (const Case& c : {Case{2.5, "2.5"}, Case{-0.1, "-0.1"}, Case{1000, "1000"}, Case{1e20, "1E20"},
                          Case{1.5e-7, "1.5E-7"}, Case{0.0001, "0.0001"}, Case{1.0 / 3, "0.333333333333333"},
                          Case{std::numeric_limits<double>::infinity(), "null"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "null"}})
        EXPECT_EQ(TJSONPrinter::FloatText(c.value), c.text) << c.value;
    EXPECT_EQ(TJSONPrinter::QuotedString(QString::fromUtf8("Аб/\"\\\x01 é")),
              "\"\\u00C0\\u00E1\\/\\\"\\\\\\u0001 ?\"");
    EXPECT_EQ(TJSONPrinter::QuotedString(QString::fromUtf8("\b\t\n\f\r")), "\"\\b\\t\\n\\f\\r\"");
}

// Printing brings a text into one fixed form: the comment goes, tRuE becomes True and 1e3 becomes
// 1000. Reading that form and printing it again must give the same bytes.
TEST(JSONPrinter, RoundTripThroughAFile)
{
    const QByteArray text =
        "{\r\n// comment\r\n\"Configuration\":{\"Name\":\"\\u00CF\\u00F0\\u00E8\",\"Slash\":\"a\\/b\",\"Big\":4294967296,"
        "\"Neg\":-5,\"F\":1e3,\"B\":tRuE,\"E\":[],\"O\":{},\"Dup\":1,\"Dup\":2}}";
    const TJSONParseResult r = TJSONParser::Parse(text);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString dir = testsupport::scratchDir("json-roundtrip");
    const QString path = dir + "/a.json";
    ASSERT_TRUE(TJSONPrinter::SaveToFile(*r.root, path));
    const QByteArray printed = testsupport::readAll(path);
    EXPECT_TRUE(printed.contains("\"Name\":\"\\u00CF\\u00F0\\u00E8\","));
    EXPECT_TRUE(printed.contains("\"Slash\":\"a\\/b\","));
    EXPECT_TRUE(printed.contains("\"F\":1000,"));
    EXPECT_TRUE(printed.contains("\"B\":True,"));
    QString error;
    auto again = TJSONParser::ParseFile(path, &error);
    ASSERT_TRUE(again) << error.toStdString();
    // F comes back from the file as the whole number 1000 and no longer as a float, yet its text
    // does not change.
    EXPECT_EQ(TJSONPrinter::Print(*again), printed);
    EXPECT_EQ(again->AsObject()->Field("Configuration")->AsObject()->Field("Name")->Value().toString(),
              QString::fromUtf8("При"));
}

TEST(JSONPrinter, FailedWriteIsReported)
{
    // A folder standing where the file should go: the rename cannot replace it.
    const QString dir = testsupport::scratchDir("json-failed-write");
    ASSERT_TRUE(QDir(dir).mkpath("taken.json/inner"));
    TJSONobject root;
    EXPECT_FALSE(TJSONPrinter::SaveToFile(root, dir + "/taken.json"));
    EXPECT_TRUE(QFileInfo(dir + "/taken.json/inner").isDir());
    // Missing folders are not created by SaveToFile; the caller has to make them first.
    EXPECT_FALSE(TJSONPrinter::SaveToFile(root, dir + "/no/such/folder/a.json"));
}

TEST(JSONParser, FileLinesAreJoinedWithCrLf)
{
    const QString dir = testsupport::scratchDir("json-lines");
    const QString path = dir + "/lf.json";
    ASSERT_TRUE(testsupport::writeAll(path, "[1,\n2,\r3,\r\n,]"));
    QByteArray text;
    ASSERT_TRUE(TJSONParser::ReadFileText(path, &text));
    // LF, a lone CR and CR LF each count as one line end and become CR LF, and the last line gets
    // one too although the file had none.
    EXPECT_EQ(text, "[1,\r\n2,\r\n3,\r\n,]\r\n");
    QString error;
    EXPECT_FALSE(TJSONParser::ParseFile(path, &error));
    // Positions refer to the joined text: its first three lines take 5, 4 and 4 characters, which
    // puts the stray comma at 13, while in the file it is byte 11.
    EXPECT_EQ(error, "Empty element at position 13");
    // The file starts with the UTF-8 byte order mark, which must not reach the parser as a
    // character; the two bytes D0 96 after the quote are then one letter.
    ASSERT_TRUE(testsupport::writeAll(path, "\xEF\xBB\xBF[\"\xD0\x96\"]"));
    auto root = TJSONParser::ParseFile(path, &error);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Item(0)->Value().toString(), QString::fromUtf8("Ж"));
    EXPECT_FALSE(TJSONParser::ParseFile(dir + "/missing.json"));
}
