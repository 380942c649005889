// The gauge family's measurement list offscreen, on generated stores: filters, sorting, layouts,
// the settings file, the loading marks, the actions' effect on the stored files, and the dictionary
// opening the list of its focused device.
#include "unitDatabase_StoreGenerator.h"
#include "unitDictionary_MeasureArea.h"
#include "unitDictionary_View.h"
#include "unitMeasureDataVide_ZORV.h"
#include "unitMeasureDataVide_ZORV_Model.h"
#include "unitMeasureDataVide_ZORV_Paint.h"
#include "unitCore_IniFile.h"
#include "unitStorage.h"
#include "unitTestSupport.h"
#include "chartsTestMeasure.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitZORV_Resource.h"
#include "unitRES_Question.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {
// Both models are known to the store's name lookup; a third GUID would get no name. Most tests use
// kModel. kOther stands for a model without a measurement list in the dictionary test.
const TEGUID kModel(0x0A000001, 0x1111, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
const TEGUID kOther(0x0B000002, 0x2222, 0x0002, {8, 7, 6, 5, 4, 3, 2, 1});
const QDate kDay1(2026, 12, 1);  // the generator starts 2026-12-01 08:00, one measurement every 5 h
const QDate kDay2(2026, 12, 2);
const QDate kDay3(2026, 12, 3);

using measurevide::kKeyCount;
using measurevide::kKeyName;
using measurevide::kKeyNew;
using measurevide::kKeyStart;

// A scratch folder with a Data folder in it and a database that reads from there. The order of the
// members matters: data is built from root, and members are initialised in the order they are
// declared.
struct Store {
    QString root;
    QString data;
    std::shared_ptr<TApplicationDB> db;
    explicit Store(const QString& name) : root(testsupport::scratchDir(name)), data(root + QStringLiteral("/Data"))
    {
        // The configuration callback captures this copy and not the Store itself, so the shared
        // database keeps a valid path whatever happens to the Store object.
        const QString folder = data;
        // The database gets two callbacks. The first names a model and returns nullopt for an
        // unknown one. The second answers one configuration key with the Data folder and others
        // with an empty string.
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID& g) -> std::optional<TName> {
                if (g == kModel || g == kOther) return TName{QStringLiteral("Манометр"), QStringLiteral("M"), {}, {}};
                return std::nullopt;
            },
            [folder](const QString& n) { return n == QLatin1String("Configuration.Directories.Data") ? folder : QString(); });
        QDir(root).mkpath(QStringLiteral("Data"));
    }
    // ASSERT_EQ leaves only this helper when it fails; the calling test is marked as failed but
    // goes on. That is why later index accesses in the tests are guarded by their own size checks.
    void generate(const TEGUID& model, std::uint32_t serial, int measures, int pictureEvery = 2)
    {
        TdbIdentity id;
        id.model = model;
        id.serial = serial;
        TStoreShape shape;
        shape.devices = {id};
        shape.measuresPerDevice = measures;
        // With 1 each measurement gets a picture file, with 3 every third one. A measurement
        // without a picture counts as new, so this value also decides which rows carry the "*"
        // mark.
        shape.pictureEvery = pictureEvery;
        shape.seriesBytes = 64;
        ASSERT_EQ(storegen::Generate(*db, shape), measures);
    }
    // Views of the same Store share this file, so a sort or layout saved by one of them is what
    // the next one starts with. Tests that depend on an order therefore set the key and the
    // direction themselves.
    QString settings() const { return data + QStringLiteral("/zorv.mlv"); }
    // Walks the Data folder recursively and returns the paths of files whose name matches the
    // pattern; folder names are not matched. The final sort makes an index such as data[2] mean
    // the same file on every run.
    QStringList files(const QString& pattern) const
    {
        QStringList out;
        // A std::function and not auto, because the lambda calls itself by name for each
        // subfolder.
        std::function<void(const QString&)> walk = [&](const QString& dir) {
            for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (f.isDir()) walk(f.filePath());
                else if (QDir::match(pattern, f.fileName())) out << f.filePath();
            }
        };
        walk(data);
        out.sort();
        return out;
    }
};

// What the view asks, answered by the test.
struct Answers {
    // The reply to yes/no questions. The texts of questions and messages are collected in asked
    // and told, so a test that counts them has to clear what earlier steps left there.
    bool yes = true;
    QStringList asked;
    QStringList told;
    QDate day = kDay1;
    QDate first = kDay2, last = kDay3;
    bool pick = true;
    QStringList shown;
    // Plays the edit dialog: it may change the info it is given and returns true for OK, false for
    // Cancel. With no function set the dialog counts as cancelled.
    std::function<bool(TMeasureInfoMFD&)> edit;
    QString exportFile;  // what "В другую систему" is given (empty: cancelled)
    QStringList suggested;
    Answers()
    {
        // The hooks belong to the class, not to one view, so an Answers object serves all views
        // alive at the time. The lambdas hold its address: keep one Answers at a time, do not copy
        // or move it, and declare it before the views that use it.
        TMeasureDataVide_ZORV::THooks hooks;
        hooks.ask = [this](const QString& q) {
            asked << q;
            return yes;
        };
        hooks.inform = [this](const QString& m) { told << m; };
        // The date is written even when pick is false, so a cancelled dialog can be recognised
        // only by the return value. The period hook works the same way.
        hooks.pickDay = [this](QDate& d) {
            d = day;
            return pick;
        };
        hooks.pickPeriod = [this](QDate& a, QDate& b) {
            a = first;
            b = last;
            return pick;
        };
        hooks.showChart = [this](const QString& file, QWidget*) { shown << file; };
        hooks.editInfo = [this](TMeasureInfoMFD& info, QWidget*) { return edit ? edit(info) : false; };
        // Today is pinned to 2 December 2026, the second day of generated data, so the Today
        // filter does not depend on the date of the run.
        hooks.today = [] { return kDay2; };
        hooks.pickExportFile = [this](const QString& name, QWidget*) {
            suggested << name;
            return exportFile;
        };
        TMeasureDataVide_ZORV::SetHooks(hooks);
    }
    // Puts the default hooks back; otherwise the static hooks would keep calling lambdas whose
    // Answers object is gone.
    ~Answers() { TMeasureDataVide_ZORV::SetHooks({}); }
};

// Counts the notifications a view sends to its owner. The callbacks point back at this object, so
// it has to stay alive and in place as long as they can be called.
struct Counters {
    int added = 0, changed = 0, deleted = 0, gauge = 0;
    TMeasureDataVide::TCallbacks callbacks()
    {
        TMeasureDataVide::TCallbacks c;
        c.added = [this] { ++added; };
        c.changed = [this] { ++changed; };
        c.deleted = [this] { ++deleted; };
        c.workWithGauge = [this] { ++gauge; };
        return c;
    }
};

TMeasureDataVideDevice deviceOf(const TEGUID& model, std::int64_t serial)
{
    TMeasureDataVideDevice d;
    d.model = model;
    d.serial = serial;
    return d;
}

// A view listing all of a device's measurements, fully loaded.
std::unique_ptr<TMeasureDataVide_ZORV> openAll(Store& s, std::int64_t serial, Answers& answers)
{
    // The order is fixed: Make builds the view, Open gives it a device, the filter decides which
    // measurements are listed, and LoadAll fills their rows at once without waiting for the
    // background timer.
    auto view = std::make_unique<TMeasureDataVide_ZORV>(s.db, s.settings());
    view->Make();
    view->Open(deviceOf(kModel, serial));
    // The All filter asks for confirmation first, so the answer must be yes here. It stays yes for
    // the caller, who sets it to false to test a refusal.
    answers.yes = true;
    // EXPECT and not ASSERT, because ASSERT macros expand to a plain return, which a function with
    // a result cannot use.
    EXPECT_TRUE(view->SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    view->LoadAll();
    return view;
}

// Runs the event loop in short slices until busy turns false, for at most 5 seconds. A timeout is
// not reported, so a test that depends on the end has to check the state again afterwards.
void waitWhile(const std::function<bool()>& busy)
{
    QElapsedTimer timer;
    timer.start();
    while (busy() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Collects the texts of one column from top to bottom as displayed, so the result shows both the
// content and the current sort order.
QStringList column(const TMeasureDataVide_ZORV& view, int key)
{
    QStringList out;
    for (int i = 0; i < view.Count(); ++i) out << view.Cell(i, key);
    return out;
}
}  // namespace

TEST(MeasureList, BaseViewRefusesEveryOperation)
{
    TMeasureDataVide base;
    // Written as try and catch because the message is checked as well as the type: it names the
    // method and the class. FAIL is reached only if Make returns normally. The other methods are
    // checked for the exception type alone.
    try {
        base.Make();
        FAIL() << "Make did not throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TMeasureDataVide.Make not override TMeasureDataVide");
    }
    EXPECT_THROW(base.TearDown(), std::logic_error);
    EXPECT_THROW(base.Open({}), std::logic_error);
    EXPECT_THROW(base.Close(), std::logic_error);
}

TEST(MeasureList, DateFiltersPickTheDaysOfTheMeasurements)
{
    Store s(QStringLiteral("ui_mlv_filters"));
    // One measurement every 5 hours from 08:00 gives 08, 13, 18 and 23 h on the first day, 04, 09,
    // 14 and 19 h on the second, then 00 and 05 h on the third. The expected counts below are sums
    // of these 4, 4 and 2.
    s.generate(kModel, 42, 10);  // Dec 1: 4, Dec 2: 4, Dec 3: 2
    Answers answers;
    TMeasureDataVide_ZORV view(s.db, s.settings());
    view.Make();
    view.Open(deviceOf(kModel, 42));
    // The list opens on today.
    EXPECT_EQ(view.FilterMode(), TMeasureDataVide_ZORV::kFilterToday);
    // The hook says today is the second day, which has four of the ten measurements.
    EXPECT_EQ(view.Count(), 4);

    // One filter choice with the dates the dialogs will return and what must follow. Dates the
    // mode does not need are left null.
    struct Case {
        int mode;
        QDate day, first, last;
        int count;
        QString caption;
    };
    const Case cases[] = {
        {TMeasureDataVide_ZORV::kFilterAll, {}, {}, {}, 10, QStringLiteral("Все")},
        {TMeasureDataVide_ZORV::kFilterDay, kDay1, {}, {}, 4, QStringLiteral("За день 01/12/2026")},
        {TMeasureDataVide_ZORV::kFilterDay, kDay3, {}, {}, 2, QStringLiteral("За день 03/12/2026")},
        {TMeasureDataVide_ZORV::kFilterDay, QDate(2026, 11, 30), {}, {}, 0, QStringLiteral("За день 30/11/2026")},
        {TMeasureDataVide_ZORV::kFilterPeriod, {}, kDay2, kDay3, 6, QStringLiteral("За период 02/12/2026 - 03/12/2026")},
        // Picked backwards: taken and shown the right way round.
        {TMeasureDataVide_ZORV::kFilterPeriod, {}, kDay2, kDay1, 8, QStringLiteral("За период 01/12/2026 - 02/12/2026")},
        {TMeasureDataVide_ZORV::kFilterToday, {}, {}, {}, 4, QStringLiteral("Сегодня")},
    };
    // The cases run on one view, so each also tests the change from the filter before it. Choosing
    // the day filter three times in a row must ask for a date each time. The last case returns to
    // Today, which the refusal checks below start from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        answers.day = c.day;
        answers.first = c.first;
        answers.last = c.last;
        ASSERT_TRUE(view.SetFilter(c.mode));
        // Both ends of a period count: 2 to 3 December gives 4 + 2 = 6, and 1 to 2 December gives
        // 4 + 4 = 8.
        EXPECT_EQ(view.Count(), c.count);
        // The filter modes double as tab indexes, so reordering the tabs means renumbering the
        // modes.
        EXPECT_EQ(view.FilterTabs()->currentIndex(), c.mode);
        EXPECT_EQ(view.FilterTabs()->tabText(c.mode), c.caption);
    }

    // "All" asks first; no keeps the filter and its tab.
    answers.asked.clear();
    answers.yes = false;
    EXPECT_FALSE(view.SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    // Exactly one question: the record was emptied first because the All case in the table had
    // already asked once.
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0], QStringLiteral("Загрузить все измерения?\nЭто может занять длительное времяы"));
    EXPECT_EQ(view.FilterMode(), TMeasureDataVide_ZORV::kFilterToday);
    EXPECT_EQ(view.Count(), 4);
    // Clicking the tab and saying no puts the tab back.
    view.FilterTabs()->setCurrentIndex(TMeasureDataVide_ZORV::kFilterAll);
    EXPECT_EQ(view.FilterTabs()->currentIndex(), TMeasureDataVide_ZORV::kFilterToday);
    // A cancelled date dialog keeps the filter too.
    answers.pick = false;
    // The hook fills in a date here and still returns false, so this shows that the return value
    // decides.
    EXPECT_FALSE(view.SetFilter(TMeasureDataVide_ZORV::kFilterDay));
    EXPECT_EQ(view.FilterMode(), TMeasureDataVide_ZORV::kFilterToday);
}

TEST(MeasureList, LoadingFillsTheRowsInTheBackground)
{
    Store s(QStringLiteral("ui_mlv_loading"));
    s.generate(kModel, 42, 6);
    // A measurement file that is not a container and has no cache: its row is marked, the others load.
    const QStringList data = s.files(QStringLiteral("*.vl.data"));
    // The index below relies on six files; the check stops the test before data[2] could run past
    // the end.
    ASSERT_EQ(data.size(), 6);
    ASSERT_TRUE(testsupport::writeAll(data[2], QByteArray("not a container")));
    // The list can take a measurement's info from its cache file. With the cache left in place the
    // broken data file could go unnoticed and its row would look normal.
    QFile::remove(QString(data[2]).replace(QStringLiteral(".vl.data"), QStringLiteral(".vl.cache")));
    Answers answers;
    TMeasureDataVide_ZORV view(s.db, s.settings());
    view.Make();
    view.Open(deviceOf(kModel, 42));
    ASSERT_TRUE(view.SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    ASSERT_EQ(view.Count(), 6);
    // No events have been processed since the filter was set, so the timer has not run yet and all
    // six rows still show the placeholder.
    EXPECT_TRUE(view.Loading());
    EXPECT_EQ(column(view, kKeyName), QStringList(6, QStringLiteral("Loading")));
    // The timer loads them through the event loop.
    waitWhile([&] { return view.Loading(); });
    // The wait also ends on its timeout, so this check tells a finished load from one that hangs.
    EXPECT_FALSE(view.Loading());
    // The test counts marked rows and does not look for one at a fixed position, because it makes
    // no assumption about the display order. The unreadable measurement keeps its row; it is not
    // dropped from the list.
    int marked = 0;
    for (int i = 0; i < view.Count(); ++i) {
        const QString name = view.Cell(i, kKeyName);
        if (name == QLatin1String("! data not info")) {
            ++marked;
        } else {
            EXPECT_TRUE(name.startsWith(QStringLiteral("Замер"))) << name.toStdString();
        }
    }
    EXPECT_EQ(marked, 1);
    for (int i = 0; i < view.Count(); ++i) {
        if (view.Cell(i, kKeyName) != QLatin1String("! data not info")) {
            EXPECT_EQ(view.Cell(i, kKeyCount), QStringLiteral("16"));
        }
    }
}

TEST(MeasureList, SortKeysAndHeaderClicks)
{
    Store s(QStringLiteral("ui_mlv_sort"));
    // A picture on every third measurement gives the New column both of its values, marked and
    // empty, so sorting by it has something to separate.
    s.generate(kModel, 42, 12, 3);
    Answers answers;
    auto view = openAll(s, 42, answers);
    ASSERT_EQ(view->Count(), 12);

    // Comparing neighbours is enough to prove the whole order, and equal neighbours pass in both
    // directions. Names are compared as text, so "Замер 10" is expected before "Замер 2".
    auto sortedBy = [&](int key, bool ascending) {
        const QStringList texts = column(*view, key);
        for (int i = 1; i < texts.size(); ++i) {
            // Start times are shown with the day first, which does not sort as text. The key puts
            // the year, month and day in front of the time: day 30, month 11, year 26 becomes
            // 261130 and comes before 261201, while as plain text 30 would come after 01.
            const int c = key == kKeyStart ? QString::compare(texts[i - 1].mid(6, 2) + texts[i - 1].mid(3, 2) + texts[i - 1].left(2) + texts[i - 1].mid(9),
                                                              texts[i].mid(6, 2) + texts[i].mid(3, 2) + texts[i].left(2) + texts[i].mid(9))
                                            : QString::localeAwareCompare(texts[i - 1], texts[i]);
            if (ascending ? c > 0 : c < 0) return false;
        }
        return true;
    };
    struct Case {
        int key;
        int direct;
    };
    for (const Case c : {Case{kKeyStart, 0}, Case{kKeyStart, 1}, Case{kKeyName, 0}, Case{kKeyName, 1}, Case{kKeyNew, 0}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " direct " << c.direct);
        // The key is changed only when it differs, and the direction is then set explicitly, so
        // the result does not depend on what the previous case left.
        if (view->SortBy() != c.key) view->SortByKey(c.key);
        view->SetSortDirect(c.direct);
        // The New column is skipped here because the rows have only two values in it; its first
        // and last rows are checked below.
        EXPECT_TRUE(c.key == kKeyNew || sortedBy(c.key, c.direct == 0));
    }
    // New first in descending order: the measurements without a picture ("*").
    view->SetSortDirect(1);
    // In descending order the mark comes before the empty text, so a new measurement is on top and
    // one with a picture at the bottom.
    EXPECT_EQ(view->Cell(0, kKeyNew), QStringLiteral("*"));
    EXPECT_EQ(view->Cell(11, kKeyNew), QString());

    // Header clicks: another column becomes the sort column, the same one reverses.
    QHeaderView* header = view->Grid()->horizontalHeader();
    const int nameSection = 2;
    // Ties the fixed section number to the name column, so a change in the column order fails here
    // and not in a confusing way further down.
    ASSERT_EQ(measurevide::GridColumns()[nameSection].key, kKeyName);
    // The signal is emitted directly, which tests the view's reaction without needing mouse
    // positions or a visible header.
    emit header->sectionClicked(nameSection);
    EXPECT_EQ(view->SortBy(), kKeyName);
    EXPECT_EQ(view->SortDirect(), 1);  // the direction stays
    emit header->sectionClicked(nameSection);
    EXPECT_EQ(view->SortDirect(), 0);
    EXPECT_TRUE(sortedBy(kKeyName, true));
    EXPECT_EQ(header->sortIndicatorSection(), nameSection);
    // The ascending and descending actions set the direction and are checked by it.
    view->Resource()->actMeasureOrderByDesc->trigger();
    EXPECT_EQ(view->SortDirect(), 1);
    EXPECT_TRUE(view->Resource()->actMeasureOrderByDesc->isChecked());
    EXPECT_FALSE(view->Resource()->actMeasureOrderByAsc->isChecked());
    EXPECT_TRUE(sortedBy(kKeyName, false));
    // The focus follows its measurement through a sort.
    view->SetFocused(3);
    // The row is remembered by its address. For the comparison below to hold, a sort may change
    // only the display order and must not rebuild the rows.
    const TMeasureListRow* focused = view->DisplayRow(3);
    view->Resource()->actMeasureOrderByAsc->trigger();
    // With 12 different names, row 3 in descending order becomes row 8 in ascending order, so a
    // focus that merely kept its number would fail here.
    EXPECT_EQ(view->DisplayRow(view->Focused()), focused);

    // "Сортировать по" as the header: the current column's entry reverses the direction, another
    // entry makes its column the sort column; the entry of the sort column stays ticked.
    QMenu* sortMenu = view->Resource()->actMeasureSortBy->menu();
    ASSERT_NE(sortMenu, nullptr);
    // Finds a menu entry by the sort key stored in its data and not by its caption. It returns
    // null when there is none, hence the checks before it is used.
    const auto entry = [&](int key) -> QAction* {
        for (QAction* a : sortMenu->actions())
            if (a->data().toInt() == key) return a;
        return nullptr;
    };
    ASSERT_NE(entry(kKeyName), nullptr);
    ASSERT_NE(entry(kKeyStart), nullptr);
    ASSERT_EQ(view->SortBy(), kKeyName);
    ASSERT_EQ(view->SortDirect(), 0);
    entry(kKeyName)->trigger();
    EXPECT_EQ(view->SortBy(), kKeyName);
    EXPECT_EQ(view->SortDirect(), 1);
    EXPECT_TRUE(sortedBy(kKeyName, false));
    EXPECT_TRUE(view->Resource()->actMeasureOrderByDesc->isChecked());
    entry(kKeyName)->trigger();
    EXPECT_EQ(view->SortDirect(), 0);
    EXPECT_TRUE(entry(kKeyName)->isChecked());
    entry(kKeyStart)->trigger();
    EXPECT_EQ(view->SortBy(), kKeyStart);
    // A change of column keeps the direction, here ascending, just as with a click on the header.
    EXPECT_EQ(view->SortDirect(), 0);
    EXPECT_TRUE(entry(kKeyStart)->isChecked());
}

TEST(MeasureList, LayoutsAndTheSettingsFile)
{
    Store s(QStringLiteral("ui_mlv_layouts"));
    s.generate(kModel, 42, 3);
    Answers answers;
    {
        auto view = openAll(s, 42, answers);
        // An action, the layout number it must set and the page that must come to the front. The
        // grid's page is the grid's parent widget, not the grid itself.
        struct Case {
            QAction* action;
            int vide;
            QWidget* page;
        };
        TZORV_Resource* res = view->Resource();
        // The thumbnails appear twice: the first time from the starting layout, the second time
        // from the grid. Ending there also leaves 2 in the settings, which differs from the
        // default 0 and so proves that the value was saved.
        const Case cases[] = {{res->actMeasureVideTumbnail, 2, view->Thumbnails()},
                              {res->actMeasureVideExtGrid, 1, view->ExtGrid()},
                              {res->actMeasureVideGrid, 0, view->Grid()->parentWidget()},
                              {res->actMeasureVideTumbnail, 2, view->Thumbnails()}};
        for (const Case& c : cases) {
            c.action->trigger();
            EXPECT_EQ(view->Vide(), c.vide);
            EXPECT_EQ(view->findChild<QStackedWidget*>()->currentWidget(), c.page);
            // The three layout actions are checked after each switch, so a tick left over from the
            // previous layout is caught.
            EXPECT_EQ(res->actMeasureVideGrid->isChecked(), c.vide == 0);
            EXPECT_EQ(res->actMeasureVideExtGrid->isChecked(), c.vide == 1);
            EXPECT_EQ(res->actMeasureVideTumbnail->isChecked(), c.vide == 2);
        }
        view->SortByKey(kKeyName);
        view->SetSortDirect(1);
        view->TearDown();
    }
    // The view has been torn down and destroyed by now, so these are the values that really
    // reached the file and not those held in memory.
    TIniFile ini(s.settings());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("Vide")), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("SortBy")), kKeyName);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("common"), QStringLiteral("SortDirect")), 1);
    {
        // Make alone restores the layout and the sort; no device has to be opened for it.
        TMeasureDataVide_ZORV again(s.db, s.settings());
        again.Make();
        EXPECT_EQ(again.Vide(), 2);
        EXPECT_EQ(again.SortBy(), kKeyName);
        EXPECT_EQ(again.SortDirect(), 1);
        again.Close();
    }
    // A layout outside 0..2 reads as the grid; a missing file gives the defaults.
    struct Case {
        QByteArray text;
        int vide, sortBy, direct;
    };
    // The layout 7 falls back to 0, while the sort key 8 from the same file is taken as it is. An
    // empty text means that no file is written at all, which gives layout 0, sort key 1 and
    // ascending order.
    const Case cases[] = {{"[common]\nVide=7\nSortBy=8\nSortDirect=1\n", 0, 8, 1}, {"", 0, 1, 0}};
    for (const Case& c : cases) {
        // Removed before each case, since the views above and the previous case may have left a
        // settings file that would hide the defaults.
        QFile::remove(s.settings());
        if (!c.text.isEmpty()) {
            ASSERT_TRUE(testsupport::writeAll(s.settings(), c.text));
        }
        TMeasureDataVide_ZORV view(s.db, s.settings());
        view.Make();
        EXPECT_EQ(view.Vide(), c.vide);
        EXPECT_EQ(view.SortBy(), c.sortBy);
        EXPECT_EQ(view.SortDirect(), c.direct);
    }
}

TEST(MeasureList, ActionStatesFollowTheList)
{
    Store s(QStringLiteral("ui_mlv_states"));
    s.generate(kModel, 42, 2);
    Answers answers;
    TMeasureDataVide_ZORV view(s.db, s.settings());
    view.Make();
    view.Open(deviceOf(kModel, 42));
    // A day without measurements gives an empty list although the device has two, so the states
    // below follow the rows shown and not the contents of the store.
    answers.day = QDate(2020, 1, 1);
    ASSERT_TRUE(view.SetFilter(TMeasureDataVide_ZORV::kFilterDay));
    ASSERT_EQ(view.Count(), 0);
    TZORV_Resource* res = view.Resource();
    for (QAction* always : {res->actMeasureAdd, res->actMeasureAddDevice, res->actMeasureAddShare})
        EXPECT_TRUE(always->isEnabled()) << always->objectName().toStdString();
    // These actions work on a measurement and so need at least one row; the three that add
    // measurements must stay usable on an empty list.
    QAction* withRows[] = {res->actMeasureEdit, res->actMeasureDelete, res->actMeasureShow, res->actMeasureGroup,
                           res->actMeasureUnGroup, res->actMeasureSend, res->actMeasureSendArchive, res->actMeasureSendSystem};
    for (QAction* a : withRows) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    answers.yes = true;
    ASSERT_TRUE(view.SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    for (QAction* a : withRows) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // The modes not built yet say so; downloading goes to the owner.
    Counters counters;
    view.SetCallbacks(counters.callbacks());
    for (QAction* notYet : {res->actMeasureAddShare, res->actMeasureGroup, res->actMeasureUnGroup, res->actMeasureSendArchive}) {
        // Emptied for each action, so the size check proves that this one gave exactly one
        // message.
        answers.told.clear();
        notYet->trigger();
        ASSERT_EQ(answers.told.size(), 1) << notYet->objectName().toStdString();
        EXPECT_EQ(answers.told[0], QStringLiteral("Извините\nРежим пока не реализован"));
    }
    res->actMeasureAddDevice->trigger();
    // The view does not talk to the gauge itself: it calls the owner's workWithGauge callback,
    // which is counted here.
    EXPECT_EQ(counters.gauge, 1);
}

TEST(MeasureList, DeleteRetiresTheFilesByRenaming)
{
    Store s(QStringLiteral("ui_mlv_delete"));
    // A picture for each measurement, so that deleting one has to retire three files.
    s.generate(kModel, 42, 4, 1);
    Answers answers;
    auto view = openAll(s, 42, answers);
    Counters counters;
    view->SetCallbacks(counters.callbacks());
    view->SortByKey(kKeyStart);  // oldest first
    view->SetSortDirect(0);
    view->SetFocused(0);
    // The path is copied now because the row leaves the list when the delete succeeds.
    const QString path = view->DisplayRow(0)->record->path;
    const QByteArray bytes = testsupport::readAll(path);

    // No keeps everything.
    answers.yes = false;
    // Through the action and not by a direct call, so the confirmation is part of the path. A
    // refusal must change neither the list, nor the file, nor the owner's counter.
    view->Resource()->actMeasureDelete->trigger();
    EXPECT_EQ(view->Count(), 4);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(counters.deleted, 0);

    answers.yes = true;
    answers.asked.clear();
    view->Resource()->actMeasureDelete->trigger();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0], QStringLiteral("Вы уверены что желаете удалить эти данные?"));
    EXPECT_EQ(view->Count(), 3);
    EXPECT_EQ(counters.deleted, 1);
    // The focus keeps its position and so lands on the next oldest measurement, ready for another
    // delete.
    EXPECT_EQ(view->Focused(), 0);
    // The file and its companions are renamed with a leading "-", their bytes kept.
    const QFileInfo info(path);
    // The mark goes before the file name, not before the whole path: folder/x.vl.data becomes
    // folder/-x.vl.data.
    const QString retired = info.path() + QStringLiteral("/-") + info.fileName();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(testsupport::readAll(retired), bytes);
    // One measurement has been deleted so far, and its three files match the pattern. A companion
    // left under its old name would make this 2 or less.
    EXPECT_EQ(s.files(QStringLiteral("-*")).size(), 3);  // data, cache, picture
    // Listed anew, the retired measurement stays away.
    view->Reload();
    EXPECT_EQ(view->Count(), 3);

    // Del in the list deletes the focused measurement; F5 lists the device again.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key is sent straight to the grid, so no active window is needed. The answer is still
    // yes, so the confirmation passes.
    QApplication::sendEvent(view->Grid(), &del);
    EXPECT_EQ(view->Count(), 2);
    EXPECT_EQ(counters.deleted, 2);
    const QString other = view->DisplayRow(0)->record->path;
    const QFileInfo otherInfo(other);
    // Retires a file by hand behind the view's back. The list in memory still has two rows, and
    // only the new listing after F5 brings it down to one.
    ASSERT_TRUE(QFile::rename(other, otherInfo.path() + QStringLiteral("/-") + otherInfo.fileName()));
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(view->Grid(), &f5);
    EXPECT_EQ(view->Count(), 1);
}

TEST(MeasureList, EditSavesTheInfoAndCancelKeepsIt)
{
    Store s(QStringLiteral("ui_mlv_edit"));
    s.generate(kModel, 42, 3);
    Answers answers;
    auto view = openAll(s, 42, answers);
    Counters counters;
    view->SetCallbacks(counters.callbacks());
    view->SortByKey(kKeyStart);
    view->SetSortDirect(0);
    // Oldest first, row 1 is the second generated measurement, the one named "Замер 2".
    view->SetFocused(1);
    const QString path = view->DisplayRow(1)->record->path;

    // The handler changes the info and then cancels, so the list must not let a change to the info
    // it passes out show up in the row before the dialog is confirmed.
    answers.edit = [](TMeasureInfoMFD& info) {
        info.Name = QStringLiteral("Переименовано");
        return false;  // cancelled
    };
    view->Resource()->actMeasureEdit->trigger();
    EXPECT_EQ(view->Cell(1, kKeyName), QStringLiteral("Замер 2"));
    EXPECT_EQ(counters.changed, 0);

    answers.edit = [](TMeasureInfoMFD& info) {
        info.Name = QStringLiteral("Переименовано");
        info.Description = QStringLiteral("Куст 7");
        return true;
    };
    view->Resource()->actMeasureEdit->trigger();
    EXPECT_EQ(view->Cell(1, kKeyName), QStringLiteral("Переименовано"));
    EXPECT_EQ(counters.changed, 1);
    // Stored: the file's info chunks and the cache the next listing reads.
    TStorage file;
    file.FileName = path;
    // Reads only the chunks of the info block from the data file itself; 0 means success. This
    // checks the stored file independently of the cache and of the row in memory.
    ASSERT_EQ(file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
    TMeasureInfoMFD stored;
    stored.LoadFromStorage(file);
    EXPECT_EQ(stored.Name, QStringLiteral("Переименовано"));
    EXPECT_EQ(stored.Description, QStringLiteral("Куст 7"));
    // A second view lists the same folder from the start, so the new name must come from the disk
    // and not from the first view.
    auto again = openAll(s, 42, answers);
    again->SortByKey(kKeyStart);
    again->SetSortDirect(0);
    EXPECT_EQ(again->Cell(1, kKeyName), QStringLiteral("Переименовано"));
}

// A change in the Data folder refreshes the dictionary, which lists the focused device again: an
// edit dialog open at that moment keeps its result, and the focus stays on its measurement.
TEST(MeasureList, AnEditConfirmedAfterTheListWasReadAgainIsKept)
{
    Store s(QStringLiteral("ui_mlv_edit_relisted"));
    s.generate(kModel, 42, 4);
    Answers answers;
    TDictionaryView dictionary(s.db);
    TDictionaryMeasureArea area(dictionary, nullptr);
    // The factory creates the same list type for any model, which is what makes the static_cast
    // below valid.
    area.SetListFactory([&](const TEGUID&) -> TMeasureDataVide* { return new TMeasureDataVide_ZORV(s.db, s.settings()); });
    // Connects the two by hand: each focus change in the dictionary is passed on to the area,
    // which picks the list and its device. It is set before Refresh, so the first focus is passed
    // on too.
    dictionary.OnFocusChanged = [&] { area.Focused(dictionary.Focused()); };
    dictionary.Refresh();
    dictionary.Focus(dictionary.Items().FindDevice(kModel, 42));
    // Makes the area pass the focused device on now, so the list can be used in the next lines
    // without running the event loop.
    area.Flush();
    auto* list = static_cast<TMeasureDataVide_ZORV*>(area.List());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    list->LoadAll();
    list->SortByKey(kKeyStart);
    list->SetSortDirect(0);
    list->SetFocused(2);
    const QString path = list->DisplayRow(2)->record->path;

    // A refresh alone: the list is read again and the focus stays on the same measurement.
    dictionary.Refresh();
    area.Flush();
    // The refresh must reuse the list object; otherwise the pointer held by this test and the
    // list's filter and sort would be lost.
    ASSERT_EQ(area.List(), list);
    EXPECT_EQ(list->Focused(), 2);
    ASSERT_NE(list->DisplayRow(2), nullptr);
    // The row number alone could match by chance; the path shows that it is the same measurement.
    EXPECT_EQ(list->DisplayRow(2)->record->path, path);
    // Reading the list again leaves its rows to be loaded anew, so they are filled before the edit
    // starts.
    list->LoadAll();

    int changed = 0;
    // SetCallbacks replaces the whole set, and the area may have its own callbacks in place. The
    // new one counts and then calls the old one, which is copied into inner before the assignment;
    // calling callbacks.changed itself would recurse without end.
    TMeasureDataVide::TCallbacks callbacks = list->Callbacks();
    callbacks.changed = [&, inner = callbacks.changed] {
        ++changed;
        if (inner) inner();
    };
    list->SetCallbacks(callbacks);
    // Runs inside EditFocused, which goes on after the list has been read again underneath it. The
    // save must therefore find its measurement without relying on a row taken before the dialog
    // opened.
    answers.edit = [&](TMeasureInfoMFD& info) {
        // While the dialog is open the folder monitor's refresh lists the device again.
        dictionary.Refresh();
        area.Flush();
        EXPECT_EQ(list->Count(), 4);
        info.Name = QStringLiteral("Во время обновления");
        info.Description = QStringLiteral("Сохранено");
        return true;
    };
    list->EditFocused();
    EXPECT_TRUE(answers.told.isEmpty()) << answers.told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(changed, 1);
    TStorage file;
    file.FileName = path;
    ASSERT_EQ(file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
    TMeasureInfoMFD stored;
    stored.LoadFromStorage(file);
    EXPECT_EQ(stored.Name, QStringLiteral("Во время обновления"));
    EXPECT_EQ(stored.Description, QStringLiteral("Сохранено"));
    // The refresh during the dialog listed the rows again, so they are loaded before their texts
    // are compared.
    list->LoadAll();
    EXPECT_EQ(list->Focused(), 2);
    EXPECT_EQ(list->DisplayRow(2)->record->path, path);
    EXPECT_EQ(list->Cell(2, kKeyName), QStringLiteral("Во время обновления"));
}

// A save that fails is told and the row keeps what the file holds; -3003 (the file holds the edit,
// only its cache could not be written) keeps the edit without a message; a failed delete is told.
TEST(MeasureList, FailedSavesAndDeletesAreTold)
{
    // One way to make a save fail. The name also becomes part of the scratch folder's name, with
    // spaces turned into underscores, so the cases do not share files.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil;  // done while the dialog is open
        bool saved;                                      // the file holds the edit afterwards
        const char* told;                                // part of the message, or null for none
    };
    const Case cases[] = {
        {"file gone", [](const QString& path) { ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".away"))); }, false, "Код: -3302"},
        {"cache blocked",
         [](const QString& path) {
             // A folder where the cache file goes: the cache cannot be written, the file can.
             const QString cache = QString(path).replace(QStringLiteral(".vl.data"), QStringLiteral(".vl.cache"));
             // The cache file has to go first, as a folder cannot be created under the name of an
             // existing file. The subfolder keeps the new folder from being empty, so it cannot
             // simply be removed or replaced by a file.
             QFile::remove(cache);
             ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/inside")));
         },
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s(QStringLiteral("ui_mlv_edit_fail_%1").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))));
        s.generate(kModel, 42, 2);
        Answers answers;
        auto view = openAll(s, 42, answers);
        view->SortByKey(kKeyStart);
        view->SetSortDirect(0);
        view->SetFocused(1);
        const QString path = view->DisplayRow(1)->record->path;
        const QString name = view->Cell(1, kKeyName);
        // The damage is done after the list was loaded and before the save begins, as if the file
        // had changed while the user was typing.
        answers.edit = [&](TMeasureInfoMFD& info) {
            c.spoil(path);
            info.Name = QStringLiteral("Новое имя");
            return true;
        };
        view->EditFocused();
        if (c.told) {
            ASSERT_EQ(answers.told.size(), 1);
            EXPECT_TRUE(answers.told[0].startsWith(QStringLiteral("Изменения не сохранены"))) << answers.told[0].toStdString();
            EXPECT_TRUE(answers.told[0].contains(QString::fromUtf8(c.told))) << answers.told[0].toStdString();
        } else {
            EXPECT_TRUE(answers.told.isEmpty());
        }
        // Without a save the row must go back to the name remembered before the edit. With the
        // data file written it shows the new name, even though the cache failed.
        EXPECT_EQ(view->Cell(1, kKeyName), c.saved ? QStringLiteral("Новое имя") : name);
        // Only a saved case can be read back: in the other one the file no longer exists under
        // this path.
        if (c.saved) {
            TStorage file;
            file.FileName = path;
            ASSERT_EQ(file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
            TMeasureInfoMFD stored;
            stored.LoadFromStorage(file);
            EXPECT_EQ(stored.Name, QStringLiteral("Новое имя"));
        }
    }

    // A measurement that cannot be retired (its file went away since the list was read) stays, and
    // the list says so.
    Store s(QStringLiteral("ui_mlv_delete_fail"));
    s.generate(kModel, 42, 2);
    Answers answers;
    auto view = openAll(s, 42, answers);
    view->SetFocused(0);
    const QString path = view->DisplayRow(0)->record->path;
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".away")));
    view->DeleteFocused();
    EXPECT_EQ(view->Count(), 2);
    ASSERT_EQ(answers.told.size(), 1);
    EXPECT_TRUE(answers.told[0].startsWith(QStringLiteral("Данные не удалены"))) << answers.told[0].toStdString();
    // A delete reports -3003 to the user, unlike a save, where the same code means that only the
    // cache failed and nothing is said.
    EXPECT_TRUE(answers.told[0].contains(QStringLiteral("Код: -3003"))) << answers.told[0].toStdString();
}

TEST(MeasureList, ShowOpensTheChartAndClearsTheNewMark)
{
    Store s(QStringLiteral("ui_mlv_show"));
    s.generate(kModel, 42, 2);
    Answers answers;
    auto view = openAll(s, 42, answers);
    Counters counters;
    view->SetCallbacks(counters.callbacks());
    view->SetFocused(0);
    const QString path = view->DisplayRow(0)->record->path;
    // Only some generated measurements are new, so this makes sure that the focused one has a mark
    // to lose.
    ASSERT_TRUE(view->DisplayRow(0)->data->Info.IsNew());
    view->Resource()->actMeasureShow->trigger();
    ASSERT_EQ(answers.shown, QStringList{path});
    // Opening a new measurement is reported to the owner through the added callback, not through
    // changed.
    EXPECT_EQ(counters.added, 1);
    TStorage file;
    file.FileName = path;
    ASSERT_EQ(file.LoadOnly(TMeasureInfoMFD::kFirstChunk, TMeasureInfoMFD::kLastChunk), 0);
    TMeasureInfoMFD stored;
    stored.LoadFromStorage(file);
    // The mark is read back from the data file, so it is gone for later listings too and not just
    // in this view.
    EXPECT_FALSE(stored.IsNew());
    // Without a focused measurement nothing opens.
    view->SetFocused(-1);
    // A focus of -1 means no measurement; the count below stays at the one chart opened before.
    view->ShowFocused();
    EXPECT_EQ(answers.shown.size(), 1);
}

// What the operator sees of one question box: its text, its buttons, the default one and whether
// that one has the focus with its frame drawn (the style draws it only with both flags).
struct SeenQuestion {
    QString text;
    QStringList buttons;
    QString defaultButton;
    bool defaultFocused = false;
    bool frameShown = false;
};

// Takes a snapshot of a question box while it is open, because the box may be gone by the time the
// test checks it.
SeenQuestion see(QMessageBox& box)
{
    SeenQuestion seen;
    seen.text = box.text();
    for (QAbstractButton* b : box.buttons()) seen.buttons << b->text();
    // The order of the buttons in a message box depends on the platform's style; sorting makes the
    // comparison independent of it.
    seen.buttons.sort();
    if (QPushButton* def = box.defaultButton()) {
        seen.defaultButton = def->text();
        // A button has the focus in Qt's sense only while its window is active. The box's own
        // focus widget is accepted as well, since a test window may not be the active one.
        seen.defaultFocused = def->hasFocus() || box.focusWidget() == def;
        QStyleOptionButton option;
        // initFrom copies the widget's current state into the option, including whether the window
        // was last navigated by keyboard. These are the flags a style looks at when it draws the
        // button.
        option.initFrom(def);
        seen.frameShown = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
    }
    return seen;
}

// Sends only the press of Return, directly to the target. The call returns after the key has been
// handled, so the effect can be checked on the next line.
void pressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(MeasureList, TheAllTabAsksInRussianAndEnterTakesTheVisibleDefault)
{
    Store s(QStringLiteral("ui_mlv_question"));
    s.generate(kModel, 42, 2);
    TMeasureDataVide_ZORV::SetHooks({});  // the list's own question box, not a stand-in
    // Made without openAll, which needs an Answers object; its hooks would answer the question
    // before a box could appear.
    auto view = std::make_unique<TMeasureDataVide_ZORV>(s.db, s.settings());
    view->Make();
    view->Open(deviceOf(kModel, 42));

    std::vector<SeenQuestion> seen;
    bool byEnter = false;
    // The handler records the box and then answers it, either by clicking No or with Enter. The
    // flag is captured by reference, so the test can switch the way of answering between its two
    // calls.
    question::SetHook([&](QMessageBox& box) {
        seen.push_back(see(box));
        // Enter goes where a real key press would go, to the widget with the focus, and to the box
        // itself if there is none.
        if (byEnter) pressEnter(box.focusWidget() ? box.focusWidget() : &box);
        else if (QAbstractButton* no = box.button(QMessageBox::No)) no->click();
    });
    EXPECT_FALSE(view->SetFilter(TMeasureDataVide_ZORV::kFilterAll));  // "Нет"
    byEnter = true;
    EXPECT_TRUE(view->SetFilter(TMeasureDataVide_ZORV::kFilterAll));  // Enter: the default "Да"
    // The handler refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    question::SetHook({});

    ASSERT_EQ(seen.size(), 2u);
    for (const SeenQuestion& q : seen) {
        EXPECT_TRUE(q.text.startsWith(QStringLiteral("Загрузить все измерения?"))) << q.text.toStdString();
        // The ampersand marks the letter used as a keyboard shortcut and is part of the button's
        // text.
        EXPECT_EQ(q.buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
        EXPECT_EQ(q.defaultButton, QStringLiteral("&Да"));
        EXPECT_TRUE(q.defaultFocused);
        EXPECT_TRUE(q.frameShown);
    }
}

TEST(MeasureList, EnterOpensTheFocusedMeasurement)
{
    Store s(QStringLiteral("ui_mlv_enter"));
    s.generate(kModel, 42, 3);
    Answers answers;
    auto view = openAll(s, 42, answers);
    view->SetFocused(1);
    const QString path = view->DisplayRow(1)->record->path;
    // Looked up by object name, so renaming the grid breaks this test. The check below catches
    // that before the null pointer is used.
    auto* grid = view->findChild<QTableView*>(QStringLiteral("dgMeasures"));
    ASSERT_NE(grid, nullptr);
    pressEnter(grid);
    EXPECT_EQ(answers.shown, QStringList{path});
    // Enter with Ctrl is not the list's.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(grid, &ctrl);
    // Still the one chart opened by the plain Enter.
    EXPECT_EQ(answers.shown.size(), 1);
}

TEST(MeasureList, CellTextsOfItemsAndMarks)
{
    TMeasureInfoItem none;
    EXPECT_EQ(measurevide::ItemText(none, true), QString());
    // Pads and wells keep their letter, "_" for none; fields, shops and crews show none.
    const struct {
        std::int32_t id;
        bool letter;
        const char* text;
    } items[] = {{12, true, "000012_,Куст"},
                 {(1 << 24) + 123, true, "000123А,Куст"},
                 {12, false, "000012,Куст"},
                 {(2 << 24) + 5, false, "000005,Куст"}};
    for (const auto& i : items) {
        TMeasureInfoItem pad{i.id, QStringLiteral("Куст")};
        EXPECT_EQ(measurevide::ItemText(pad, i.letter), QString::fromUtf8(i.text)) << i.text;
    }
    // A row starts with done false and no data, which shows as loading. Once done is true and
    // there is still no data, the text says that the measurement is missing.
    TMeasureListRow loading;
    EXPECT_EQ(measurevide::CellText(loading, kKeyName), QStringLiteral("Loading"));
    TMeasureListRow missing;
    missing.done = true;
    EXPECT_EQ(measurevide::CellText(missing, kKeyName), QStringLiteral("! msr nil"));
}

TEST(MeasureList, GridGroupsSpanTheirColumns)
{
    Store s(QStringLiteral("ui_mlv_groups"));
    Answers answers;
    TMeasureDataVide_ZORV view(s.db, s.settings());
    view.Make();
    view.resize(1200, 400);
    QStringList captions;
    QList<int> counts;
    // The captions and widths are collected from the strip in display order and compared as whole
    // lists, so a missing, extra or moved group fails.
    for (const auto& span : view.GroupStrip()->Spans()) {
        captions << span.caption;
        counts << span.count;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Новое"), QStringLiteral("Измерение"), QStringLiteral("Каналы измерений"),
                                     QStringLiteral("Выполнено"), QStringLiteral("Исполнитель"), QStringLiteral("Объект")}));
    // The counts add up to 11 columns. The first group takes one, so section 1, checked next,
    // opens the second group; a column added to the grid needs its group's count raised here.
    EXPECT_EQ(counts, (QList<int>{1, 3, 1, 1, 2, 3}));
    EXPECT_EQ(view.Grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Время начала"));
    EXPECT_EQ(view.Grid()->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Количество измерений"));
}

TEST(MeasureList, DictionaryOpensTheListOfItsFocusedDevice)
{
    Store s(QStringLiteral("ui_mlv_dictionary"));
    s.generate(kModel, 42, 3);
    s.generate(kModel, 43, 2);
    s.generate(kOther, 7, 1);
    Answers answers;
    TDictionaryView dictionary(s.db);
    TDictionaryMeasureArea area(dictionary, nullptr);
    // Counts how many lists the factory has made, to show that moving between devices of one model
    // does not create a new one.
    int made = 0;
    area.SetListFactory([&](const TEGUID& model) -> TMeasureDataVide* {
        if (model != kModel) return nullptr;  // a model whose registry entry has no list
        ++made;
        return new TMeasureDataVide_ZORV(s.db, s.settings());
    });
    dictionary.OnFocusChanged = [&] { area.Focused(dictionary.Focused()); };
    dictionary.Refresh();
    // The first focus falls on a model node, and a list needs a device.
    EXPECT_EQ(area.List(), nullptr);  // a model node is focused first

    dictionary.Focus(dictionary.Items().FindDevice(kModel, 42));
    ASSERT_NE(area.List(), nullptr);
    area.Flush();
    auto* list = static_cast<TMeasureDataVide_ZORV*>(area.List());
    EXPECT_EQ(list->Device().serial, 42);
    // Another device of the same model is handed to the same list.
    dictionary.Focus(dictionary.Items().FindDevice(kModel, 43));
    area.Flush();
    // The same object as before, now with another serial number, and the factory was called once.
    EXPECT_EQ(area.List(), list);
    EXPECT_EQ(list->Device().serial, 43);
    EXPECT_EQ(made, 1);
    answers.yes = true;
    ASSERT_TRUE(list->SetFilter(TMeasureDataVide_ZORV::kFilterAll));
    EXPECT_EQ(list->Count(), 2);

    // Deleting restarts the dictionary's counting.
    waitWhile([&] { return dictionary.Items().Counting(); });
    list->LoadAll();
    list->SetFocused(0);
    list->DeleteFocused();
    // The earlier counting was waited for, so a count in progress now can come only from the
    // delete. It must be asked before events run again, or the count might already be finished.
    EXPECT_TRUE(dictionary.Items().Counting());
    waitWhile([&] { return dictionary.Items().Counting(); });
    // The device had two measurements and one was deleted, so the new count finds one.
    EXPECT_EQ(dictionary.Items().FindDevice(kModel, 43)->total, 1);
    // So does an edit.
    answers.edit = [](TMeasureInfoMFD& info) {
        info.Name = QStringLiteral("Новое имя");
        return true;
    };
    list->SetFocused(0);
    list->EditFocused();
    EXPECT_TRUE(dictionary.Items().Counting());
    waitWhile([&] { return dictionary.Items().Counting(); });

    // A device of a model without a list, and a model node, close the list.
    dictionary.Focus(dictionary.Items().FindDevice(kOther, 7));
    // The area has dropped the list, so the pointer kept in list must not be used from here on.
    EXPECT_EQ(area.List(), nullptr);
    dictionary.Focus(dictionary.Items().FindDevice(kModel, 42));
    // Going back to a device with a list opens one again; closing is not final.
    EXPECT_NE(area.List(), nullptr);
    dictionary.Focus(dictionary.Items().FindModel(kModel));
    EXPECT_EQ(area.List(), nullptr);
}

// "В другую систему" writes the focused measurement as a LAS file where the user says, never over
// the measurement itself; cancelling writes nothing.
TEST(MeasureList, SendToAnotherSystemWritesALasFile)
{
    Store s(QStringLiteral("ui_mlv_las"));
    s.generate(kModel, 42, 2);
    Answers answers;
    auto view = openAll(s, 42, answers);
    view->SetFocused(0);
    const QString path = view->DisplayRow(0)->record->path;
    // The target lies in its own scratch folder outside the store, so the exported file cannot be
    // mixed up with the measurement's files.
    const QString out = QDir(testsupport::scratchDir(QStringLiteral("ui_mlv_las_out"))).filePath(QStringLiteral("m.las"));

    // The generated file holds no series: the export says it cannot read it and writes nothing.
    answers.exportFile = out;
    view->Resource()->actMeasureSendSystem->trigger();
    EXPECT_FALSE(QFileInfo::exists(out));
    ASSERT_EQ(answers.told.size(), 1);
    EXPECT_TRUE(answers.told[0].contains(QStringLiteral("Не удалось прочитать"))) << answers.told[0].toStdString();
    // Emptied so that the next call counts as cancelled, and the suggestions are cleared so that
    // it can be counted on its own.
    answers.exportFile.clear();
    answers.suggested.clear();

    // A measurement with its series in place of the focused one.
    RegisterStrings_Sensors();
    // The sensor texts and models are registered before the sample is written and exported, as
    // both steps work with sensor data.
    RegisterEmbeddedSensorModels();
    // One hour at one sample a minute, counting both the start and the end, gives 3600 / 60 + 1 =
    // 61 rows, the number both export messages must name.
    chartstest::TSampleMeasure sample;
    sample.seconds = 3600;
    sample.period = 60;
    // Written under the same path, so the focused row now stands for this file and the list does
    // not have to be read again.
    ASSERT_EQ(chartstest::WriteSampleMeasure(path, sample), 0);

    view->Resource()->actMeasureSendSystem->trigger();  // cancelled
    ASSERT_EQ(answers.suggested.size(), 1);
    EXPECT_TRUE(answers.suggested[0].endsWith(QStringLiteral(".las")));
    EXPECT_FALSE(QFileInfo::exists(out));

    const QByteArray before = testsupport::readAll(path);
    // The user picks the measurement file itself as the target; its bytes must be the same
    // afterwards.
    answers.exportFile = path;
    view->Resource()->actMeasureSendSystem->trigger();
    EXPECT_EQ(testsupport::readAll(path), before);
    ASSERT_FALSE(answers.told.isEmpty());

    answers.exportFile = out;
    view->Resource()->actMeasureSendSystem->trigger();
    const QByteArray las = testsupport::readAll(out);
    EXPECT_TRUE(las.startsWith("~Version information")) << las.left(200).toStdString();
    // Checks the line ends too: the heading of the data section follows a carriage return and a
    // line feed, and its first column is the time.
    EXPECT_TRUE(las.contains("\r\n~A  TIME"));
    EXPECT_TRUE(answers.told.last().contains(QStringLiteral("LAS"))) << answers.told.last().toStdString();
    EXPECT_TRUE(answers.told.last().contains(QStringLiteral("61 строк"))) << answers.told.last().toStdString();

    // A name ending in .xlsx makes an Excel workbook (a zip container) of the same rows.
    const QString book = QFileInfo(out).path() + QStringLiteral("/m.xlsx");
    // The same action and the same hook as before; the ending of the chosen name alone selects the
    // format.
    answers.exportFile = book;
    view->Resource()->actMeasureSendSystem->trigger();
    EXPECT_TRUE(testsupport::readAll(book).startsWith("PK\x03\x04"));
    EXPECT_TRUE(answers.told.last().contains(QStringLiteral("книгу Excel"))) << answers.told.last().toStdString();
    EXPECT_TRUE(answers.told.last().contains(QStringLiteral("61 строк"))) << answers.told.last().toStdString();
}
