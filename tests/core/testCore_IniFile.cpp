// TIniFile: Windows profile-file rules, cp1251 and CRLF on disk, no line injection, whole-file writes.
#include "unitCore_CP1251.h"
#include "unitCore_IniFile.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Feeds profile text to TIniFile and checks what the lookups return and which bytes come back out.
// Most tests stay in memory with LoadFromBytes and ToBytes; the last one works on disk, where
// changes reach the file through UpdateFile. Names are compared without regard to case, while the
// stored lines keep their spelling and order. Text that may hold Cyrillic letters is encoded to
// cp1251 before loading, because that is the form the class reads and writes.
TEST(TIniFile, ReadsWithoutRegardToCaseAndKeepsWhatItDoesNotKnow)
{
    const QByteArray original =
        "; comment before any section\r\n"
        "[Main]\r\n"
        "Name = Манометр \r\n"
        "Count=42\r\n"
        "Hex=$1F\r\n"
        "Quoted=\"  padded  \"\r\n"
        "garbage line without equals\r\n"
        "\r\n"
        "[Other]\n"  // LF alone is accepted
        "Key=value=with=equals\n"
        "[main]\r\n"
        "Name=second section of the same name: not read\r\n";
    TIniFile ini;
    ini.LoadFromBytes(cp1251::encode(QString::fromUtf8(original)));

    // The blank before the line end in the source is not part of the value; the quoted value below
    // keeps its blanks.
    EXPECT_EQ(ini.ReadString("MAIN", "name"), QString::fromUtf8("Манометр"));
    EXPECT_EQ(ini.ReadInteger("main", "COUNT", -1), 42);
    // A leading $ marks a hexadecimal number: $1F is 31.
    EXPECT_EQ(ini.ReadInteger("main", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("main", "Name", -1), -1);  // not a number
    EXPECT_EQ(ini.ReadString("Main", "Quoted"), "  padded  ");
    // The first equals sign splits the line, and later ones belong to the value.
    EXPECT_EQ(ini.ReadString("Other", "Key"), "value=with=equals");
    EXPECT_EQ(ini.ReadString("Missing", "Key", "def"), "def");
    EXPECT_TRUE(ini.ReadBool("Main", "Count"));
    // The second [main] is not listed again, and its Name does not replace the first one.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "Other"}));
    EXPECT_EQ(ini.ReadSection("main"), (QStringList{"Name", "Count", "Hex", "Quoted"}));

    // Unchanged content is written back line for line, with CRLF everywhere.
    QByteArray expected = cp1251::encode(QString::fromUtf8(original));
    // Just these two lines end in LF alone. The garbage line also ends in "equals" but already has
    // CR LF, so the pattern does not touch it.
    expected.replace("[Other]\n", "[Other]\r\n").replace("equals\n", "equals\r\n");
    EXPECT_EQ(ini.ToBytes(), expected);
}

TEST(TIniFile, WritesKeepOrderSpellingAndNeighbours)
{
    TIniFile ini;
    ini.LoadFromBytes("[A]\r\nOne=1\r\n; note\r\n\r\n[B]\r\nx=1\r\n");
    ini.WriteString("a", "ONE", "uno");   // existing key keeps its spelling
    // The new key goes below the note and above the blank line, which keeps separating the
    // sections.
    ini.WriteInteger("A", "Two", 2);      // new key after the last non-empty line
    ini.WriteBool("C", "Flag", true);     // new section at the end
    ini.WriteFloat("C", "Pi", 3.5);
    // One keeps its old spelling with the new value, and the new section is set off by a blank
    // line.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[A]\r\nOne=uno\r\n; note\r\nTwo=2\r\n\r\n[B]\r\nx=1\r\n\r\n[C]\r\nFlag=1\r\nPi=3.5\r\n"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("c", "pi"), 3.5);

    ini.DeleteKey("A", "one");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.ValueExists("A", "One"));
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.ValueExists("a", "two"));
}

TEST(TIniFile, SectionsOfOneNameInAnyCaseAreOneAfterEveryChange)
{
    TIniFile ini;
    // Three spellings of one Cyrillic name with another section between them, so case folding has
    // to work beyond ASCII.
    ini.LoadFromBytes(cp1251::encode(QString::fromUtf8("[Раздел]\r\nk=1\r\n[x]\r\nk=x\r\n[РАЗДЕЛ]\r\nk=2\r\n[раздел]\r\nk=3\r\n")));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QString::fromUtf8("Раздел"), "x"}));
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("рАЗДЕЛ"), "K"), "1");
    // A write goes to the first of them; erasing takes them all, and the next write makes one anew.
    ini.WriteString(QString::fromUtf8("РАЗДЕЛ"), "k", "4");
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("раздел"), "k"), "4");
    ini.EraseSection(QString::fromUtf8("раздел"));
    // Had the erase removed only the first section, the ones with k=2 and k=3 would show up here.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"x"}));
    EXPECT_FALSE(ini.SectionExists(QString::fromUtf8("Раздел")));
    // The neighbour must still be found by name after sections on both sides of it are gone.
    EXPECT_EQ(ini.ReadString("X", "k"), "x");
    ini.WriteString(QString::fromUtf8("РаЗдЕл"), "k", "5");
    ini.WriteString("y", "k", "y");
    // The erased section comes back at the end, after x, in the spelling of the write that made
    // it.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"x", QString::fromUtf8("РаЗдЕл"), "y"}));
    EXPECT_EQ(ini.ReadString(QString::fromUtf8("раздел"), "k"), "5");
    EXPECT_EQ(ini.ReadString("Y", "k"), "y");
    // A reload starts from the new content only.
    ini.LoadFromBytes("[y]\r\nk=again\r\n");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"y"}));
    EXPECT_FALSE(ini.SectionExists("x"));
    EXPECT_EQ(ini.ReadString("Y", "k"), "again");
}

TEST(TIniFile, ACarriageReturnInsideALineReadsAsTheBlankAWriteStores)
{
    TIniFile ini;
    ini.LoadFromBytes("[s\rt]\r\nk\rey=a\rb\r\r\nq=\"x\ry\"\r\n");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"s t"}));
    // The value was "a\rb\r": the inner CR becomes a blank, and the one at the end is dropped like
    // other trailing blanks.
    EXPECT_EQ(ini.ReadString("s t", "k ey"), "a b");
    EXPECT_EQ(ini.ReadString("s t", "q"), "x y");
    // What was read writes back to the same text.
    for (const QString& key : ini.ReadSection("s t")) {
        const QString value = ini.ReadString("s t", key);
        // A fresh object for each key makes the write start from nothing, so the value passes
        // through the writer and the reader once more.
        TIniFile copy;
        copy.WriteString("s t", key, value);
        TIniFile back;
        back.LoadFromBytes(copy.ToBytes());
        EXPECT_EQ(back.ReadString("s t", key), value) << key.toStdString();
    }
}

TEST(TIniFile, NoValueKeyOrSectionCanInjectALine)
{
    TIniFile ini;
    ini.WriteString("S\r\n[Evil]", "k", "v");
    ini.WriteString("S", "k2\r\nInjected=1", "a\r\n[Evil]\r\nx=1");
    // A key starting with [ or ; would read back as a section header or a comment, so the writer
    // puts an underscore before it.
    ini.WriteString("S", "[Evil]", "1");
    ini.WriteString("S", ";comment", "1");
    // The reader splits at the first equals sign, so one inside a key is stored as an underscore.
    ini.WriteString("S", "a=b", "1");
    ini.WriteString("S", "padded", "  both ends ");
    // The reader strips a pair of outer quotes, so a value with quotes of its own must be written
    // in a way that returns them.
    ini.WriteString("S", "quoted", "\"q\"");

    TIniFile back;
    back.LoadFromBytes(ini.ToBytes());
    EXPECT_EQ(back.ReadSections(), (QStringList{"S  [Evil", "S"}));  // CR LF became blanks, "]" dropped
    EXPECT_EQ(back.ReadString("S  [Evil", "k"), "v");
    const QString s = "S";
    EXPECT_EQ(back.ReadSection(s), (QStringList{"k2  Injected_1", "_[Evil]", "_;comment", "a_b", "padded", "quoted"}));
    EXPECT_EQ(back.ReadString(s, "k2  Injected_1"), "a  [Evil]  x=1");
    EXPECT_EQ(back.ReadString(s, "padded"), "  both ends ");
    EXPECT_EQ(back.ReadString(s, "quoted"), "\"q\"");
    // Equal counts mean that each LF belongs to a CR LF, with no bare line end from a name or
    // value.
    EXPECT_EQ(ini.ToBytes().count("\r\n"), ini.ToBytes().count('\n'));
}

TEST(TIniFile, FileIsWrittenWholeInCp1251)
{
    const QString dir = testsupport::scratchDir("ini");
    const QString path = dir + "/store.ini";
    // The file exists beforehand with a section the test never writes to, and that section must
    // survive the update.
    ASSERT_TRUE(testsupport::writeAll(path, "[Keep]\r\nUnknown=stays\r\n"));

    TIniFile ini(path);
    ini.WriteString(QString::fromUtf8("Скважина"), QString::fromUtf8("Имя"), QString::fromUtf8("Куст 5"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(testsupport::readAll(path),
              QByteArray("[Keep]\r\nUnknown=stays\r\n\r\n[") + cp1251::encode(QString::fromUtf8("Скважина")) + "]\r\n" +
                  cp1251::encode(QString::fromUtf8("Имя=Куст 5")) + "\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"store.ini"});  // no temporary file left

    TIniFile reread(path);
    EXPECT_EQ(reread.ReadString(QString::fromUtf8("скважина"), QString::fromUtf8("ИМЯ")), QString::fromUtf8("Куст 5"));

    TIniFile missing(dir + "/none.ini");
    // A missing file reads as an empty one.
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    TIniFile unwritable(dir + "/no/such/folder/x.ini");
    unwritable.WriteString("A", "B", "C");
    // UpdateFile does not create missing folders; it reports the failure by returning false.
    EXPECT_FALSE(unwritable.UpdateFile());
}
