// The measurement edit dialog: bindings shown from the info's IDs, what OK and Cancel do to the
// info, and the editing of a stored measurement file (round trip, a failed save).
#include "unitApplicationDB.h"
#include "unitCore_IniFile.h"
#include "unitEDevice_MFD_ZORV_Dialog_MeasureEdit.h"
#include "unitLocation_Services.h"
#include "unitMeasure_EditStored.h"
#include "unitStorage.h"
#include "unitStorage_MFD_Codes.h"
#include "unitStorage_MeasureDataMFD.h"
#include "unitStorage_MeasureInfoMFD.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable failures for texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
using TDialog = TfrmEDevice_MFD_ZORV_Dialog_MeasureEdit;
// Expected text for a level with no binding. It is compared with the dialog's texts character by
// character, so a change of wording in the dialog must be repeated here.
const QString kNone = QString::fromUtf8("--- Нет привязки ---");

// Owner and object locations of a scratch folder, installed as the process's managers:
//   shop 7 "Цех добычи" / crew 3 "Бригада 3";
//   field 1 "Южное" / pad 12А "Куст 12" / wells 101 "Скв. 101" and 102 "Скв. 102";
//   field 2 "Северное" / pad 5 "Куст 5".
class Locations : public ::testing::Test {
protected:
    // The order matters: both managers are loaded and installed before records are added, and each
    // parent is added before its children, because a child's record is built from the part its
    // parent's call returned.
    void SetUp() override
    {
        const QString dir = testsupport::scratchDir("measure_edit_locations");
        owners = MakeLocationOwnerManager(dir, QStringLiteral("vl.lown"));
        objects = MakeLocationObjectManager(dir, QStringLiteral("vl.lobj"));
        owners->Load();
        objects->Load();
        services::InstallApplicationEmbeddedLocationOwner(owners);
        services::InstallApplicationEmbeddedLocationObject(objects);

        shop = addOwner(1, {}, 7, "Цех добычи");
        crew = addOwner(2, {shop}, 3, "Бригада 3");
        field1 = addObject(1, {}, 1, "Южное");
        // The pad ID carries a letter above the number: (1 << 24) | 12 is 16777228. The dialog is
        // expected to show it as "000012А", while the plain ID 5 is shown as "000005_".
        pad12 = addObject(2, {field1}, (1u << 24) | 12, "Куст 12");
        well101 = addObject(3, {field1, pad12}, 101, "Скв. 101");
        well102 = addObject(3, {field1, pad12}, 102, "Скв. 102");
        field2 = addObject(1, {}, 2, "Северное");
        pad5 = addObject(2, {field2}, 5, "Куст 5");
        // The default pickers are static, shared by the dialogs of the whole process, so each test
        // starts by emptying them and sets its own if it needs them.
        TDialog::SetDefaultPickers({}, {});
    }
    void TearDown() override
    {
        // Some tests install default pickers whose lambdas capture this fixture, so they are
        // dropped here before the fixture is destroyed and the captured pointer dangles.
        TDialog::SetDefaultPickers({}, {});
        services::ReleaseApplicationEmbeddedLocationOwner();
        services::ReleaseApplicationEmbeddedLocationObject();
    }

    // Adds one node and returns its part as the manager holds it, ready to serve as a parent of
    // the next level. The parents run from the top level down and number level - 1: crew is level
    // 2 with {shop}. A refused record is reported by a non-fatal check, since a function returning
    // a value cannot use ASSERT, and yields an empty part.
    TLocationPart addOwner(int level, std::vector<TLocationPart> parents, std::uint32_t id, const char* caption)
    {
        TLocationOwnerData d;
        d.Level = level;
        // Parts is indexed from 0 and Part() takes the level, which starts at 1, so the parents
        // fill the slots before the node's own.
        for (size_t i = 0; i < parents.size(); ++i) d.Parts[i] = parents[i];
        d.Part(level).ID = id;
        d.Part(level).Caption = QString::fromUtf8(caption);
        TLocation* node = owners->Add(d);
        EXPECT_NE(node, nullptr) << caption;
        return node ? PartOf(*node) : TLocationPart{};
    }
    // The object tree works like the owner tree but goes three levels deep, so a well needs both
    // its field and its pad as parents, as in {field1, pad12}.
    TLocationPart addObject(int level, std::vector<TLocationPart> parents, std::uint32_t id, const char* caption)
    {
        TLocationObjectData d;
        d.Level = level;
        for (size_t i = 0; i < parents.size(); ++i) d.Parts[i] = parents[i];
        d.Part(level).ID = id;
        d.Part(level).Caption = QString::fromUtf8(caption);
        TLocation* node = objects->Add(d);
        EXPECT_NE(node, nullptr) << caption;
        return node ? PartOf(*node) : TLocationPart{};
    }
    // Builds the record a picker would return. The depth of the choice is the number of parts:
    // {field2, pad5} gives Level 2 and leaves the well's part at its default, which is how the
    // tests express "a pad alone".
    TLocationObjectData objectRecord(std::vector<TLocationPart> parts) const
    {
        TLocationObjectData d;
        d.Level = int(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) d.Parts[i] = parts[i];
        return d;
    }
    // The owner counterpart: {shop} gives Level 1 with no crew chosen.
    TLocationOwnerData ownerRecord(std::vector<TLocationPart> parts) const
    {
        TLocationOwnerData d;
        d.Level = int(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) d.Parts[i] = parts[i];
        return d;
    }

    // The fixture holds its own references besides those given to the services, so the managers
    // stay alive through TearDown, after the services have released them.
    std::shared_ptr<IApplicationEmbeddedLocationOwner> owners;
    std::shared_ptr<IApplicationEmbeddedLocationObject> objects;
    // Parts as returned by the managers. The tests take both the picked records and the expected
    // IDs and captions from them.
    TLocationPart shop, crew, field1, pad12, well101, well102, field2, pad5;
};

// An info bound to shop 7 / crew 3 and field 1 / pad 12А / well 101, with stored captions that
// differ from the locations' (as when a location was renamed after the download).
void fillBound(TMeasureInfoMFD& info)
{
    info.Name = QStringLiteral("Замер");
    info.Description = QStringLiteral("до ремонта");
    info.Status = TMeasureInfoMFD::kStatusNew;
    info.OnTime = 123456;
    info.Shop = {7, QStringLiteral("old shop")};
    info.Crew = {3, QStringLiteral("old crew")};
    info.Area = {1, QStringLiteral("old field")};
    // Location IDs are unsigned while the info's are signed, hence the cast; 16777228 fits in
    // both.
    info.Brush = {std::int32_t((1u << 24) | 12), QStringLiteral("old pad")};
    info.Pore = {101, QStringLiteral("old well")};
}

// Size and DataSize are not compared, so a change in those two would go unnoticed here.
bool sameInfo(const TMeasureInfoMFD& a, const TMeasureInfoMFD& b)
{
    return a.Name == b.Name && a.Description == b.Description && a.Status == b.Status && a.OnTime == b.OnTime &&
           a.MeasureCount == b.MeasureCount && a.Shop == b.Shop && a.Crew == b.Crew && a.Area == b.Area &&
           a.Brush == b.Brush && a.Pore == b.Pore;
}

// The order is shop, crew, field, pad, well; the expected lists in the tests follow it.
QStringList shownTexts(const TDialog& d)
{
    return {d.OwnerText(1), d.OwnerText(2), d.ObjectText(1), d.ObjectText(2), d.ObjectText(3)};
}
}  // namespace

TEST_F(Locations, WithoutBindingsAllFiveFieldsSayNoBinding)
{
    TMeasureInfoMFD info;
    info.Name = QStringLiteral("n");
    TDialog dialog(info);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Данные измерения"));
    EXPECT_EQ(shownTexts(dialog), QStringList(5, kNone));
    EXPECT_EQ(dialog.editName->text(), QStringLiteral("n"));
    EXPECT_EQ(dialog.btnOwnerBind->text(), QString::fromUtf8("Привязать"));
    EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.btnCancel->text(), QString::fromUtf8("Отмена"));
}

TEST_F(Locations, BindingsAreLookedUpFromTheInfoIds)
{
    // An ID of 0 means not bound. Lookup goes down through the parents, so an existing ID can
    // still show no binding: well 101 lies under field 1 / pad 12А and is not found under field 2
    // / pad 5, and in the last case crew 3 and pad 5 exist but have no shop or field above them.
    struct Case {
        const char* what;
        std::int32_t shop, crew, area, brush, pore;
        QStringList shown;
    } cases[] = {
        {"all bound", 7, 3, 1, (1 << 24) | 12, 101,
         {QString::fromUtf8("000007 Цех добычи"), QString::fromUtf8("000003 Бригада 3"),
          QString::fromUtf8("000001 Южное"), QString::fromUtf8("000012А Куст 12"),
          QString::fromUtf8("000101_ Скв. 101")}},
        {"crew unknown, well of another pad", 7, 99, 2, 5, 101,
         {QString::fromUtf8("000007 Цех добычи"), kNone, QString::fromUtf8("000002 Северное"),
          QString::fromUtf8("000005_ Куст 5"), kNone}},
        {"no field: nothing below it either", 0, 3, 0, 5, 0, {kNone, kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMeasureInfoMFD info;
        info.Shop.ID = c.shop;
        info.Crew.ID = c.crew;
        info.Area.ID = c.area;
        info.Brush.ID = c.brush;
        info.Pore.ID = c.pore;
        TDialog dialog(info);
        EXPECT_EQ(shownTexts(dialog), c.shown);
    }
}

TEST_F(Locations, CancelLeavesTheInfoUnchangedEvenAfterPicking)
{
    // EditMeasurement creates its dialog itself, so the pickers have to be set as defaults
    // beforehand. A picker fills the record and returns true when something was chosen.
    TDialog::SetDefaultPickers(
        [this](TLocationOwnerData& chosen, QWidget*) { chosen = ownerRecord({shop}); return true; },
        [this](TLocationObjectData& chosen, QWidget*) { chosen = objectRecord({field2, pad5}); return true; });
    TMeasureInfoMFD info, before;
    fillBound(info);
    fillBound(before);
    bool shownPicked = false;
    // EditMeasurement blocks in the dialog's modal loop. A zero timer queued before the call fires
    // inside that loop, where the dialog can be found as the active modal widget and operated; the
    // captured locals outlive it because the call returns only after the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->editName->setText(QStringLiteral("changed"));
        dialog->btnOwnerBind->click();
        dialog->btnObjectBind->click();
        // Proves that the picks did reach the dialog; otherwise the unchanged info below would say
        // nothing about Cancel. The crew reads as unbound because only a shop was picked.
        shownPicked = dialog->ObjectText(1) == QString::fromUtf8("000002 Северное") && dialog->OwnerText(2) == kNone;
        dialog->btnCancel->click();
    });
    EXPECT_FALSE(EditMeasurement(info));
    EXPECT_TRUE(shownPicked);
    EXPECT_TRUE(sameInfo(info, before));
}

TEST_F(Locations, OkWritesNameDescriptionAndTheChosenLevels)
{
    const TMeasureInfoItem none{};
    // Turns a location part into the item expected in the info, with the current caption from the
    // locations instead of the "old ..." one set by fillBound.
    auto item = [](const TLocationPart& p) { return TMeasureInfoItem{std::int32_t(p.ID), p.Caption}; };
    struct Case {
        const char* what;
        // An empty optional makes the picker return false, as when the user closes it without
        // choosing; the binding shown before must then stay.
        std::optional<TLocationOwnerData> pickOwner;
        std::optional<TLocationObjectData> pickObject;
        TMeasureInfoItem shop, crew, area, pad, well;
    } cases[] = {
        // Nothing picked: the bindings found are written again (their current captions).
        {"nothing picked", {}, {}, item(shop), item(crew), item(field1), item(pad12), item(well101)},
        {"another well", {}, objectRecord({field1, pad12, well102}), item(shop), item(crew), item(field1),
         item(pad12), item(well102)},
        // A pad alone: the old well belongs to another pad and must not stay bound.
        {"a pad alone", {}, objectRecord({field2, pad5}), item(shop), item(crew), item(field2), item(pad5), none},
        {"a field alone", {}, objectRecord({field2}), item(shop), item(crew), item(field2), none, none},
        {"a shop alone", ownerRecord({shop}), {}, item(shop), none, item(field1), item(pad12), item(well101)},
    };
    // Each round starts from a freshly bound info and a new dialog, so a choice made in one case
    // cannot carry over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMeasureInfoMFD info;
        fillBound(info);
        TDialog dialog(info);
        // These pickers belong to this dialog alone. Capturing c by reference is fine because the
        // dialog is destroyed at the end of the same round.
        dialog.SetPickers(
            [&c](TLocationOwnerData& chosen, QWidget*) { if (c.pickOwner) chosen = *c.pickOwner; return bool(c.pickOwner); },
            [&c](TLocationObjectData& chosen, QWidget*) { if (c.pickObject) chosen = *c.pickObject; return bool(c.pickObject); });
        dialog.editName->setText(QStringLiteral("Новое имя"));
        dialog.editDescription->setText(QStringLiteral("после ремонта"));
        dialog.btnOwnerBind->click();
        dialog.btnObjectBind->click();
        // The dialog is never run modally here: clicking OK only sets the result, and the info is
        // written by the explicit SaveTo below.
        dialog.btnOK->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        dialog.SaveTo(info);
        EXPECT_EQ(info.Name, QStringLiteral("Новое имя"));
        EXPECT_EQ(info.Description, QStringLiteral("после ремонта"));
        EXPECT_EQ(info.Shop, c.shop);
        EXPECT_EQ(info.Crew, c.crew);
        EXPECT_EQ(info.Area, c.area);
        EXPECT_EQ(info.Brush, c.pad);
        EXPECT_EQ(info.Pore, c.well);
        // What the dialog does not edit stays.
        EXPECT_EQ(info.Status, TMeasureInfoMFD::kStatusNew);
        EXPECT_EQ(info.OnTime, 123456u);
    }
}

// An ID the locations do not know is shown as no binding but must survive OK. If the dialog wrote
// back what it shows, editing a name on a machine without the matching location files would erase
// the bindings.
TEST_F(Locations, UnknownIdsStayWhenNothingIsPicked)
{
    TMeasureInfoMFD info;
    info.Shop = {77, QStringLiteral("far shop")};
    info.Pore = {555, QStringLiteral("far well")};
    TDialog dialog(info);
    EXPECT_EQ(shownTexts(dialog), QStringList(5, kNone));
    dialog.btnOK->click();
    dialog.SaveTo(info);
    EXPECT_EQ(info.Shop, (TMeasureInfoItem{77, QStringLiteral("far shop")}));
    EXPECT_EQ(info.Pore, (TMeasureInfoItem{555, QStringLiteral("far well")}));
}

// ---- stored measurement files -------------------------------------------------------------------

namespace {
// A measurement file as the download writes it: the info chunks first, then other groups.
QString writeMeasureFile(const QString& path, qsizetype dataBytes = 4096)
{
    // dataBytes sets the size of the last chunk, so the tests of failed saves can make the file
    // larger than the size limit they impose.
    TMeasureStorage file;
    file.FileName = path;
    TMeasureInfoMFD info;
    fillBound(info);
    // These three values are not edited by the dialog. Reading 5000 and 400 back after an edit
    // shows that the info was loaded from the file before being saved, not built anew.
    info.Size = 5000;
    info.DataSize = 4400;
    info.MeasureCount = 400;
    info.SaveToStorage(file);
    file.Chunks.Add(2001)->Write(QByteArray("{11111111-2222-3333-4444-555555555555}"));
    file.Chunks.Add(4001)->Write(QByteArray(dataBytes, '\x5A'));
    EXPECT_EQ(file.Save(), 0);
    return path;
}

// Holds values rather than pointers into the storage, so a snapshot stays usable after its
// TMeasureStorage is gone and after the file is rewritten.
struct TChunkView {
    std::int32_t id;
    QByteArray bytes;
    bool operator==(const TChunkView&) const = default;
};

// Loads the file anew on each call and keeps the chunks in file order, so two snapshots can be
// compared position by position.
std::vector<TChunkView> chunksOf(const QString& path)
{
    TMeasureStorage file;
    file.FileName = path;
    EXPECT_EQ(file.Load(), 0);
    std::vector<TChunkView> out;
    for (int i = 0; i < file.Chunks.Count(); ++i) out.push_back({file.Chunks.Get(i)->Id, file.Chunks.Get(i)->Bytes()});
    return out;
}
}  // namespace

TEST_F(Locations, StoredFileRoundTripThroughTheDialog)
{
    const QString path = writeMeasureFile(testsupport::scratchDir("measure_edit_file") + "/m.zorv");
    // The snapshot has to be taken before the edit, because the same path is overwritten.
    const std::vector<TChunkView> before = chunksOf(path);
    // Only the object button is clicked in this test, so the owner picker is left empty.
    TDialog::SetDefaultPickers({}, [this](TLocationObjectData& chosen, QWidget*) {
        chosen = objectRecord({field2, pad5});
        return true;
    });
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->editName->text(), QStringLiteral("Замер"));
        dialog->editName->setText(QString::fromUtf8("Скважина после ремонта"));
        dialog->btnObjectBind->click();
        dialog->btnOK->click();
    });
    ASSERT_EQ(EditMeasurementFile(path), measureedit::kSaved);

    TMeasureStorage file;
    file.FileName = path;
    ASSERT_EQ(file.Load(), 0);
    TMeasureInfoMFD info;
    info.LoadFromStorage(file);
    EXPECT_EQ(info.Name, QString::fromUtf8("Скважина после ремонта"));
    EXPECT_EQ(info.Description, QStringLiteral("до ремонта"));
    EXPECT_EQ(info.Area, (TMeasureInfoItem{2, QString::fromUtf8("Северное")}));
    EXPECT_EQ(info.Brush, (TMeasureInfoItem{5, QString::fromUtf8("Куст 5")}));
    // Picking a pad without a well must store an empty well, replacing the 101 that was in the
    // file.
    EXPECT_EQ(info.Pore, TMeasureInfoItem{});
    EXPECT_EQ(info.Size, 5000);
    EXPECT_EQ(info.MeasureCount, 400);

    // The info chunks are rewritten in place; every other chunk keeps its place and bytes.
    const std::vector<TChunkView> after = chunksOf(path);
    // The loop indexes both lists by the size of the new one, so unequal sizes have to stop the
    // test here.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id) << i;
        // Info chunks may change their bytes, but their IDs must still match at the same
        // positions, which the check above covers.
        if (after[i].id < TMeasureInfoMFD::kFirstChunk || after[i].id > TMeasureInfoMFD::kLastChunk)
            EXPECT_EQ(after[i].bytes, before[i].bytes) << after[i].id;
    }
}

TEST(MeasureEditFile, CancelAndMissingFilesWriteNothing)
{
    const QString dir = testsupport::scratchDir("measure_edit_cancel");
    const QString path = writeMeasureFile(dir + "/m.zorv");
    const QByteArray original = testsupport::readAll(path);
    int asked = 0;
    // The callback stands in for the dialog: it changes the info and then returns false, so the
    // test shows that the changed name is dropped and the file is not rewritten.
    EXPECT_EQ(measureedit::EditMeasureFile(path, [&](TMeasureInfoMFD& info) {
                  ++asked;
                  info.Name = QStringLiteral("x");
                  return false;
              }),
              measureedit::kCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(testsupport::readAll(path), original);

    struct Case {
        const char* what;
        QString path;
        int rc;
    } cases[] = {
        {"missing file", dir + "/none.zorv", mfdcode::kNoFile},
        {"a folder", dir, mfdcode::kNoFile},
        {"not a container", dir + "/bad.zorv", mfdcode::kLoadFailed},
    };
    // The bad file is created after the table but before the loop that opens it. Its 2000 equal
    // bytes exist as a file yet cannot be loaded, which separates kLoadFailed from kNoFile.
    testsupport::writeAll(dir + "/bad.zorv", QByteArray(2000, 'x'));
    for (const Case& c : cases) {
        asked = 0;
        // The comma expression counts the call and then agrees to save. A count of 0 therefore
        // shows that the error was returned before the user would have been asked anything.
        EXPECT_EQ(measureedit::EditMeasureFile(c.path, [&](TMeasureInfoMFD&) { return ++asked, true; }), c.rc) << c.what;
        EXPECT_EQ(asked, 0) << c.what;
    }
}

TEST(MeasureEditFile, InfoChunksMissingFromTheFileAreAdded)
{
    const QString path = testsupport::scratchDir("measure_edit_short") + "/m.zorv";
    {
        TMeasureStorage file;
        file.FileName = path;
        // The chunks are written by hand, without SaveToStorage, so the file has one info chunk,
        // 1002, and lacks those for the name and the well that the edit sets.
        file.Chunks.Add(1002)->Write(QByteArray("old"));
        file.Chunks.Add(4001)->Write(QByteArray(64, 'd'));
        ASSERT_EQ(file.Save(), 0);
    }
    ASSERT_EQ(measureedit::EditMeasureFile(path, [](TMeasureInfoMFD& info) {
                  info.Name = QStringLiteral("name");
                  info.Description = QStringLiteral("new");
                  info.Pore = {9, QStringLiteral("w")};
                  return true;
              }),
              measureedit::kSaved);
    TMeasureStorage file;
    file.FileName = path;
    ASSERT_EQ(file.Load(), 0);
    TMeasureInfoMFD info;
    info.LoadFromStorage(file);
    EXPECT_EQ(info.Name, QStringLiteral("name"));
    EXPECT_EQ(info.Description, QStringLiteral("new"));
    EXPECT_EQ(info.Pore, (TMeasureInfoItem{9, QStringLiteral("w")}));
    // Only a lower bound is checked, as the number of info chunks added is not the point. The two
    // old chunks must keep positions 0 and 1, so the new ones can only come after them.
    ASSERT_GE(file.Chunks.Count(), 2);
    EXPECT_EQ(file.Chunks.Get(0)->Id, 1002);
    EXPECT_EQ(file.Chunks.Get(1)->Id, 4001);
}

TEST(MeasureEditFile, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    const QString dir = testsupport::scratchDir("measure_edit_fail");
    // 256 KiB of data exceeds even the largest limit below, 64 KiB, so the save cannot complete in
    // any round.
    const QString path = writeMeasureFile(dir + "/m.zorv", 256 * 1024);
    const QByteArray original = testsupport::readAll(path);
    // The limits cut the write off at different depths, from the first 100 bytes to well into the
    // data. The old file must be intact after each round, which also gives the next one the same
    // starting point.
    for (qint64 limit : {qint64(100), qint64(2048), qint64(64 * 1024)}) {
        int rc;
        {
            // The inner block confines the limit to the edit call, so the checks and the reading
            // of the file run without it.
            testsupport::FileSizeLimit guard(limit);
            rc = measureedit::EditMeasureFile(path, [](TMeasureInfoMFD& info) {
                info.Name = QStringLiteral("lost");
                return true;
            });
        }
        EXPECT_LT(rc, 0) << limit;
        EXPECT_EQ(testsupport::readAll(path), original) << limit;
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"m.zorv"}) << "no temporary file is left behind";
    }
}

namespace {
// A database over a scratch folder and one stored measurement of its list (file and cache side by
// side, as the store keeps them).
struct StoredItem {
    QString dir;
    QString file;
    QString cache;
    std::shared_ptr<TApplicationDB> db;
    // The list item is given the address of this record, so a StoredItem must be declared before
    // the item that uses it and outlive it.
    TdbMeasure record;

    explicit StoredItem(const char* name, qsizetype dataBytes = 4096)
        : dir(testsupport::scratchDir(QString::fromLatin1(name)))
    {
        file = writeMeasureFile(dir + "/2026/12/14-06-30-00.vl.data", dataBytes);
        // The cache has the data file's path with .vl.cache in place of .vl.data. The tests look
        // for the item's cache here, so the two names must be kept in step.
        cache = dir + "/2026/12/14-06-30-00.vl.cache";
        // The database gets a name lookup that finds nothing for any GUID; these tests do not
        // depend on such names.
        db = std::make_shared<TApplicationDB>([](const TEGUID&) { return std::optional<TName>(); });
        record.path = file;
    }
};
}  // namespace

TEST(MeasureEditStored, EditsTheFileAndItsCacheThroughTheListItem)
{
    StoredItem stored("measure_edit_item");
    TMeasureData_MFD_ZORV item(&stored.record, stored.db);
    int asked = 0;
    ASSERT_EQ(measureedit::EditStoredMeasure(item, [&](TMeasureInfoMFD& info) {
                  ++asked;
                  EXPECT_EQ(info.Name, QStringLiteral("Замер"));  // what the list shows
                  info.Name = QStringLiteral("после ремонта");
                  // Emptying a bound item checks that the stored pad is cleared and not left at
                  // its former value.
                  info.Brush = {};
                  return true;
              }),
              measureedit::kSaved);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(item.Info.Name, QStringLiteral("после ремонта"));

    TMeasureStorage file;
    file.FileName = stored.file;
    ASSERT_EQ(file.Load(), 0);
    TMeasureInfoMFD info;
    info.LoadFromStorage(file);
    EXPECT_EQ(info.Name, QStringLiteral("после ремонта"));
    EXPECT_EQ(info.Brush, TMeasureInfoItem{});
    EXPECT_EQ(info.Size, 5000);
    // The cache is read separately from the data file because an edit has to update both; a stale
    // cache would still hold the old name.
    TIniFile cache(stored.cache);
    EXPECT_EQ(cache.ReadString("Info", "Name"), QStringLiteral("после ремонта"));

    // Declined: nothing changes.
    const QByteArray bytes = testsupport::readAll(stored.file);
    // The item already holds the name from the first edit. The "x" set by the callback must reach
    // neither item.Info nor the file when it returns false.
    EXPECT_EQ(measureedit::EditStoredMeasure(item, [](TMeasureInfoMFD& i) { i.Name = QStringLiteral("x"); return false; }),
              measureedit::kCancelled);
    EXPECT_EQ(item.Info.Name, QStringLiteral("после ремонта"));
    EXPECT_EQ(testsupport::readAll(stored.file), bytes);
}

TEST(MeasureEditStored, AFailedSaveKeepsTheFileAndTheListItemAsTheyWere)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    StoredItem stored("measure_edit_item_fail", 256 * 1024);
    const QByteArray original = testsupport::readAll(stored.file);
    TMeasureData_MFD_ZORV item(&stored.record, stored.db);
    int rc;
    {
        // 4096 bytes is far below the 256 KiB of data, so writing the measurement file fails
        // partway.
        testsupport::FileSizeLimit guard(4096);
        rc = measureedit::EditStoredMeasure(item, [](TMeasureInfoMFD& info) {
            info.Name = QStringLiteral("lost");
            return true;
        });
    }
    EXPECT_LT(rc, 0);
    // The new name may reach the list item only after a successful save; otherwise the list would
    // show a name the file does not have.
    EXPECT_EQ(item.Info.Name, QStringLiteral("Замер"));
    EXPECT_EQ(testsupport::readAll(stored.file), original);
    // The cache may be absent or may exist with the old name; only the lost name in it is an
    // error. The existence test comes first, so no ini file is opened when there is none.
    EXPECT_FALSE(QFileInfo::exists(stored.cache) && TIniFile(stored.cache).ReadString("Info", "Name") == QStringLiteral("lost"));
}

// This test needs the location fixture, unlike the other list item tests, because the real dialog
// looks the bindings up and writes back what it finds.
TEST_F(Locations, ListItemEditedInTheDialog)
{
    StoredItem stored("measure_edit_item_dialog");
    TMeasureData_MFD_ZORV item(&stored.record, stored.db);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->editDescription->setText(QStringLiteral("после ГРП"));
        dialog->btnOK->click();
    });
    ASSERT_EQ(EditStoredMeasurement(item), measureedit::kSaved);
    EXPECT_EQ(item.Info.Description, QStringLiteral("после ГРП"));
    // The bindings found in the locations were written with their current captions.
    EXPECT_EQ(item.Info.Crew, (TMeasureInfoItem{3, QString::fromUtf8("Бригада 3")}));
    EXPECT_EQ(TIniFile(stored.cache).ReadString("Info", "Description"), QStringLiteral("после ГРП"));
}
