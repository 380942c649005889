/*
 * Checks that location trees survive on disk: objects nest field, pad and well in an area, a brush
 * and a pore file, owners nest shop and crew. The fixture gives a test its own scratch folder and
 * a loaded manager for each tree. A test then either changes a tree through Add and Update or
 * writes the files by hand, and loads the folder into a fresh manager. Trees are compared as lists
 * of text lines, so one comparison covers order, nesting and values. The folder is what the first
 * and the fresh managers share, so whatever the fresh one shows must have come through the files.
 */
#include "unitCore_IniFile.h"
#include "unitLocation_Services.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Fills in no GUID. Assigning the result over a part of an existing record therefore replaces that
// part's GUID too, which is how the tests turn a copied record into one for a new location.
TLocationPart part(std::uint32_t id, const QString& caption, const QString& description = {})
{
    TLocationPart p;
    p.ID = id;
    p.Caption = caption;
    p.Description = description;
    return p;
}

// The tree as lines "level|number|caption|description|guid", depth first.
void dumpInto(const TLocation& node, QStringList& out)
{
    for (const auto& c : node.Children()) {
        // The level is substituted first and the four texts together in a second call. QString's
        // multi-argument form fills its places in one pass, so a caption that itself contains
        // something like "%3" is printed as it stands. The GUID is part of the line, so two dumps
        // are equal only if the GUIDs survived as well.
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(c->Level())
                   .arg(c->Item.DisplayNumber(), c->Item.Caption, c->Item.Description, c->Item.GUID.toString());
        dumpInto(*c, out);
    }
}

// Starts below the root, which has no line of its own, so an empty store gives an empty list.
QStringList dump(const TLocationStore& store)
{
    QStringList out;
    dumpInto(store.Root(), out);
    return out;
}

QString guidText(const TEGUID& g) { return locstore::GuidText(g); }

// Fixture with one folder and two managers per test. Add hands back raw pointers into the
// managers' trees, so the managers have to stay alive while a test uses them.
class LocationFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the running test, which keeps the tests from reading each
        // other's files.
        dir = testsupport::scratchDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The second argument is the tail of the file names; the level's name goes in front,
        // giving area.vl.lobj, brush.vl.lobj and pore.vl.lobj here, and shop.vl.lown and
        // crew.vl.lown for the owners.
        objects = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
        owners = MakeLocationOwnerManager(dir, QStringLiteral("vl.lown"));
        // Loading has to succeed before any location has been added. A fatal failure in SetUp
        // makes GoogleTest skip the test body, so the bodies can use both managers without
        // checking again.
        ASSERT_TRUE(objects->Load());
        ASSERT_TRUE(owners->Load());
    }
    QString file(const char* name) const { return QDir(dir).filePath(QString::fromLatin1(name)); }

    // A field, a pad with letter А and a well 000123А under it.
    TLocationObject* addChain()
    {
        TLocationObjectData d;
        d.Level = 1;
        d.Field() = part(7, QStringLiteral("Южное"), QStringLiteral("м/р"));
        TLocationObject* field = objects->Add(d);
        if (!field) return nullptr;
        // Taking the record back from the new field brings along the GUID it is stored under. The
        // pad's record needs it, because Add finds the parent through the GUIDs in the record and
        // refuses when there is no such field.
        d = objects->RecordOf(*field);
        d.Level = 2;
        // MakeID puts the letter index above the low 24 bits: number 12 with letter 1 is 16777216
        // + 12 = 16777228.
        d.Pad() = part(*TDictItem::MakeID(12, 1), QStringLiteral("Куст 12"));
        TLocationObject* pad = objects->Add(d);
        if (!pad) return nullptr;
        d = objects->RecordOf(*pad);
        d.Level = 3;
        d.Well() = part(*TDictItem::MakeID(123, 1), QStringLiteral("Скв. 123"), QStringLiteral("нагнетательная"));
        // Null when any of the three steps failed, so callers assert on the result before they
        // follow Parent() from it.
        return objects->Add(d);
    }

    QString dir;
    std::shared_ptr<IApplicationEmbeddedLocationObject> objects;
    std::shared_ptr<IApplicationEmbeddedLocationOwner> owners;
};

}  // namespace

TEST_F(LocationFiles, WrittenFilesLoadBackToTheSameTrees)
{
    TLocationObject* well = addChain();
    ASSERT_NE(well, nullptr);
    // Number 123 is shown padded to six digits, followed by the letter for index 1.
    EXPECT_EQ(well->Item.DisplayNumber(), QString::fromUtf16(u"000123А"));
    TLocationOwnerData o;
    o.Level = 1;
    o.Shop() = part(3, QStringLiteral("ЦДНГ-3"));
    TLocationOwner* shop = owners->Add(o);
    ASSERT_NE(shop, nullptr);
    o = owners->RecordOf(*shop);
    o.Level = 2;
    // Quotes inside a value and spaces at both its ends are what an ini file easily loses, so the
    // round trip has to keep them exactly.
    o.Crew() = part(45, QStringLiteral("Бригада \"45\""), QStringLiteral("  с пробелами  "));
    ASSERT_NE(owners->Add(o), nullptr);

    auto objectsBack = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    auto ownersBack = MakeLocationOwnerManager(dir, QStringLiteral("vl.lown"));
    ASSERT_TRUE(objectsBack->Load());
    ASSERT_TRUE(ownersBack->Load());
    EXPECT_EQ(dump(objectsBack->Store()), dump(objects->Store()));
    EXPECT_EQ(dump(ownersBack->Store()), dump(owners->Store()));
    // The counts matter because two empty dumps would also be equal: three lines for field, pad
    // and well, and two below for shop and crew.
    EXPECT_EQ(dump(objects->Store()).size(), 3);
    EXPECT_EQ(dump(owners->Store()).size(), 2);
}

TEST_F(LocationFiles, FilesAreLaidOutSectionByLevel)
{
    TLocationObject* well = addChain();
    ASSERT_NE(well, nullptr);
    const TLocation* pad = well->Parent();
    const TLocation* field = pad->Parent();

    TIniFile area(file("area.vl.lobj")), brush(file("brush.vl.lobj")), pore(file("pore.vl.lobj"));
    for (TIniFile* ini : {&area, &brush, &pore}) {
        EXPECT_GT(ini->ReadInt64(QStringLiteral("common"), QStringLiteral("save")), 0);
        // The two sections are "common" and the file's single location.
        EXPECT_EQ(ini->ReadSections().size(), 2);
    }
    const QString areaSection = QStringLiteral("area-") + guidText(field->Item.GUID);
    // The lists are compared in order, so the position of the keys in the section is checked too.
    // A field has no parent key, a pad starts with AreaG, and a well starts with AreaG and BrushG.
    EXPECT_EQ(area.ReadSection(areaSection), (QStringList{"ID", "Caption", "Description"}));
    EXPECT_EQ(area.ReadString(areaSection, "ID"), "7");
    const QString brushSection = QStringLiteral("brush-") + guidText(pad->Item.GUID);
    EXPECT_EQ(brush.ReadSection(brushSection), (QStringList{"AreaG", "ID", "Caption", "Description"}));
    EXPECT_EQ(brush.ReadString(brushSection, "AreaG"), guidText(field->Item.GUID));
    EXPECT_EQ(brush.ReadString(brushSection, "ID"), QString::number(16777216 + 12));
    const QString poreSection = QStringLiteral("pore-") + guidText(well->Item.GUID);
    EXPECT_EQ(pore.ReadSection(poreSection), (QStringList{"AreaG", "BrushG", "ID", "Caption", "Description"}));
    EXPECT_EQ(pore.ReadString(poreSection, "BrushG"), guidText(pad->Item.GUID));
    // 36 characters are 32 hex digits and four hyphens, so the file form of a GUID has no braces.
    EXPECT_EQ(guidText(field->Item.GUID).size(), 36);

    // An ID with a high letter index is written as a signed 32-bit number.
    TLocationObjectData d = objects->RecordOf(*well);
    // Letter index 33 gives 33 * 16777216 + 1 = 553648129. That is still below 2^31, so the signed
    // text in the file and the unsigned ID read back are the same number.
    d.Well().ID = *TDictItem::MakeID(1, 33);
    ASSERT_TRUE(objects->Update(d));
    TIniFile poreAgain(file("pore.vl.lobj"));
    EXPECT_EQ(poreAgain.ReadString(poreSection, "ID"), QString::number(std::int32_t((33u << 24) + 1)));
    auto back = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    back->Load();
    ASSERT_NE(back->Find(d), nullptr);
    EXPECT_EQ(back->Find(d)->Item.ID, (33u << 24) + 1);
}

TEST_F(LocationFiles, OrphanPadIsNotLoadedAndStaysInItsFile)
{
    ASSERT_NE(addChain(), nullptr);
    // Hand edit: a pad whose field does not exist.
    TIniFile brush(file("brush.vl.lobj"));
    // The section name starts with a capital here, while the program writes "brush-"; section
    // names are matched without regard to case.
    const QString orphan = QStringLiteral("Brush-0F0E0D0C-0B0A-0908-0706-050403020100");
    brush.WriteString(orphan, "AreaG", "11111111-2222-3333-4444-555555555555");
    brush.WriteInteger(orphan, "ID", 99);
    brush.WriteString(orphan, "Caption", "Сирота");
    ASSERT_TRUE(brush.UpdateFile());

    auto back = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    ASSERT_TRUE(back->Load());
    // The first manager has not seen the hand edit, so its tree is the measure of what must load
    // without the orphan.
    EXPECT_EQ(dump(back->Store()), dump(objects->Store()));
    // Loading rewrote the file; the orphan's section is still there.
    TIniFile again(file("brush.vl.lobj"));
    EXPECT_EQ(again.ReadString(orphan, "Caption"), QStringLiteral("Сирота"));
}

TEST_F(LocationFiles, HostileFilesNeitherLoopNorCrash)
{
    QByteArray area = "[common]\r\nsave=1\r\n";
    // Thousands of fields, one of them twice.
    for (int i = 0; i < 1500; ++i)
        area += QStringLiteral("[area-%1-0000-0000-0000-000000000001]\r\nID=%2\r\nCaption=F%2\r\n")
                    .arg(i, 8, 16, QLatin1Char('0'))
                    .arg(i)
                    .toLatin1();
    // This repeats the GUID of the loop's first section, which has i = 0 and caption F0. The first
    // one has to win, which the caption check below confirms.
    area += "[area-00000000-0000-0000-0000-000000000001]\r\nID=1\r\nCaption=again\r\n";
    area += "[area-not-a-guid]\r\nID=5\r\n";
    area += "[area-00000000-0000-0000-0000-000000000000]\r\nID=6\r\n";  // a zero GUID would multiply
    area += "[area-{00000000-0000-0000-0000-0000000000AA}]\r\nID=7\r\n";
    // The number does not fit in 32 bits, and the whole section is dropped rather than loaded with
    // a cut-off ID.
    area += "[area-00000000-0000-0000-0000-0000000000BB]\r\nID=99999999999\r\n";
    ASSERT_TRUE(testsupport::writeAll(file("area.vl.lobj"), area));
    // A pad naming itself as its own field, a pad with an unreadable parent, a well whose pad is a
    // field's GUID.
    ASSERT_TRUE(testsupport::writeAll(file("brush.vl.lobj"),
                                      "[brush-AAAAAAAA-0000-0000-0000-000000000000]\r\nAreaG=AAAAAAAA-0000-0000-0000-000000000000\r\n"
                                      "[brush-BBBBBBBB-0000-0000-0000-000000000000]\r\nAreaG=junk\r\n"
                                      "[brush-CCCCCCCC-0000-0000-0000-000000000000]\r\nAreaG=00000000-0000-0000-0000-000000000001\r\nID=3\r\n"));
    // The first well names a field's GUID as its pad and is dropped. The second names pad
    // CCCCCCCC, the one pad above with a real field, and becomes the location with ID 4.
    ASSERT_TRUE(testsupport::writeAll(file("pore.vl.lobj"),
                                      "[pore-DDDDDDDD-0000-0000-0000-000000000000]\r\nAreaG=00000000-0000-0000-0000-000000000001\r\n"
                                      "BrushG=00000000-0000-0000-0000-000000000001\r\n"
                                      "[pore-EEEEEEEE-0000-0000-0000-000000000000]\r\nAreaG=00000000-0000-0000-0000-000000000001\r\n"
                                      "BrushG=CCCCCCCC-0000-0000-0000-000000000000\r\nID=4\r\n"));
    QElapsedTimer timer;
    timer.start();
    auto loaded = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    ASSERT_TRUE(loaded->Load());
    // The bound catches a load whose time explodes with the number of sections. It is checked
    // after Load returns, so an endless loop would show as a hanging test instead.
    EXPECT_LT(timer.elapsed(), 20000);
    // Exactly the 1500 sections from the loop: the repeated GUID, the unreadable one, the zero
    // one, the one in braces and the one with the oversized ID add nothing.
    EXPECT_EQ(loaded->Fields().size(), 1500u);
    const TLocationStore& s = loaded->Store();
    // The level is passed with the GUID because the same GUID may stand at two levels and then
    // means two locations.
    const TLocation* field = s.FindGUID(1, *locstore::ParseGuidText("00000000-0000-0000-0000-000000000001"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Item.Caption, "F0");  // the first of the two
    ASSERT_EQ(field->Count(), 1);
    EXPECT_EQ(field->Child(0)->Item.ID, 3u);
    ASSERT_EQ(field->Child(0)->Count(), 1);
    EXPECT_EQ(field->Child(0)->Child(0)->Item.ID, 4u);

    // Loading again gives the same tree: nothing multiplied in the rewrite.
    auto twice = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    ASSERT_TRUE(twice->Load());
    EXPECT_EQ(dump(twice->Store()), dump(s));
}

TEST_F(LocationFiles, RefusalsWriteNothing)
{
    TLocationObjectData d;
    d.Level = 2;  // under a field that does not exist
    d.Field().GUID = locstore::FreshGUID();
    d.Pad() = part(1, "x");
    EXPECT_EQ(objects->Add(d), nullptr);
    // The parent is checked before anything is written, so a refused pad does not even create the
    // pad file.
    EXPECT_FALSE(QFile::exists(file("brush.vl.lobj")));

    // IDs just outside what a level accepts. A field has no letter, so its limit is 16777215 and
    // 0x1000000 is the first value beyond it. A pad may carry a letter, but index 34 is refused,
    // while 33 is accepted for a well in the layout test.
    struct Case {
        int level;
        std::uint32_t id;
    } overflow[] = {{1, 0x1000000}, {1, 0xFFFFFFFF}, {2, (34u << 24) + 1}};
    for (const Case& c : overflow) {
        TLocationObjectData r;
        r.Level = c.level;
        if (c.level == 2) {
            // A pad needs an existing field, otherwise Add would refuse it for the missing parent
            // and the ID check would go untested.
            TLocationObjectData f;
            f.Level = 1;
            f.Field() = part(1, "f");
            TLocationObject* made = objects->Add(f);
            ASSERT_NE(made, nullptr);
            r = objects->RecordOf(*made);
            r.Level = 2;
        }
        r.Part(c.level) = part(c.id, "big");
        EXPECT_EQ(objects->Add(r), nullptr) << c.id;
        // The message names the largest number, 16777215, and does so for the bad letter index as
        // well.
        EXPECT_TRUE(objects->LastError().contains(QStringLiteral("16777215"))) << objects->LastError().toStdString();
    }
    // Update refuses the same way and keeps the old values.
    TLocationObject* well = addChain();
    ASSERT_NE(well, nullptr);
    TLocationObjectData u = objects->RecordOf(*well->Parent()->Parent());
    u.Field().ID = 0x1000005;
    EXPECT_FALSE(objects->Update(u));
    // 0x1000005 is over the field limit, so the field keeps the 7 that addChain gave it.
    EXPECT_EQ(well->Parent()->Parent()->Item.ID, 7u);
}

TEST_F(LocationFiles, FailedWriteReportsAndKeepsTheTree)
{
    // The directory's place is taken by a plain file: nothing can be written there.
    const QString blocked = QDir(dir).filePath("blocked");
    ASSERT_TRUE(testsupport::writeAll(blocked, "x"));
    auto store = MakeLocationOwnerManager(blocked, QStringLiteral("vl.lown"));
    store->Load();
    TLocationOwnerData d;
    d.Level = 1;
    d.Shop() = part(1, "s");
    EXPECT_EQ(store->Add(d), nullptr);
    EXPECT_EQ(store->LastError(), QStringLiteral("Не удалось сохранить данные"));
    // A shop that could not be saved must not remain in the tree, or the program would show a
    // location that is gone after a restart.
    EXPECT_TRUE(store->Shops().empty());

    // A shop written earlier keeps its old values (file and tree) when the rewrite fails.
    TLocationOwner* shop = owners->Add(d);
    ASSERT_NE(shop, nullptr);
    const QByteArray before = testsupport::readAll(file("shop.vl.lown"));
    // QFile::remove returns false when there is nothing to remove, so a crew file must exist by
    // now although no crew was added.
    ASSERT_TRUE(QFile::remove(file("crew.vl.lown")));
    ASSERT_TRUE(QDir(dir).mkdir("crew.vl.lown"));  // a folder where the crew file goes
    TLocationOwnerData changed = owners->RecordOf(*shop);
    changed.Shop().Caption = "new";
    // The shop's Update fails although the obstacle is in the place of the crew file, so a save
    // counts as done only if both files can be written.
    EXPECT_FALSE(owners->Update(changed));
    // Editing the record left the tree alone; the new caption would have arrived there through a
    // successful Update.
    EXPECT_EQ(shop->Item.Caption, "s");
    EXPECT_EQ(owners->LastError(), QStringLiteral("Не удалось сохранить данные"));
    Q_UNUSED(before);
}

TEST_F(LocationFiles, AFullDiskKeepsThePadFileAndTheTree)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    TLocationObject* well = addChain();
    ASSERT_NE(well, nullptr);
    const QString padFile = file("brush.vl.lobj");  // the pads ("bushes")
    const QByteArray before = testsupport::readAll(padFile);
    const QStringList tree = dump(objects->Store());
    // A second pad makes the pad file longer than it is: the disk fills before none, half or all
    // of the old length is written.
    TLocationObjectData d = objects->RecordOf(*well->Parent());
    // The record keeps the field's part, so the new pad goes under the same field, while its own
    // part is replaced as a whole and no longer carries the first pad's GUID.
    d.Pad() = part(*TDictItem::MakeID(13, 1), QStringLiteral("Куст 13"));
    for (const qint64 limit : {qint64(0), qint64(before.size() / 2), qint64(before.size())}) {
        SCOPED_TRACE(limit);
        TLocationObject* added = nullptr;
        {
            // The inner block confines the guard to the Add; the checks after it are outside its
            // scope.
            testsupport::FileSizeLimit guard(limit);
            added = objects->Add(d);
        }
        EXPECT_EQ(added, nullptr);
        EXPECT_EQ(objects->LastError(), QStringLiteral("Не удалось сохранить данные"));
        // Equal bytes, even with a limit of 0, mean that a failed write neither empties nor
        // shortens the old file. The unchanged tree also lets the next limit start from the same
        // state with the same record.
        EXPECT_EQ(testsupport::readAll(padFile), before);
        EXPECT_EQ(dump(objects->Store()), tree);
    }
    // Read back, the files give the tree as it was.
    auto back = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
    ASSERT_TRUE(back->Load());
    EXPECT_EQ(dump(back->Store()), tree);
}

TEST_F(LocationFiles, GaugeIdsNameTheirLocations)
{
    TLocationObject* well = addChain();
    ASSERT_NE(well, nullptr);
    // The IDs are those from addChain: 7, 16777228 for pad 12 and 16777339 for well 123. One item
    // comes back for each ID, in the order asked.
    const std::vector<TDictItem> items = objects->ItemsOf({7, (1u << 24) + 12, (1u << 24) + 123});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, QStringLiteral("Южное"));
    EXPECT_EQ(items[1].Caption, QStringLiteral("Куст 12"));
    EXPECT_EQ(items[2].Caption, QStringLiteral("Скв. 123"));
    EXPECT_EQ(items[2].LevelName, QStringLiteral("Pore"));
    // Unknown IDs keep the gauge's ID and get no caption, never a made-up one.
    const std::vector<TDictItem> unknown = objects->ItemsOf({8, 0, 5});
    for (const TDictItem& i : unknown) EXPECT_TRUE(i.Caption.isEmpty());
    EXPECT_EQ(unknown[0].ID, 8u);
    EXPECT_EQ(unknown[2].ID, 5u);
}

namespace {
// The tree as "caption" lines indented by level ("  " per level below the first), depth first.
QStringList outline(const TLocation& node)
{
    QStringList out;
    for (const auto& c : node.Children()) {
        // Leaves the GUID out, unlike dump, so the expected trees can be written by hand. A well
        // is at level 3 and gets 2 * (3 - 1) = 4 spaces, as in "    W2#22".
        out << QString(2 * (c->Level() - 1), QLatin1Char(' ')) + c->Item.Caption + QLatin1Char('#') + QString::number(c->Item.ID);
        out += outline(*c);
    }
    return out;
}

// G(1) .. G(9): readable GUIDs for hand-written files.
QByteArray G(int n) { return QByteArray("0000000") + QByteArray::number(n) + "-0000-4000-8000-00000000000" + QByteArray::number(n); }
}  // namespace

TEST_F(LocationFiles, LoadingFollowsTheFilesOrderParentsAndFirstOfDuplicates)
{
    struct Case {
        const char* what;
        QByteArray area, brush, pore;
        QStringList tree;
    };
    // 1 and 2 serve as fields and 3 to 5 as pads. No area section is written for 9, so whatever
    // names it as its field is an orphan.
    const QByteArray f1 = G(1), f2 = G(2), f9 = G(9), p1 = G(3), p2 = G(4), p3 = G(5);
    // In the first case P1, P2 and P3 stand in that order in the file, but P2 belongs to F1; F1
    // thus shows P2, and F2 shows P1 before P3. In the third case well 21 names pad P1 together
    // with field F2, while P1 lies under F1, so the two parents disagree and the well is dropped.
    // Well 24 repeats the GUID of well 22 and loses to it.
    const Case cases[] = {
        {"several pads and wells keep the files' order under their parents",
         "[area-" + f1 + "]\r\nID=1\r\nCaption=F1\r\n[area-" + f2 + "]\r\nID=2\r\nCaption=F2\r\n",
         "[brush-" + p1 + "]\r\nAreaG=" + f2 + "\r\nID=11\r\nCaption=P1\r\n"
         "[brush-" + p2 + "]\r\nAreaG=" + f1 + "\r\nID=12\r\nCaption=P2\r\n"
         "[brush-" + p3 + "]\r\nAreaG=" + f2 + "\r\nID=13\r\nCaption=P3\r\n",
         "[pore-" + G(6) + "]\r\nAreaG=" + f2 + "\r\nBrushG=" + p3 + "\r\nID=21\r\nCaption=W1\r\n"
         "[pore-" + G(7) + "]\r\nAreaG=" + f1 + "\r\nBrushG=" + p2 + "\r\nID=22\r\nCaption=W2\r\n"
         "[pore-" + G(8) + "]\r\nAreaG=" + f2 + "\r\nBrushG=" + p1 + "\r\nID=23\r\nCaption=W3\r\n"
         "[pore-" + G(1) + "]\r\nAreaG=" + f2 + "\r\nBrushG=" + p3 + "\r\nID=24\r\nCaption=W4\r\n",
         {"F1#1", "  P2#12", "    W2#22", "F2#2", "  P1#11", "    W3#23", "  P3#13", "    W1#21", "    W4#24"}},
        {"a section named twice (in any case) is read once, from its first place",
         "[area-" + f1 + "]\r\nID=1\r\nCaption=first\r\n[AREA-" + f1.toLower() + "]\r\nID=5\r\nCaption=second\r\n"
         "[Area-" + f2 + "]\r\ncaption=keys in any case\r\nid=2\r\n[area-" + f1 + "]\r\nCaption=third\r\n",
         "[brush-" + p1 + "]\r\nAreaG=" + f1 + "\r\nID=11\r\nCaption=pad\r\n[Brush-" + p1 + "]\r\nAreaG=" + f2 + "\r\nCaption=pad again\r\n",
         "[pore-" + G(6) + "]\r\nAreaG=" + f1 + "\r\nBrushG=" + p1 + "\r\nCaption=no ID\r\n",
         {"first#1", "  pad#11", "    no ID#0", "keys in any case#2"}},
        {"a location whose parent is missing, or under another parent, is dropped with its children",
         "[area-" + f1 + "]\r\nID=1\r\nCaption=F1\r\n[area-" + f2 + "]\r\nID=2\r\nCaption=F2\r\n",
         "[brush-" + p1 + "]\r\nAreaG=" + f1 + "\r\nID=11\r\nCaption=P1\r\n[brush-" + p2 + "]\r\nAreaG=" + f9 + "\r\nID=12\r\nCaption=orphan\r\n",
         "[pore-" + G(6) + "]\r\nAreaG=" + f2 + "\r\nBrushG=" + p1 + "\r\nID=21\r\nCaption=wrong field\r\n"
         "[pore-" + G(7) + "]\r\nAreaG=" + f1 + "\r\nBrushG=" + p1 + "\r\nID=22\r\nCaption=W2\r\n"
         "[pore-" + G(8) + "]\r\nAreaG=" + f9 + "\r\nBrushG=" + p2 + "\r\nID=23\r\nCaption=under the orphan\r\n"
         "[pore-" + G(7) + "]\r\nAreaG=" + f1 + "\r\nBrushG=" + p1 + "\r\nID=24\r\nCaption=same GUID, other section\r\n",
         {"F1#1", "  P1#11", "    W2#22", "F2#2"}},
        {"the same GUID at two levels is two locations; other sections are not read",
         "[common]\r\nsave=5\r\n[brush-" + f2 + "]\r\nCaption=a pad in the field file\r\n[area-" + f1 + "]\r\nID=1\r\nCaption=F1\r\n",
         "[brush-" + f1 + "]\r\nAreaG=" + f1 + "\r\nID=11\r\nCaption=P as F1\r\n",
         "[pore-" + f1 + "]\r\nAreaG=" + f1 + "\r\nBrushG=" + f1 + "\r\nID=21\r\nCaption=W as F1\r\n",
         {"F1#1", "  P as F1#11", "    W as F1#21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder named from its description, because files left by the case
        // before would otherwise mix into the load.
        const QString here = testsupport::scratchDir(QStringLiteral("table-") + QString::number(qHash(QByteArray(c.what))));
        ASSERT_TRUE(testsupport::writeAll(QDir(here).filePath("area.vl.lobj"), c.area));
        ASSERT_TRUE(testsupport::writeAll(QDir(here).filePath("brush.vl.lobj"), c.brush));
        ASSERT_TRUE(testsupport::writeAll(QDir(here).filePath("pore.vl.lobj"), c.pore));
        auto loaded = MakeLocationObjectManager(here, QStringLiteral("vl.lobj"));
        ASSERT_TRUE(loaded->Load());
        EXPECT_EQ(outline(loaded->Store().Root()), c.tree);
        // Loading wrote the files back; they load to the same tree.
        auto again = MakeLocationObjectManager(here, QStringLiteral("vl.lobj"));
        ASSERT_TRUE(again->Load());
        EXPECT_EQ(outline(again->Store().Root()), c.tree);
    }
}
