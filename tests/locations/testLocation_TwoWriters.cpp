// Two writers of the location files: the program holds its trees for as long as it runs, and
// `vorlane-cli locations add` or a second program writes the same files meanwhile. An Add or an
// Update writes only its own location over the files as they are then, so the program's stale
// copy of the other locations never undoes what the other writer added or changed.
#include "unitLocation_Services.h"

#include "unitTestSupport.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TLocationPart part(std::uint32_t id, const QString& caption)
{
    TLocationPart p;
    p.ID = id;
    p.Caption = caption;
    return p;
}

// The folder vorlane-cli uses by default for object locations: "Object" in the program's folder.
QString objectFolder() { return QDir(qEnvironmentVariable("VORLANE_ROOT")).absoluteFilePath(QStringLiteral("Object")); }

// The tree as lines "number caption", depth first.
void dumpInto(const TLocation& node, QStringList& out)
{
    for (const auto& c : node.Children()) {
        out << c->Item.DisplayNumber() + QLatin1Char(' ') + c->Item.Caption;
        dumpInto(*c, out);
    }
}

QStringList reloaded()
{
    auto back = MakeLocationObjectManager(objectFolder(), QStringLiteral("vl.lobj"));
    EXPECT_TRUE(back->Load());
    QStringList out;
    dumpInto(back->Store().Root(), out);
    out.sort();
    return out;
}

}  // namespace

TEST(LocationTwoWriters, NeitherTheCliNorASecondProgramIsUndoneByTheProgramsNextWrite)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("VORLANE_ROOT"));
    QDir(objectFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(objectFolder()));

    // The program: field 7 "Южное".
    auto program = MakeLocationObjectManager(objectFolder(), QStringLiteral("vl.lobj"));
    ASSERT_TRUE(program->Load());
    TLocationObjectData field;
    field.Level = 1;
    field.Field() = part(7, QStringLiteral("Южное"));
    ASSERT_NE(program->Add(field), nullptr);

    // A second program renames the field.
    auto second = MakeLocationObjectManager(objectFolder(), QStringLiteral("vl.lobj"));
    ASSERT_TRUE(second->Load());
    ASSERT_EQ(second->Fields().size(), 1u);
    TLocationObjectData renamed = second->RecordOf(*second->Fields().front());
    renamed.Field().Caption = QStringLiteral("Северное");
    ASSERT_TRUE(second->Update(renamed));

    // vorlane-cli adds a pad under it.
    QProcess cli;
    cli.start(QStringLiteral(VORLANE_CLI), {"locations", "add", "pad", "--number=12", "--field=7", "--caption=Куст 12"});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    // The program, which knows neither change, adds field 8 and renames nothing.
    field.Field() = part(8, QStringLiteral("Западное"));
    ASSERT_NE(program->Add(field), nullptr);

    EXPECT_EQ(reloaded(), (QStringList{QStringLiteral("000007 Северное"), QStringLiteral("000008 Западное"),
                                       QStringLiteral("000012_ Куст 12")}));

    // An Update writes its own location only: the pad and the new name stay.
    TLocationObjectData eight = program->RecordOf(*program->Fields().back());
    eight.Field().Caption = QStringLiteral("Западное-2");
    ASSERT_TRUE(program->Update(eight));
    EXPECT_EQ(reloaded(), (QStringList{QStringLiteral("000007 Северное"), QStringLiteral("000008 Западное-2"),
                                       QStringLiteral("000012_ Куст 12")}));
    QDir(objectFolder()).removeRecursively();
}
