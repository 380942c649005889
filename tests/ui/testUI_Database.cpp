// The dictionary tree offscreen, on generated stores.
#include "unitDatabase_StoreGenerator.h"
#include "unitConfig_Sections.h"
#include "unitDictionary_View.h"
#include "unitCore_IniFile.h"
#include "unitEDevice_EditNames.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitUI_Boxes.h"
#include "unitSystemConfig.h"
#include "unitTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {
// Runs the dictionary view offscreen over stores generated in a scratch folder, and checks what
// its tree, grid and settings hold afterwards. A test builds a Store, adds measurements with
// generate, constructs the view on the same database and calls Refresh before it looks for nodes.
// The counts come in while events are processed, so waitCounted has to run before a count is read.
// The sort order, the device-type registry and the dialog hooks belong to the whole process: Store
// resets the first, registerModelA fills the second once, and the edit test takes its hooks away
// at its end.
const TEGUID kModelA(0x0A000001, 0x1111, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
const TEGUID kModelB(0x0B000002, 0x2222, 0x0002, {8, 7, 6, 5, 4, 3, 2, 1});

// One test's private dictionary: a scratch folder and a database that looks for its data there.
// Views take the shared pointer, so several can read the same store, as the edit test does.
struct Store {
    QString root;
    std::shared_ptr<TApplicationDB> db;
    // With makeData false the path is still given to the database but the folder is not created,
    // which is how the missing-folder case is made.
    explicit Store(const QString& name, bool makeData = true) : root(testsupport::scratchDir(name))
    {
        const QString data = root + QStringLiteral("/Data");
        // The first callback answers names for models, the second answers configuration strings.
        // Only the data folder has a value; any other setting reads as an empty string.
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID& g) -> std::optional<TName> {
                // The short names run against the names on purpose: А has "B-model" and Б has
                // "A-model". A tree sorted by the displayed name would put А first, one sorted by
                // short name puts Б first.
                if (g == kModelA) return TName{QStringLiteral("Манометр А"), QStringLiteral("B-model"), QStringLiteral("Тип"), QStringLiteral("Завод")};
                if (g == kModelB) return TName{QStringLiteral("Манометр Б"), QStringLiteral("A-model"), {}, {}};
                return std::nullopt;
            },
            [data](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
        if (makeData) QDir(root).mkpath(QStringLiteral("Data"));
        // The sort order lives in the process's configuration: each test starts from the default.
        GetSystemConfig()->Main()->DictView()->m_sortBy = 0;
        GetSystemConfig()->Main()->DictView()->m_sortDirect = 0;
    }
    // Adds the measurements of one device to the store; repeated calls build up a store of several
    // devices. The ASSERT inside leaves only this helper when it fails, so the calling test goes
    // on and reports its own failures too.
    void generate(const TEGUID& model, std::uint32_t serial, int measures, int pictureEvery)
    {
        TdbIdentity id;
        id.model = model;
        id.serial = serial;
        TStoreShape shape;
        shape.devices = {id};
        shape.measuresPerDevice = measures;
        // Every n-th measurement gets a picture, counted from 0. With 5 measurements and 2 here,
        // numbers 0, 2 and 4 have one, and 2 measurements are left as new.
        shape.pictureEvery = pictureEvery;
        ASSERT_EQ(storegen::Generate(*db, shape), measures);
    }
};

// Model A as the device-type registry knows it (its names differ from the database's on purpose:
// the information grid takes the registry's). Model B stays unknown to the registry.
void registerModelA()
{
    // The initialiser of a static local runs once per process, so each test that needs the
    // registry entry can call this without registering the type twice.
    static const bool once = [] {
        auto type = std::make_unique<TEDeviceIdentify>();
        type->group = {TEGUID(0x0A0000FF, 0, 0, {}), QStringLiteral("Манометры-термометры")};
        type->model = {kModelA, QStringLiteral("МТ-А")};
        type->vendor = {TEGUID(0x0A0000FE, 0, 0, {}), QStringLiteral("Завод-изготовитель")};
        type->name = TName{QStringLiteral("Манометр-термометр А"), QStringLiteral("МТА"), QStringLiteral("Третье"),
                           QStringLiteral("Описание модели")};
        GetApplicationDevices()->RegisterType(std::move(type));
        return true;
    }();
    (void)once;
}

// Processes events until the count is finished or five seconds have passed. A timeout is not
// reported here; it shows as a wrong cell in the checks that follow.
void waitCounted(TDictionaryView& view)
{
    QElapsedTimer timer;
    timer.start();
    while ((view.Items().Counting()) && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Text of a cell below the given parent; an invalid parent means the top level. A row that does
// not exist gives an invalid index and so an empty string, which fails the comparison instead of
// crashing.
QString cell(TDictionaryView& view, const QModelIndex& parent, int row, int column)
{
    return view.Tree()->model()->index(row, column, parent).data().toString();
}
}  // namespace

TEST(DictionaryView, EmptyOrMissingDataFolderGivesEmptyTreeAndHiddenGrid)
{
    for (const bool makeData : {true, false}) {
        // The flag becomes part of the folder name, so the two cases use separate folders and the
        // second cannot find the Data folder made by the first.
        Store s(QStringLiteral("ui_dict_empty_%1").arg(makeData), makeData);
        TDictionaryView view(s.db);
        view.Refresh();
        EXPECT_FALSE(view.HasItems());
        EXPECT_FALSE(view.FocusedIsDevice());
        EXPECT_EQ(view.Tree()->model()->rowCount(), 0);
        EXPECT_TRUE(view.Info()->isHidden());
    }
}

TEST(DictionaryView, DeviceNodesShowSerialAndCounts)
{
    Store s(QStringLiteral("ui_dict_counts"));
    s.generate(kModelA, 42, 5, 2);   // pictures on 0, 2, 4: 5 and 2
    s.generate(kModelA, 43, 5, 1);   // all pictures: 5 and "-"
    TDictionaryView view(s.db);
    view.Refresh();
    waitCounted(view);
    // Taken only after the counting is over: a plain model index is not meant to be kept while the
    // model may still change.
    const QModelIndex model = view.Tree()->model()->index(0, 0);
    EXPECT_EQ(model.data().toString(), QStringLiteral("Манометр А"));
    EXPECT_TRUE(model.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(66, 133, 244));
    EXPECT_EQ(view.Tree()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номер"));
    EXPECT_EQ(view.Tree()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Всего"));
    EXPECT_EQ(view.Tree()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Новых"));
    ASSERT_EQ(view.Tree()->model()->rowCount(model), 2);
    EXPECT_EQ(cell(view, model, 0, 0), QStringLiteral("00000042"));
    EXPECT_EQ(cell(view, model, 0, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(view, model, 0, 2), QStringLiteral("2"));
    EXPECT_EQ(cell(view, model, 1, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(view, model, 1, 2), QStringLiteral("-"));
    // A missing item has a text of its own, so a cell without an item is not mistaken for an empty
    // value.
    EXPECT_EQ(TDictionaryView::CellText(nullptr, 0), QStringLiteral("NIL"));
}

TEST(DictionaryView, InfoGridAndDeviceFocus)
{
    registerModelA();
    Store s(QStringLiteral("ui_dict_info"));
    s.generate(kModelA, 42, 1, 0);
    s.generate(kModelB, 7, 1, 0);
    TDictionaryView view(s.db);
    int focusedDevices = 0;
    // The serial is checked only for model A, because a device of model B with serial 7 gets the
    // focus later in this test.
    view.OnDeviceFocused = [&](const TDictionaryItem& item) {
        if (item.model == kModelA) {
            EXPECT_EQ(item.serial, 42);
        }
        ++focusedDevices;
    };
    view.Refresh();
    view.Focus(view.Items().FindModel(kModelA));
    // The model rows: group name, model name, Name and vendor name of the registry's entry.
    EXPECT_FALSE(view.Info()->isHidden());
    const QStringList modelRows{QStringLiteral("Манометры-термометры"), QStringLiteral("МТ-А"),
                                QStringLiteral("Манометр-термометр А"), QStringLiteral("Завод-изготовитель")};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(view.Info()->item(row, 1)->text(), modelRows[row]) << row;
    EXPECT_EQ(view.Info()->item(0, 0)->text(), QStringLiteral("Тип прибора"));
    EXPECT_EQ(view.Info()->item(3, 0)->text(), QStringLiteral("Производитель"));
    // Row 5 is the serial number, which a model node does not have; it must be blank here and
    // filled once a device is focused.
    EXPECT_EQ(view.Info()->item(5, 1)->text(), QString());
    view.Focus(view.Items().FindDevice(kModelA, 42));
    EXPECT_TRUE(view.FocusedIsDevice());
    // Two nodes have had the focus by now, the model and its device, yet the count is 1: focusing
    // a model does not raise the callback.
    EXPECT_EQ(focusedDevices, 1);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(view.Info()->item(row, 1)->text(), modelRows[row]) << row;
    // The grid gives the serial as a plain number, where the tree pads it to eight digits: 42
    // here, 00000042 there.
    EXPECT_EQ(view.Info()->item(5, 1)->text(), QStringLiteral("42"));
    EXPECT_EQ(view.Info()->item(4, 0)->text(), QString());
    EXPECT_EQ(view.Info()->item(7, 0)->text(), QStringLiteral("Описание"));
    // A refresh keeps the focused device.
    view.Refresh();
    EXPECT_TRUE(view.FocusedIsDevice());
    // A model the registry does not know has no grid, its devices neither.
    view.Focus(view.Items().FindModel(kModelB));
    EXPECT_TRUE(view.Info()->isHidden());
    view.Focus(view.Items().FindDevice(kModelB, 7));
    EXPECT_TRUE(view.Info()->isHidden());
}

TEST(DictionaryView, HeaderClicksSortByNumberOnly)
{
    Store s(QStringLiteral("ui_dict_sort"));
    // The serials have different lengths so that numeric order can be told from text order: as
    // unpadded text, 200 would come before 30 and 30 before 7.
    s.generate(kModelA, 7, 1, 0);
    s.generate(kModelA, 30, 1, 0);
    s.generate(kModelA, 200, 1, 0);
    s.generate(kModelB, 1, 1, 0);
    TDictionaryView view(s.db);
    view.Refresh();
    auto* model = view.Tree()->model();
    // Ascending by ShortName bytes: "A-model" (Б) before "B-model" (А); serials as integers.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Манометр Б"));
    const QModelIndex a = model->index(1, 0);
    EXPECT_EQ(cell(view, a, 0, 0), QStringLiteral("00000007"));
    EXPECT_EQ(cell(view, a, 2, 0), QStringLiteral("00000200"));

    // Emitting the header's signal directly runs the connected handler without needing a mouse
    // event or a laid-out header.
    view.Tree()->header()->sectionClicked(0);  // already the sort column: descending
    EXPECT_EQ(view.SortDirect(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Манометр А"));
    // The direction applies to both levels: the models swap places and the devices inside each
    // model are reversed as well. The parent index is fetched again because the rows have moved.
    EXPECT_EQ(cell(view, model->index(0, 0), 0, 0), QStringLiteral("00000200"));
    view.Tree()->header()->sectionClicked(0);
    EXPECT_EQ(view.SortDirect(), 0);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Манометр Б"));

    view.Tree()->header()->sectionClicked(1);  // "Всего": SortBy 1, the order stays
    EXPECT_EQ(view.SortBy(), 1);
    EXPECT_EQ(view.SortDirect(), 0);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Манометр Б"));
    // With a count column chosen, the direction is stored but moves nothing: Б stays first,
    // although descending order by number would put А there.
    view.SetAscending(false);
    EXPECT_FALSE(view.Ascending());
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Манометр Б"));
}

TEST(DictionaryView, RefreshDuringCountingCountsAgain)
{
    Store s(QStringLiteral("ui_dict_again"));
    for (std::uint32_t serial : {1u, 2u, 3u}) s.generate(kModelA, serial, 2, 0);
    TDictionaryView view(s.db);
    view.Refresh();
    // No events have been processed since Refresh, so the count must still be running. If it were
    // already finished, the second Refresh would be an ordinary one and the test would prove
    // nothing.
    ASSERT_TRUE(view.Items().Counting());
    s.generate(kModelA, 3, 4, 0);  // two more measurements of device 3 arrive (names repeat: 4 in all)
    // A Refresh during a count only leaves a request to count again, which the next line checks.
    view.Refresh();
    EXPECT_TRUE(view.Items().CountAgainRequested());
    waitCounted(view);
    EXPECT_FALSE(view.Items().Counting());
    const QModelIndex model = view.Tree()->model()->index(0, 0);
    // Row 2 is serial 3. It started with 2 measurements, so a 2 here would mean that the later
    // arrivals were missed.
    EXPECT_EQ(cell(view, model, 2, 1), QStringLiteral("4"));
}

TEST(DictionaryView, SortOrderIsKeptInTheConfiguration)
{
    Store s(QStringLiteral("ui_dict_sort_config"));
    s.generate(kModelA, 7, 1, 0);
    s.generate(kModelA, 30, 1, 0);
    // The same settings object the view writes to, so the checks below see its changes directly.
    TConfigItemDictView* settings = GetSystemConfig()->Main()->DictView();
    {
        TDictionaryView view(s.db);
        view.Refresh();
        // Column 0 is already the sort column in the default state, so this click turns the
        // direction from 0 to 1; the click on column 1 below changes only the column.
        view.HeaderClicked(0);  // descending
        EXPECT_EQ(settings->m_sortBy, 0);
        EXPECT_EQ(settings->m_sortDirect, 1);
        view.HeaderClicked(1);
        EXPECT_EQ(settings->m_sortBy, 1);
    }
    // A new tree starts from what the configuration holds.
    settings->m_sortBy = 0;
    // Both values are set before the new view is constructed. The column has to go back to 0 as
    // well, since the first view left it at 1, where the direction would not reorder the devices.
    settings->m_sortDirect = 1;
    TDictionaryView view(s.db);
    view.Refresh();
    EXPECT_EQ(view.SortDirect(), 1);
    const QModelIndex model = view.Tree()->model()->index(0, 0);
    EXPECT_EQ(cell(view, model, 0, 0), QStringLiteral("00000030"));
}

// "Изменить": the names dialog edits the focused device's Name and Description, which go into the
// device's ".config"; cancelling changes nothing, a write that fails is told and changes nothing.
TEST(DictionaryView, EditWritesTheDevicesNameAndDescription)
{
    // The grid is hidden for a model the registry does not know, and this test reads the edited
    // values from grid rows 6 and 7.
    registerModelA();
    Store s(QStringLiteral("ui_dict_edit"));
    s.generate(kModelA, 42, 1, 0);
    TDictionaryView view(s.db);
    view.Refresh();
    int dialogs = 0;
    QStringList boxes;
    // The hook writes to a local list, so it has to be removed before the test returns.
    uibox::SetHook([&](uibox::Kind, const QString& text) { boxes << text; });

    // A model node has nothing to edit.
    view.Focus(view.Items().FindModel(kModelA));
    editnames::SetRunHook([&](TfrmEDevice_EditNames&) { return ++dialogs, true; });
    view.EditFocused();
    EXPECT_EQ(dialogs, 0);

    view.Focus(view.Items().FindDevice(kModelA, 42));
    const QString config = QDir(view.Items().FindDevice(kModelA, 42)->device->path).filePath(QStringLiteral(".config"));
    // Opens the file anew on each call, so it sees what is on disk and not what the view
    // remembers. The default "?" differs from an empty string, so a missing key does not pass for
    // an empty value.
    auto stored = [&](const char* key) { return TIniFile(config).ReadString(QStringLiteral("public"), QString::fromLatin1(key), QStringLiteral("?")); };
    // The cases run in order on one device and build on each other: the failed write expects the
    // values that the confirmed case before it stored.
    struct Case {
        const char* what;
        bool confirm;
        bool blockConfig;  // a folder takes the device file's place while the dialog is open
        QString name, description;
        QString expectName, expectDescription;  // what the record, the grid and the file hold after
        bool told;
    };
    const Case cases[] = {
        {"cancelled", false, false, QStringLiteral("Не то"), QStringLiteral("Не то"), QString(), QString(), false},
        {"confirmed", true, false, QStringLiteral("Скважина 12"), QStringLiteral("Куст 3, после ремонта"),
         QStringLiteral("Скважина 12"), QStringLiteral("Куст 3, после ремонта"), false},
        {"write fails", true, true, QStringLiteral("Другое"), QStringLiteral("Другое"), QStringLiteral("Скважина 12"),
         QStringLiteral("Куст 3, после ремонта"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // A copy of the name as it was before the edit, since EditFocused may change the record
        // while the dialog hook still compares against it.
        const TName shown = view.Items().FindDevice(kModelA, 42)->device->name;
        editnames::SetRunHook([&](TfrmEDevice_EditNames& dialog) {
            ++dialogs;
            // The device's values, the default captions.
            EXPECT_EQ(dialog.editName->text(), shown.Name);
            EXPECT_EQ(dialog.editDescription->text(), shown.Description);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменение"));
            dialog.editName->setText(c.name);
            dialog.editDescription->setText(c.description);
            if (c.blockConfig) {
                // The real file is moved aside and a folder with content takes its name, so the
                // write fails without depending on file permissions.
                EXPECT_TRUE(QFile::rename(config, config + QStringLiteral(".away")));
                EXPECT_TRUE(QDir().mkpath(config + QStringLiteral("/inside")));
            }
            return c.confirm;
        });
        view.EditFocused();
        // Looked up again after the edit, so that no pointer from before it is relied on.
        const TDictionaryItem* device = view.Items().FindDevice(kModelA, 42);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->device->name.Name, c.expectName);
        EXPECT_EQ(device->device->name.Description, c.expectDescription);
        EXPECT_EQ(view.Info()->item(6, 1)->text(), c.expectName);
        EXPECT_EQ(view.Info()->item(7, 1)->text(), c.expectDescription);
        EXPECT_EQ(boxes.size(), c.told ? 1 : 0);
        if (c.blockConfig) {
            // The real file has to be back before stored reads it; it must still hold the values
            // from before the failed write.
            ASSERT_TRUE(QDir(config).removeRecursively());
            ASSERT_TRUE(QFile::rename(config + QStringLiteral(".away"), config));
        }
        EXPECT_EQ(stored("Name"), c.expectName);
        EXPECT_EQ(stored("Description"), c.expectDescription);
    }
    // One dialog for each case. The attempt on the model node, made before the loop, must not have
    // opened one.
    EXPECT_EQ(dialogs, 3);

    // Another dictionary over the same store reads them back.
    TDictionaryView again(s.db);
    // This view has seen none of the edits, so what it shows must come from the store.
    again.Refresh();
    again.Focus(again.Items().FindDevice(kModelA, 42));
    EXPECT_EQ(again.Info()->item(6, 1)->text(), QStringLiteral("Скважина 12"));
    EXPECT_EQ(again.Info()->item(7, 1)->text(), QStringLiteral("Куст 3, после ремонта"));
    editnames::SetRunHook({});
    uibox::SetHook({});
}
