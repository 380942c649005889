// The chart window off-screen on a stored measurement: opening, navigation by actions, mouse and
// wheel, the cursor slots, markers through the window, the setup dialog's copy, and closing, which
// writes the thumbnail only of a drawn chart and makes the measurement no longer new.
#include "chartsTestMeasure.h"

#include "unitApplicationDB.h"
#include "unitCore_ProgramEnd.h"
#include "unitCore_SystemLocale.h"
#include "unitTestMarkingLocale.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartSetup.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitMarker_Edit.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestSupport.h"
#include "unitUI_Boxes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QSpinBox>
#include <QTimeEdit>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace chartstest;
using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace {

// The store files its measurement under this model and counts new ones with it, so the path and
// the count speak of the same device.
const TEGUID kModel(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});

// A measurement database in a scratch folder holding one stored measurement.
struct TStore {
    QString root;
    // Shared with the services, which hold it as the application's database until the destructor
    // releases it.
    std::shared_ptr<TApplicationDB> db;
    TdbIdentity id;
    QString file;
    // The default of two days is longer than the 24 hours the window loads at first, so loading
    // the whole measurement makes a visible difference.
    explicit TStore(const QString& name, int seconds = 2 * 86400)
        : root(testsupport::scratchDir(name))
    {
        QDir(root).mkpath(QStringLiteral("Data"));
        const QString data = root + QStringLiteral("/Data");
        // The first callback gives one name to whatever model is asked for. The second answers
        // only the data folder's key and returns an empty string for other names.
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID&) -> std::optional<TName> { return TName{QStringLiteral("МТ-25"), {}, {}, {}}; },
            [data](const QString& n) -> QString {
                return n == QLatin1String("Configuration.Directories.Data") ? data : QString();
            });
        // The window receives just a file path, so the database has to be reachable through the
        // services. Tests with two stores put each in its own block, because there is a single
        // installed database.
        services::SetApplicationDB(db);
        id.model = kModel;
        id.serial = 1207;
        TSampleMeasure m;
        m.onTime = 797688000;  // 11/04/2025 12:00
        m.seconds = seconds;
        // The database itself chooses the path from model, serial and start time, so that
        // CountMeasures later finds the file where it looks for it.
        file = db->MeasureFileName(&id, m.onTime).path;
        QDir().mkpath(QFileInfo(file).path());
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(WriteSampleMeasure(file, m), 0);
    }
    // Tests declare the store before the window, so the window is destroyed first and still has
    // the database while it closes.
    ~TStore() { services::ReleaseApplicationDB(); }
    int fresh() { return db->CountMeasures(kModel, 1207).fresh; }
};

// Runs the event loop in slices of up to 20 ms until the condition holds or the time is up. The
// condition is tested once more at the end, so success in the last slice still counts.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Opens the window on a store's file and waits for the result. The hooks are static, shared by the
// windows of all tests, so the constructor sets those it needs and the destructor clears them.
struct TWindow {
    std::unique_ptr<W> w;
    explicit TWindow(const TStore& store)
    {
        W::SetAskHook([](const QString&) { return true; });
        W::SetThumbnailDelay(0);
        // The settings file lies in the store's scratch folder, so tests do not see each other's
        // settings and can read back what the window saved.
        w = std::make_unique<W>(store.file, nullptr, store.root + QStringLiteral("/ChartViewZORV.json"));
        w->resize(1200, 800);
        w->show();
        // Either outcome ends the wait, so an unreadable file does not cost the full 20 seconds.
        // The test itself then asserts which outcome it expects.
        EXPECT_TRUE(waitFor([this] { return w->IsReady() || w->OpenFailed(); }));
    }
    ~TWindow()
    {
        // Hooks may point at a test's locals that are gone by now.
        W::SetAskHook([](const QString&) { return true; });
        W::SetMarkerEditHook({});
        // Closing asks a question, so the hook must still answer yes here or the window would stay
        // open. A window that the test closed, or that closed itself, is skipped.
        if (w && w->isVisible()) w->close();
        // Cleared only after the close above, which still needed the answer.
        W::SetAskHook({});
        W::SetMarkerEditHook({});
        W::SetSetupHook({});
    }
    void trigger(const char* name) { w->Action(QLatin1String(name))->trigger(); }
    // A point in the plot at a fraction of its width and height.
    QPoint at(double fx, double fy) const
    {
        // The area is read anew for each point, so points stay right after a layout change. With a
        // left edge of 60 and a width of 1000, fx = 0.25 gives x = 60 + 250 = 310.
        const TChartRect& a = w->Chart().CrossHair.Area;
        return QPoint(a.Left + int(a.Width() * fx), a.Top + int(a.Height() * fy));
    }
};

class ChartWindow : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so strings and sensor models are registered
    // before a window is built.
    static void SetUpTestSuite()
    {
        RegisterStrings_Sensors();
        RegisterEmbeddedSensorModels();
        // Takes the place of message boxes, so a message does not wait for a click that no one
        // makes.
        uibox::SetHook([](uibox::Kind, const QString&) {});
    }
};

}  // namespace

TEST_F(ChartWindow, OpensOnTheFirstDayWithTreeAndCursorGrid)
{
    TStore store(QStringLiteral("chartwin-open"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    EXPECT_EQ(t.w->windowTitle(), QStringLiteral("Просмотр графика"));
    // The first 24 hours only.
    const TExChartInterval data = t.w->Chart().DataRange;
    EXPECT_LE(data.End() - data.Begin(), 86400000 + 3600000);
    // Root, and the sensors with their details and raw sub-sensors.
    QTreeWidget* tree = t.w->SensorTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).contains(QStringLiteral("№ 1207")));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(t.w->CursorGrid()->item(0, 0)->text(), QStringLiteral("Время"));
    EXPECT_EQ(t.w->CursorGrid()->item(1, 1)->text(), QStringLiteral("---"));
    // The window says that it shows a part: the first 24 of the 48 hours.
    EXPECT_EQ(t.w->FilterNote()->text(), QStringLiteral("показаны первые 24 ч из 48"));
    EXPECT_TRUE(t.w->FilterNote()->isVisible());
    EXPECT_EQ(t.w->Action(QStringLiteral("actWholeMeasurement"))->text(), QStringLiteral("Все данные"));
    // The whole measurement as one action.
    t.trigger("actWholeMeasurement");
    ASSERT_TRUE(t.w->IsReady());
    EXPECT_TRUE(t.w->WholeLoaded());
    EXPECT_TRUE(t.w->FilterNote()->text().isEmpty());
    EXPECT_TRUE(waitFor([&] { return !t.w->FilterNote()->isVisible(); }));  // the tool bar lays out later
    EXPECT_GE(t.w->Chart().DataRange.End() - t.w->Chart().DataRange.Begin(), 2 * 86400000LL);
    EXPECT_FALSE(t.w->Action(QStringLiteral("actWholeMeasurement"))->isEnabled());
}

// A measurement within the first day's filter is shown whole, and nothing says otherwise.
TEST_F(ChartWindow, AMeasurementShorterThanTheFilterHasNoNote)
{
    TStore store(QStringLiteral("chartwin-short"), 12 * 3600);
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    EXPECT_TRUE(t.w->FilterNote()->text().isEmpty());
    EXPECT_FALSE(t.w->FilterNote()->isVisible());
}

TEST_F(ChartWindow, NavigationActions)
{
    TStore store(QStringLiteral("chartwin-nav"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    TExChart& c = t.w->Chart();
    // Narrows the window before the table starts, which leaves room to scroll and to widen again.
    t.trigger("actScaleZoomOut");  // Zoom(-5): narrower
    t.trigger("actScaleZoomOut");
    // The rows run in order on one chart, each starting where the last one stopped. Home can move
    // earlier because End has just gone to the far side. Note that the action named ZoomOut
    // shortens the window and ZoomIn lengthens it.
    struct Case { const char* action; int beginMove; int lengthChange; } cases[] = {
        // signs: -1 earlier/shorter, 0 same, +1 later/longer
        {"actScrollNext", +1, 0}, {"actScrollPrev", -1, 0}, {"actScaleZoomIn", -1, +1}, {"actScaleZoomOut", +1, -1},
        {"actScrollEnd", +1, 0},  {"actScrollHome", -1, 0},
    };
    for (const auto& k : cases) {
        const TChartTime b = c.Window.Begin(), len = c.Window.Length();
        t.trigger(k.action);
        // Reduces a difference to its direction, so the test does not depend on the size of a
        // scroll or zoom step.
        auto sign = [](TChartTime v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        EXPECT_EQ(sign(c.Window.Begin() - b), k.beginMove) << k.action;
        EXPECT_EQ(sign(c.Window.Length() - len), k.lengthChange) << k.action;
    }
    t.trigger("actScaleExpand");
    EXPECT_LE(c.Window.Begin(), c.DataRange.Begin());
    EXPECT_GE(c.Window.End(), c.DataRange.End());
    // Rotation and alignment are settings, and reach the chart.
    t.trigger("actRotate");
    EXPECT_EQ(c.Direction(), 1);
    EXPECT_EQ(t.w->Settings().Direction, 1);
    t.trigger("actRotate");
    EXPECT_EQ(c.Direction(), 0);
    // Remembered instead of assumed, so the check below proves a toggle whatever the default is.
    const bool align = t.w->Settings().AxisTime.AlignTime;
    t.trigger("actAlignToHour");
    EXPECT_NE(t.w->Settings().AxisTime.AlignTime, align);
    t.trigger("actShowDate");
    // One trigger must turn the date off, so this relies on the date being shown by default.
    EXPECT_FALSE(c.AxisTime.ShowDate);
    EXPECT_FALSE(t.w->Action(QStringLiteral("actPrint"))->isEnabled());  // no report installed
}

TEST_F(ChartWindow, MouseModesPanZoomAndWheel)
{
    TStore store(QStringLiteral("chartwin-mouse"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    TExChart& c = t.w->Chart();
    // Zoomed in and moved off the start first, so that the drag below has somewhere to go.
    t.trigger("actScaleZoomOut");
    t.trigger("actScaleZoomOut");
    t.trigger("actScrollNext");

    // Left drag pans: the window moves against the mouse.
    TChartTime b = c.Window.Begin();
    t.w->MousePress(t.at(0.5, 0.5), Qt::LeftButton);
    EXPECT_EQ(t.w->MouseMode(), chartview::kPanning);
    // The mouse goes left by a tenth of the plot's width, so the window has to start later.
    t.w->MouseMoveTo(t.at(0.4, 0.5));
    EXPECT_GT(c.Window.Begin(), b);
    t.w->MouseRelease(t.at(0.4, 0.5), Qt::LeftButton);
    EXPECT_EQ(t.w->MouseMode(), chartview::kNone);

    // Right drag: a zoom rectangle, applied only when larger than 32 px.
    struct Case { double x2; bool zooms; } cases[] = {{0.3 + 20.0 / c.CrossHair.Area.Width(), false}, {0.6, true}};
    // The first case drags about 20 px, below the limit, and must leave the length alone. The
    // second drags 0.3 of the plot's width, for example 300 px of 1000, and must shorten it.
    for (const auto& k : cases) {
        const TChartTime len = c.Window.Length();
        t.w->MousePress(t.at(0.3, 0.3), Qt::RightButton);
        EXPECT_EQ(t.w->MouseMode(), chartview::kZoomRect);
        // The height is about 10 px in both cases, under the limit, so the width alone decides
        // whether the zoom applies.
        t.w->MouseMoveTo(t.at(k.x2, 0.3 + 10.0 / c.CrossHair.Area.Height()));
        t.w->MouseRelease(t.at(k.x2, 0.3 + 10.0 / c.CrossHair.Area.Height()), Qt::RightButton);
        EXPECT_EQ(c.Window.Length() < len, k.zooms) << k.x2;
    }
    // Leaving the paint box ends a drag.
    t.w->MousePress(t.at(0.5, 0.5), Qt::RightButton);
    // No release follows the press, so the leave alone has to reset the mode.
    t.w->MouseLeave();
    EXPECT_EQ(t.w->MouseMode(), chartview::kNone);
    // The wheel: a turn down (+5) widens the window around the point.
    const TChartTime len = c.Window.Length();
    // 120 is one notch of a common wheel in Qt's units, and the minus sign means a turn towards
    // the user.
    t.w->WheelTurn(t.at(0.5, 0.25), -120, Qt::NoModifier);
    EXPECT_GT(c.Window.Length(), len);
    // The cross-hair time is in the cursor grid.
    t.w->MouseMoveTo(t.at(0.5, 0.5));
    EXPECT_NE(t.w->CursorGrid()->item(0, 1)->text(), QStringLiteral("---"));
}

TEST_F(ChartWindow, CursorSlotsAndMarkersRoundTrip)
{
    TStore store(QStringLiteral("chartwin-markers"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    EXPECT_FALSE(t.w->Action(QStringLiteral("actMarker2"))->isEnabled());
    // The actions build on each other: slot 2 becomes available once slot 1 is set, and a marker
    // takes its range from both slots.
    EXPECT_FALSE(t.w->Action(QStringLiteral("actMarkerAdd"))->isEnabled());
    t.trigger("actMarker1");
    EXPECT_EQ(t.w->MouseMode(), chartview::kPlacing);
    t.w->MousePress(t.at(0.25, 0.5), Qt::LeftButton);
    t.w->MouseMoveTo(t.at(0.25, 0.5));
    t.w->MouseRelease(t.at(0.25, 0.5), Qt::LeftButton);
    EXPECT_EQ(t.w->MouseMode(), chartview::kNone);
    const TChartTime slot1 = t.w->Cursors().Slot1;
    // Zero stands for an empty slot. The assertion is fatal because the later checks compare
    // against this time.
    ASSERT_NE(slot1, 0);
    EXPECT_EQ(t.w->CursorGrid()->item(1, 1)->text(), chartview::SlotText(slot1));
    EXPECT_TRUE(t.w->Action(QStringLiteral("actMarker2"))->isEnabled());
    t.trigger("actMarker2");
    // A move and a release are enough to place a slot; unlike slot 1 above, no press comes first.
    t.w->MouseMoveTo(t.at(0.5, 0.5));
    t.w->MouseRelease(t.at(0.5, 0.5), Qt::LeftButton);
    const TChartTime slot2 = t.w->Cursors().Slot2;
    EXPECT_GT(slot2, slot1);

    // Add: the marker dialog gets the two slots.
    W::SetMarkerEditHook([&](TMarkerData& d) {
        // Runs in place of the marker dialog. It refers to this test's locals, so it must be
        // replaced before they go out of scope.
        EXPECT_EQ(d.Begin, slot1);
        EXPECT_EQ(d.End, slot2);
        d.Name = QStringLiteral("КВД");
        // True stands for OK, false for Cancel.
        return true;
    });
    t.trigger("actMarkerAdd");
    ASSERT_EQ(t.w->Markers().Count(), 1);
    EXPECT_EQ(t.w->LastMarkerSave(), 0);
    EXPECT_TRUE(t.w->Markers().Get(0)->Data.Shown());
    EXPECT_EQ(t.w->MarkerGrid()->rowCount(), 1);
    EXPECT_EQ(t.w->MarkerBar()->Flags().size(), 1u);
    // Edit, toggle through the check box, then reload from the file.
    t.w->SelectMarker(0);
    EXPECT_TRUE(t.w->Action(QStringLiteral("actMarkerEdit"))->isEnabled());
    W::SetMarkerEditHook([](TMarkerData& d) {
        d.Name = QStringLiteral("КВД-2");
        return true;
    });
    t.trigger("actMarkerEdit");
    // Column 2 holds the check box for showing the marker. Changing the item must update the
    // marker, drop its flag from the bar and save the file, with no further action.
    t.w->MarkerGrid()->item(0, 2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(t.w->Markers().Get(0)->Data.Shown());
    EXPECT_TRUE(t.w->MarkerBar()->Flags().empty());
    // A separate list loaded from disk, so the checks see what was saved and not what the window
    // holds in memory.
    TStorageMarkerList file;
    file.Load(t.w->MarkerFile());
    ASSERT_EQ(file.Count(), 1);
    EXPECT_EQ(file.Get(0)->Data.Name, QStringLiteral("КВД-2"));
    EXPECT_FALSE(file.Get(0)->Data.Shown());
    // A cancelled edit changes nothing; delete asks and removes.
    W::SetMarkerEditHook([](TMarkerData& d) {
        // The name is changed before the refusal, so the check below proves that the hook's edits
        // are dropped and not merely absent.
        d.Name = QStringLiteral("x");
        return false;
    });
    t.trigger("actMarkerEdit");
    EXPECT_EQ(t.w->Markers().Get(0)->Data.Name, QStringLiteral("КВД-2"));
    // Declared after the window and so destroyed before it, while the hook still refers to it.
    // This is why the window's destructor replaces the hook before closing.
    QString asked;
    W::SetAskHook([&](const QString& q) {
        asked = q;
        return true;
    });
    t.w->SelectMarker(0);
    t.trigger("actMarkerDelete");
    // The question shows the marker's current name on its second line; what comes after it is left
    // open.
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Диапазон с кодом работ\nКВД-2\n")));
    EXPECT_EQ(t.w->Markers().Count(), 0);
    // Loads into the same list that held one marker, so Load has to replace the old content and
    // not add to it.
    file.Load(t.w->MarkerFile());
    EXPECT_EQ(file.Count(), 0);
    EXPECT_FALSE(t.w->Action(QStringLiteral("actMarkerEdit"))->isEnabled());
    // Pressing the slot action again while placing clears the slot.
    t.trigger("actMarker1");
    // Slot 1 was filled earlier in this test, so the zero below shows that it was really emptied.
    t.trigger("actMarker1");
    EXPECT_EQ(t.w->Cursors().Slot1, 0);
    EXPECT_EQ(t.w->MouseMode(), chartview::kNone);
}

TEST_F(ChartWindow, SetupEditsACopy)
{
    TStore store(QStringLiteral("chartwin-setup"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    const TChartViewSettings before = t.w->Settings();
    W::SetSetupHook([](TChartViewSettings& copy) {
        copy.Direction = 1;
        copy.Sections = {{70, true, true, true, 3}, {30, true, true, true, 3}};
        return false;  // Cancel
    });
    t.trigger("actSetup");
    EXPECT_TRUE(t.w->Settings() == before);
    EXPECT_EQ(t.w->Chart().Direction(), 0);
    W::SetSetupHook([](TChartViewSettings& copy) {
        copy.Direction = 1;
        copy.Sections = {{70, true, true, true, 3}, {30, true, true, false, 3}, {0, true, true, true, 3}};
        return true;
    });
    t.trigger("actSetup");
    EXPECT_EQ(t.w->Chart().Direction(), 1);
    EXPECT_EQ(t.w->Chart().Sections.Count(), 3);
    EXPECT_EQ(t.w->Chart().Sections.Item(0)->Size, 70);
    TChartViewSettings saved;
    LoadChartViewSettings(saved, store.root + QStringLiteral("/ChartViewZORV.json"));
    EXPECT_EQ(saved.Direction, 1);
    EXPECT_EQ(saved.Sections.size(), 3u);

    // The dialog itself: section count and sizes on its own copy.
    TfrmEDevice_MFD_ZORV_Dialog_ChartSetup dialog(t.w->Settings(), &t.w->Chart());
    // "Секция" offers the sections there are; a sensor on a removed section moves to the last one.
    EXPECT_EQ(dialog.SensorSectionEdit()->maximum(), 3);
    ASSERT_GT(dialog.SensorList()->count(), 0);
    dialog.SensorList()->setCurrentRow(0);
    dialog.SensorSectionEdit()->setValue(3);
    EXPECT_EQ(dialog.Settings().Sensors[0].SectionID, 3);
    dialog.SetSectionCount(2);
    EXPECT_EQ(dialog.SensorSectionEdit()->maximum(), 2);
    EXPECT_EQ(dialog.SensorSectionEdit()->value(), 2);
    EXPECT_EQ(dialog.Settings().Sensors[0].SectionID, 2);
    for (const TChartViewSensor& e : dialog.Settings().Sensors) EXPECT_LE(e.SectionID, 2);
    dialog.SensorSectionEdit()->setValue(5);
    EXPECT_EQ(dialog.Settings().Sensors[0].SectionID, 2);
    dialog.SetSectionCount(4);
    EXPECT_EQ(dialog.Settings().Sections.size(), 4u);
    dialog.SetSectionSize(0, 90);
    EXPECT_EQ(dialog.Settings().Sections[0].Size, 25);
    EXPECT_EQ(t.w->Settings().Sections.size(), 3u);
}

TEST_F(ChartWindow, ClosingWritesTheThumbnailAndTheMeasurementIsNoLongerNew)
{
    TStore store(QStringLiteral("chartwin-close"));
    EXPECT_EQ(store.fresh(), 1);
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    // Refused close: nothing written.
    W::SetAskHook([](const QString&) { return false; });
    // The hook answers no, so the window must stay visible and write no picture.
    t.w->close();
    EXPECT_TRUE(t.w->isVisible());
    EXPECT_FALSE(QFile::exists(t.w->PictureFile()));
    W::SetAskHook([](const QString&) { return true; });
    t.w->close();
    EXPECT_FALSE(t.w->isVisible());
    // Closing only hides the window, which the test's wrapper still owns, so its picture path can
    // be asked for afterwards.
    QImageReader reader(t.w->PictureFile());
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(133, 100));
    // The same count was 1 before the window opened, so it is this session that makes the
    // measurement no longer new.
    EXPECT_EQ(store.fresh(), 0);
    // The window's placement is kept with its settings.
    TChartViewSettings saved;
    LoadChartViewSettings(saved, store.root + QStringLiteral("/ChartViewZORV.json"));
    EXPECT_FALSE(saved.FormPlace.isEmpty());
}

TEST_F(ChartWindow, NoThumbnailWithoutAChartAndAFailedOneDoesNotBlockClosing)
{
    {
        // A measurement that cannot be opened: the window closes itself, no picture.
        TStore store(QStringLiteral("chartwin-broken"));
        // Overwrites the good sample that the store has just written, and has to come before the
        // window opens it.
        ASSERT_TRUE(testsupport::writeAll(store.file, "not a measurement"));
        TWindow t(store);
        EXPECT_TRUE(t.w->OpenFailed());
        EXPECT_FALSE(t.w->IsReady());
        // The failed window closes by itself, possibly after the failure is reported, so events
        // are run until it is gone.
        EXPECT_TRUE(waitFor([&] { return !t.w->isVisible(); }));
        EXPECT_FALSE(QFile::exists(t.w->PictureFile()));
        // A failed opening must not use up the new state, unlike a normal close.
        EXPECT_EQ(store.fresh(), 1);
    }
    {
        TStore store(QStringLiteral("chartwin-nothumb"));
        TWindow t(store);
        ASSERT_TRUE(t.w->IsReady());
        // The folder occupies the picture's name, so the file cannot be created there, yet the
        // close below must still succeed.
        ASSERT_TRUE(QDir().mkpath(t.w->PictureFile()));  // a folder where the picture would go
        t.w->close();
        EXPECT_FALSE(t.w->isVisible());
    }
}

TEST_F(ChartWindow, MarkerDialogNeedsAName)
{
    TfrmMarker_Edit dialog;
    TMarkerData d;
    // The milliseconds are set on purpose: the time must come back from the dialog's fields
    // without being rounded to seconds.
    d.Begin = At(2025, 4, 11, 14, 30, 15, 250);
    d.End = At(2025, 4, 11, 16);
    // Spaces alone count as no name, so OK stays disabled.
    d.Name = QStringLiteral("  ");
    dialog.Load(d);
    EXPECT_FALSE(dialog.OkEnabled());
    dialog.NameEdit()->setText(QStringLiteral("Спуск"));
    EXPECT_TRUE(dialog.OkEnabled());
    TMarkerData back;
    // Stored into a fresh object, so equal values can only have come through the dialog.
    dialog.Store(back);
    EXPECT_EQ(back.Begin, d.Begin);
    EXPECT_EQ(back.End, d.End);
    EXPECT_EQ(back.Name, QStringLiteral("Спуск"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменение метки"));
}

// The program's quit (its own exit, or the session's end, which Qt delivers the same way) closes an
// open chart without "Закончить работу с графиком?"; once a window has refused the quit, the
// question is back.
TEST_F(ChartWindow, TheProgramsQuitClosesTheChartWithoutAsking)
{
    programend::Watch(*QCoreApplication::instance());
    // A window that will not close, so the quit stops there and the test's process goes on.
    struct TStubborn : QWidget {
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } stubborn;
    stubborn.show();
    TStore store(QStringLiteral("chartwin-quit"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    // Modal, as the measurement list opens it: a quit closes the modal window first.
    t.w->hide();
    t.w->setWindowModality(Qt::ApplicationModal);
    t.w->show();
    QStringList questions;
    W::SetAskHook([&](const QString& q) {
        questions << q;
        return false;
    });
    // What QCoreApplication::quit() sends from a running event loop, and the window system's
    // termination at the session's end.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(quit.isAccepted());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(t.w->isVisible());
    EXPECT_TRUE(QFile::exists(t.w->PictureFile()));  // closed the whole way, thumbnail included
    EXPECT_FALSE(programend::IsEnding());            // the stubborn window kept the program running

    TWindow again(store);
    ASSERT_TRUE(again.w->IsReady());
    W::SetAskHook([&](const QString& q) {
        questions << q;
        return false;
    });
    again.w->close();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Закончить работу с графиком?")});
    EXPECT_TRUE(again.w->isVisible());
    programend::Reset();
}

// An open-ended marker (End 0) keeps no end unless the operator ticks "Конец" and sets one.
TEST_F(ChartWindow, MarkerDialogKeepsAnOpenEndOpen)
{
    const TChartTime begin = At(2025, 4, 11, 14, 30, 15, 250);
    const TChartTime end = At(2025, 4, 11, 16);
    struct Case {
        const char* what;
        TChartTime end;        // the marker's End as loaded
        int tick;              // -1 leave "Конец" alone, 0 untick, 1 tick
        QTime typedEnd;        // typed into the end's time when valid
        TChartTime expectEnd;  // End after OK
    };
    const Case cases[] = {
        {"open end, untouched", 0, -1, QTime(), 0},
        {"open end, the time typed but no tick", 0, -1, QTime(15, 0), 0},
        {"open end, ticked and set", 0, 1, QTime(15, 0), At(2025, 4, 11, 15)},
        {"an end, untouched", end, -1, QTime(), end},
        {"an end, unticked", end, 0, QTime(), 0},
    };
    for (const Case& c : cases) {
        TfrmMarker_Edit dialog;
        TMarkerData d;
        d.Begin = begin;
        d.End = c.end;
        d.Name = QStringLiteral("Спуск");
        dialog.Load(d);
        EXPECT_EQ(dialog.EndCheck()->isChecked(), c.end != 0) << c.what;
        EXPECT_EQ(dialog.EndTimeEdit()->isEnabled(), c.end != 0) << c.what;
        if (c.tick >= 0) dialog.EndCheck()->setChecked(c.tick == 1);
        if (c.typedEnd.isValid()) dialog.EndTimeEdit()->setTime(c.typedEnd);
        TMarkerData back;
        dialog.Store(back);
        EXPECT_EQ(back.Begin, begin) << c.what;
        EXPECT_EQ(back.End, c.expectEnd) << c.what;
    }
}

// The tool bar's groups carry their panels' captions; refresh, all data and print show their texts
// ("Печать" on the button, the menu entry keeps "Печать графика"); the captions follow the language.
TEST_F(ChartWindow, TheToolBarShowsThePanelCaptionsAndTheButtonTexts)
{
    TStore store(QStringLiteral("chartwin-captions"));
    TWindow t(store);
    ASSERT_TRUE(t.w->IsReady());
    auto* tools = t.w->findChild<QToolBar*>();
    ASSERT_NE(tools, nullptr);
    const auto captions = [&] {
        QStringList texts;
        for (QAction* a : tools->actions())
            if (auto* label = qobject_cast<QLabel*>(tools->widgetForAction(a)); label && label->objectName() == QLatin1String("PanelCaption"))
                texts << label->text();
        return texts;
    };
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("Перемещение"), QStringLiteral("Масштаб"), QStringLiteral("Маркеры"),
                                       QStringLiteral("Параметры"), QStringLiteral("Отчеты")}));
    const struct {
        const char* action;
        QString text;
    } buttons[] = {{"actRefresh", QStringLiteral("Обновить")}, {"actWholeMeasurement", QStringLiteral("Все данные")},
                   {"actPrint", QStringLiteral("Печать")}};
    for (const auto& b : buttons) {
        auto* button = qobject_cast<QToolButton*>(tools->widgetForAction(t.w->Action(QLatin1String(b.action))));
        ASSERT_NE(button, nullptr) << b.action;
        EXPECT_EQ(button->text(), b.text) << b.action;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << b.action;
    }
    EXPECT_EQ(t.w->Action(QStringLiteral("actPrint"))->text(), QStringLiteral("Печать графика"));
    // The print group's caption stands right before the print button.
    const QList<QAction*> all = tools->actions();
    const qsizetype at = all.indexOf(t.w->Action(QStringLiteral("actPrint")));
    ASSERT_GT(at, 0);
    auto* before = qobject_cast<QLabel*>(tools->widgetForAction(all[at - 1]));
    EXPECT_TRUE(before && before->text() == QStringLiteral("Отчеты"));

    {
        testsupport::MarkingLocaleInPlace marking(testsupport::scratchDir(QStringLiteral("chartwin-captions-languages")));
        TWindow other(store);
        ASSERT_TRUE(other.w->IsReady());
        testsupport::MarkingLocaleInPlace::Select(9);
        auto* bar = other.w->findChild<QToolBar*>();
        QStringList shown;
        for (QLabel* label : bar->findChildren<QLabel*>(QStringLiteral("PanelCaption"))) shown << label->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("EN:Масштаб"))) << shown.join(',').toStdString();
        auto* print = qobject_cast<QToolButton*>(bar->widgetForAction(other.w->Action(QStringLiteral("actPrint"))));
        EXPECT_TRUE(print && print->text() == QStringLiteral("EN:Печать"));
        testsupport::MarkingLocaleInPlace::Select(25);
    }
}

// A locale whose second language (English) marks every translated text, so a test sees which
// texts went through the translation after the switch.
class TMarkingLocale : public TSystemLocale {
public:
    using TSystemLocale::TSystemLocale;
    QString Translate(const QString& text) const override
    {
        // The language is looked up on each call, so the same object starts marking texts as soon
        // as the language is switched, and stops when it is switched back.
        return CurrentLanguage().primary == 9 ? QStringLiteral("EN:") + text : text;
    }
};

TEST_F(ChartWindow, SwitchingTheLanguageReTranslatesTheOpenWindowAndSetup)
{
    const QString folder = testsupport::scratchDir(QStringLiteral("chartwin-languages"));
    QFile lng(folder + QStringLiteral("/Vorlane.en.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    lng.write("[INFO_ON_LOCALE]\r\nLOCALE_LANG=9\r\nLOCALE_SUBLANG=1\r\n[STRINGTABLE]\r\n1002=Exit\r\n");
    lng.close();
    TSystemLocaleOptions options;
    options.languageFolders = QStringList{folder};
    options.userPrimary = 25;
    services::InstallSystemLocale(std::make_shared<TMarkingLocale>(options));
    ASSERT_EQ(GetSystemLocale()->Count(), 2);

    TStore store(QStringLiteral("chartwin-language"));
    {
        TWindow t(store);
        ASSERT_TRUE(t.w->IsReady());
        TfrmEDevice_MFD_ZORV_Dialog_ChartSetup setup(t.w->Settings(), &t.w->Chart());
        QTreeWidget* tree = t.w->SensorTree();
        const auto details = [&] { return tree->topLevelItem(0)->child(0)->child(0)->text(0); };
        const QString root = tree->topLevelItem(0)->text(0);
        ASSERT_TRUE(details().startsWith(QStringLiteral("Датчик : ")));

        GetSystemLocale()->SelectLanguage(9);
        struct Case {
            const char* what;
            QString shown;
            QString expected;
        };
        const auto menuTitles = [&] {
            QStringList titles;
            for (QMenu* m : t.w->findChildren<QMenu*>()) titles << m->title();
            return titles;
        };
        const Case cases[] = {
            {"title", t.w->windowTitle(), QStringLiteral("EN:Просмотр графика")},
            {"action", t.w->Action(QStringLiteral("actWholeMeasurement"))->text(), QStringLiteral("EN:Все данные")},
            {"menu", menuTitles().contains(QStringLiteral("EN:Перемещение")) ? QStringLiteral("yes") : QString(), QStringLiteral("yes")},
            {"cursor grid", t.w->CursorGrid()->item(1, 0)->text(), QStringLiteral("EN:Маркер 1")},
            {"marker header", t.w->MarkerGrid()->horizontalHeaderItem(0)->text(), QStringLiteral("EN:Наименование")},
            {"tree root", tree->topLevelItem(0)->text(0), QString(root).replace(QStringLiteral(" № "), QStringLiteral("EN: № "))},
            {"tree details", details().left(12), QStringLiteral("EN:Датчик : ")},
            {"setup title", setup.windowTitle(), QStringLiteral("EN:Настройка графика")},
            {"setup category", setup.Categories()->item(1)->text(), QStringLiteral("EN:Датчики")},
        };
        for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
        // The sensors stay where they were: only texts change.
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);

        GetSystemLocale()->SelectLanguage(25);
        EXPECT_EQ(t.w->windowTitle(), QStringLiteral("Просмотр графика"));
        EXPECT_EQ(tree->topLevelItem(0)->text(0), root);
        EXPECT_EQ(setup.Categories()->item(1)->text(), QStringLiteral("Датчики"));
    }
    services::InstallSystemLocale(std::make_shared<TSystemLocale>());
}
