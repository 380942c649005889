// Two writers of Configuration.json: the program saves its whole tree at exit, and vorlane-cli
// (`organization set`) or a second program may have saved the file meanwhile. Each save writes only
// what its writer changed since it read the file, over the file as it is then, so neither change
// is lost; what the other writer changed is taken into the tree.
#include "unitConfig_JSONMerge.h"
#include "unitConfig_JSONParser.h"
#include "unitConfig_Result.h"
#include "unitSystemConfig.h"

#include "unitCore_Folders.h"

#include "unitTestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString configFile() { return folders::Special(folders::kRoamingAppData) + "/Vorlane/Configuration.json"; }

// One value of the file as it is on disk, found by its path ("Configuration.Main.DictView.Width").
QVariant onDisk(const QString& path)
{
    std::unique_ptr<TJSONbase> root = TJSONParser::ParseFile(configFile());
    if (!root) return {};
    const TJSONbase* node = root.get();
    for (const QString& name : path.split('.')) {
        if (!node || node->Kind() != jkObject) return {};
        node = static_cast<const TJSONobject*>(node)->Field(name);
    }
    return node && !node->IsContainer() ? node->Value() : QVariant();
}

int runCli(const QStringList& args, QByteArray* err)
{
    QProcess p;
    p.start(QStringLiteral(VORLANE_CLI), args);
    if (!p.waitForFinished(60000)) return -1;
    *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class TwoWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(configFile());
        // The file as both writers first read it.
        TSystemConfig first;
        first.Organization()->SetOrgName(QString::fromUtf8("ООО Старое"));
        first.m_fontSize = 9;
        ASSERT_EQ(first.Save(), configresult::kOk);
    }
    void TearDown() override { QFile::remove(configFile()); }
};

}  // namespace

// The road the issue took: the program is open, `vorlane-cli organization set` saves the card,
// the program exits and saves its settings; the card the CLI set is still there.
TEST_F(TwoWriters, AnOrganizationSetWhileTheProgramRunsSurvivesItsExit)
{
    ASSERT_EQ(services::LoadSystemConfig(), configresult::kOk);
    TSystemConfig* program = GetSystemConfig();
    program->Main()->DictView()->m_width = 250;  // the operator moved the splitter

    QByteArray err;
    ASSERT_EQ(runCli({"organization", "set", QString::fromUtf8("--name=ООО Новое"), "--address=Улица 1"}, &err), 0)
        << err.toStdString();
    EXPECT_EQ(onDisk("Configuration.Options.Organization.Name").toString(), QString::fromUtf8("ООО Новое"));

    ASSERT_EQ(services::SaveSystemConfig(), configresult::kOk);
    EXPECT_EQ(onDisk("Configuration.Options.Organization.Name").toString(), QString::fromUtf8("ООО Новое"));
    EXPECT_EQ(onDisk("Configuration.Options.Organization.Address").toString(), QString::fromUtf8("Улица 1"));
    EXPECT_EQ(onDisk("Configuration.Main.DictView.Width").toInt(), 250);
    EXPECT_EQ(onDisk("Configuration.FontSize").toInt(), 9);
}

// Both writers in one process, as two programs: each keeps its own change and takes the other's.
TEST_F(TwoWriters, EachSaveKeepsTheOtherWritersChangeAndTakesItIn)
{
    TSystemConfig program, other;
    ASSERT_EQ(program.Load(), configresult::kOk);
    ASSERT_EQ(other.Load(), configresult::kOk);

    program.m_fontSize = 14;
    other.Organization()->SetOrgName(QString::fromUtf8("ООО Другое"));
    other.Main()->DictView()->m_sortBy = 2;
    ASSERT_EQ(other.Save(), configresult::kOk);
    ASSERT_EQ(program.Save(), configresult::kOk);

    EXPECT_EQ(onDisk("Configuration.FontSize").toInt(), 14);
    EXPECT_EQ(onDisk("Configuration.Options.Organization.Name").toString(), QString::fromUtf8("ООО Другое"));
    EXPECT_EQ(onDisk("Configuration.Main.DictView.SortBy").toInt(), 2);
    // The program goes on with the other writer's values.
    EXPECT_EQ(program.Organization()->OrgName(), QString::fromUtf8("ООО Другое"));
    EXPECT_EQ(program.Main()->DictView()->m_sortBy, 2);

    // The other writer saves again after a change of its own: the program's FontSize stays.
    other.Main()->DictView()->m_page = 1;
    ASSERT_EQ(other.Save(), configresult::kOk);
    EXPECT_EQ(onDisk("Configuration.FontSize").toInt(), 14);
    EXPECT_EQ(onDisk("Configuration.Main.DictView.Page").toInt(), 1);
    EXPECT_EQ(other.m_fontSize, 14);

    // A key both changed: the later save's value is the file's.
    program.m_fontSize = 15;
    other.m_fontSize = 16;
    ASSERT_EQ(program.Save(), configresult::kOk);
    ASSERT_EQ(other.Save(), configresult::kOk);
    EXPECT_EQ(onDisk("Configuration.FontSize").toInt(), 16);
}

// A file that does not parse at the save (edited by hand meanwhile) is replaced by the whole tree.
TEST_F(TwoWriters, AFileThatNoLongerParsesIsWrittenWhole)
{
    TSystemConfig program;
    ASSERT_EQ(program.Load(), configresult::kOk);
    program.m_fontSize = 11;
    ASSERT_TRUE(testsupport::writeAll(configFile(), "{\"Configuration\":{,,}}"));
    ASSERT_EQ(program.Save(), configresult::kOk);
    EXPECT_EQ(onDisk("Configuration.FontSize").toInt(), 11);
    EXPECT_EQ(onDisk("Configuration.Options.Organization.Name").toString(), QString::fromUtf8("ООО Старое"));
}

TEST(JSONMerge, ChangedMembersFromOursTheRestFromTheFile)
{
    auto parse = [](const char* text) {
        TJSONParseResult r = TJSONParser::Parse(text);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return std::unique_ptr<TJSONobject>(static_cast<TJSONobject*>(r.root.release()));
    };
    const auto base = parse(R"({"A":{"x":1,"y":"s","l":[1,2]},"B":{"z":true},"C":5})");
    const auto ours = parse(R"({"A":{"x":2,"y":"s","l":[1,2]},"B":{"z":true},"C":5})");
    const auto theirs = parse(R"({"A":{"x":1,"y":"t","l":[3]},"B":7,"D":1})");
    std::vector<const TJSONbase*> taken;
    const auto merged = jsonmerge::Merge(*ours, base.get(), *theirs, &taken);
    const auto expected = parse(R"({"A":{"x":2,"y":"t","l":[3]},"B":{"z":true},"C":5})");
    EXPECT_TRUE(jsonmerge::Equal(*merged, *expected));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->Path(), "A.y");
    EXPECT_EQ(taken[1]->Path(), "A.l");
}
