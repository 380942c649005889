// The update window off-screen against vorlane-update-server: the list in the grid, the enabled
// actions during and after a run, the boxes of a failed and a successful run.
#include "unitApplicationUpdate.h"
#include "unitTest_UpdateServer.h"

#include "unitTestSupport.h"
#include "unitCore_Process.h"
#include "unitUI_Boxes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace updatetest;

namespace {

// The tests lean on these values: the order gives the grid rows, 1234567 is both the size text
// 1`234`567 and the maximum of the fetch panel, and 22 with 999 regenerate the expected bytes of
// the second package. That package is served from a sibling folder, yet must be saved as plain
// lang.bin.
const std::vector<TFolderPackage> kPackages = {
    {21, "setup.bin", "setup.bin", QString::fromUtf8("Программа 1.1"), "1.1.0.0", 1234567},
    {22, "lang.bin", "../lang/lang.bin", QString::fromUtf8("Языковой файл"), "1.0.2.15", 999},
};

struct Box {
    uibox::Kind kind;
    QString text;
};

// Googletest builds a new fixture for each test, so the server, window and recorded boxes start
// out empty. SetUp only hooks the boxes; a test that needs the window calls start() itself,
// because the server mode and an installed panel have to be chosen before that.
class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook captures this fixture, so TearDown has to clear it before the object is
        // destroyed.
        uibox::SetHook([this](uibox::Kind kind, const QString& text) { boxes.push_back({kind, text}); });
    }
    void TearDown() override { uibox::SetHook({}); }

    void start(const QString& modes = {})
    {
        // The folder is named after the running test, which keeps the served and saved files of
        // different tests apart.
        root = testsupport::scratchDir(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        MakePackageFolder(root + "/served", kPackages);
        ASSERT_TRUE(server.Start(root + "/served", modes));
        window = std::make_unique<TfrmApplicationUpdate>();
        // Only the connection and target fields are replaced; the other options keep the window's
        // own values. The port is known only once the server has started, and the options must be
        // in place before the first action is triggered.
        TUpdateRunOptions o = window->RunOptions();
        o.host = "127.0.0.1";
        o.port = server.Port();
        o.updateDirectory = root + "/Update";
        o.connectPauseMs = 0;
        window->SetRunOptions(o);
        window->show();
    }

    // Processes events until the window's run has ended (bounded).
    bool waitIdle(int ms = 10000)
    {
        // The run advances through the event loop, so a plain sleep would not let it finish. False
        // means it was still running after ms milliseconds.
        QElapsedTimer clock;
        clock.start();
        while (window->IsRunning() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !window->IsRunning();
    }

    QString root;
    TServerProcess server;
    // Null until start(). Declared after the server, it is destroyed first, while the server still
    // exists.
    std::unique_ptr<TfrmApplicationUpdate> window;
    std::vector<Box> boxes;
};

}  // namespace

TEST_F(UpdateWindow, CaptionToolBarAndColumns)
{
    start();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Обновление"));
    EXPECT_EQ(window->ActRefresh()->text(), QString::fromUtf8("Обновить список"));
    EXPECT_EQ(window->ActFetch()->text(), QString::fromUtf8("Получить обновление"));
    EXPECT_EQ(window->ActClose()->text(), QString::fromUtf8("Завершить"));
    EXPECT_FALSE(window->ActRefresh()->icon().isNull());
    EXPECT_FALSE(window->ActFetch()->icon().isNull());
    QTreeWidget* grid = window->Grid();
    EXPECT_EQ(grid->headerItem()->text(0), QString::fromUtf8("Наименование"));
    EXPECT_EQ(grid->headerItem()->text(1), QString::fromUtf8("Версия"));
    EXPECT_EQ(grid->headerItem()->text(2), QString::fromUtf8("Размер"));
    const QFontMetrics metrics(grid->font());
    // The expected widths are measured with the grid's own font, so they hold whatever font the
    // platform supplies.
    EXPECT_EQ(grid->header()->sectionSize(2), metrics.horizontalAdvance("999`999`999") + 16);
    EXPECT_EQ(grid->header()->sectionSize(1), metrics.horizontalAdvance("999.999.999.999") + 16);
    EXPECT_TRUE(window->ActRefresh()->isEnabled());
    EXPECT_FALSE(window->ActFetch()->isEnabled());  // nothing listed yet
}

TEST_F(UpdateWindow, SizeTextGroupsDigitsWithAGraveAccent)
{
    // Digits are grouped in threes from the right: 999 needs no mark, 1000 is the first to get
    // one, and 4294967295, the largest unsigned 32-bit value, gets three.
    EXPECT_EQ(TfrmApplicationUpdate::SizeText(0), "0");
    EXPECT_EQ(TfrmApplicationUpdate::SizeText(999), "999");
    EXPECT_EQ(TfrmApplicationUpdate::SizeText(1000), "1`000");
    EXPECT_EQ(TfrmApplicationUpdate::SizeText(1234567), "1`234`567");
    EXPECT_EQ(TfrmApplicationUpdate::SizeText(4294967295u), "4`294`967`295");
}

TEST_F(UpdateWindow, ListRunFillsTheGridWhileTheActionsWait)
{
    start();
    window->ActRefresh()->trigger();
    // During the run every action is disabled and the window keeps processing events.
    EXPECT_TRUE(window->IsRunning());
    // These checks must precede waitIdle(), which lets the run finish and the actions come back.
    EXPECT_FALSE(window->ActRefresh()->isEnabled());
    EXPECT_FALSE(window->ActFetch()->isEnabled());
    EXPECT_FALSE(window->ActClose()->isEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(boxes.empty());
    QTreeWidget* grid = window->Grid();
    ASSERT_EQ(grid->topLevelItemCount(), 2);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QString::fromUtf8("Программа 1.1"));
    EXPECT_EQ(grid->topLevelItem(0)->text(1), "1.1.0.0");
    EXPECT_EQ(grid->topLevelItem(0)->text(2), "1`234`567");
    // A mask test, so a vertical alignment flag may be set as well.
    EXPECT_TRUE(grid->topLevelItem(0)->textAlignment(2) & Qt::AlignRight);
    EXPECT_TRUE(window->ActFetch()->isEnabled());
    EXPECT_TRUE(window->ActRefresh()->isEnabled());
    EXPECT_TRUE(window->StatusText().startsWith("Get update size : ")) << window->StatusText().toStdString();
}

TEST_F(UpdateWindow, FetchOfTheFocusedRowShowsTheSuccessBox)
{
    start();
    window->ActRefresh()->trigger();
    ASSERT_TRUE(waitIdle());
    // Row 1 is made current so that the fetch has to follow the focus and not simply take the
    // first row.
    window->Grid()->setCurrentItem(window->Grid()->topLevelItem(1));
    window->ActFetch()->trigger();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, uibox::Kind::Information);
    const QString saved = QDir(root + "/Update").filePath("lang.bin");
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Обновление\n\"Языковой файл\"\nуспешно получено и сохранено как \n") + saved);
    EXPECT_EQ(testsupport::readAll(saved), PackageBytes(22, 999));
}

TEST_F(UpdateWindow, ACountRefusedShowsTheErrorBoxAndKeepsTheWindowUsable)
{
    start("count-ND");
    window->ActRefresh()->trigger();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, uibox::Kind::Error);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Запрос количества обновлений неуспешно\nНет доступных данных"));
    EXPECT_EQ(window->StatusText(), "Error");
    // Refresh comes back so the operator can try again, while fetch stays off because no list
    // arrived.
    EXPECT_TRUE(window->ActRefresh()->isEnabled());
    EXPECT_FALSE(window->ActFetch()->isEnabled());
}

TEST_F(UpdateWindow, ClosingDuringAStalledFetchEndsTheRunWithoutABox)
{
    start("stall");
    window->ActRefresh()->trigger();
    ASSERT_TRUE(waitIdle());
    window->ActFetch()->trigger();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // waitIdle() cannot serve here, as the stalled run does not end by itself. Events are pumped
    // for 300 ms, then the run must still be active or the close below would prove nothing.
    ASSERT_TRUE(window->IsRunning());
    window->close();
    // No events are processed in between, so close() itself must have ended the run before
    // returning.
    EXPECT_FALSE(window->IsRunning());
    EXPECT_TRUE(boxes.empty());
    // Hidden files are listed too, so a partial download under a dot name would also be caught.
    EXPECT_TRUE(QDir(root + "/Update").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateWindow, TheAbortButtonOfAStalledFetchEndsTheRunAndKeepsNothing)
{
    // The program's panel, as the operator meets it: a click reaches it only while it shows the button.
    auto panel = std::make_shared<TNullProcess>();
    // The process object is global to the program, so the current one is kept and put back at the
    // end of the test.
    const std::shared_ptr<IProcess> before = GetProcess();
    services::InstallProcess(panel);
    start("stall");
    window->ActRefresh()->trigger();
    ASSERT_TRUE(waitIdle());
    window->ActFetch()->trigger();
    QElapsedTimer clock;
    clock.start();
    // Half the package arrives, then nothing: the bar shows the bytes, the button is there.
    const auto halfCame = [&] {
        // True only once the bar counts this package's bytes: its maximum is the package size and
        // some have arrived.
        return panel->IsShown() && panel->GetParams().maximum == 1234567 && panel->GetParams().position > 0;
    };
    while (clock.elapsed() < 10000 && !halfCame())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(window->IsRunning());
    EXPECT_TRUE(panel->IsShown());
    EXPECT_TRUE(panel->GetParams().abortButton);
    EXPECT_EQ(panel->GetParams().maximum, 1234567);
    panel->ClickAbort();
    EXPECT_TRUE(waitIdle(5000));
    EXPECT_FALSE(panel->IsShown());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, uibox::Kind::Error);
    // Unlike closing the window, an abort is reported in a box; only its last line, the reason, is
    // compared.
    EXPECT_TRUE(boxes[0].text.endsWith(QString::fromUtf8("\nОперация прервана"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(QDir(root + "/Update").entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(window->ActFetch()->isEnabled());
    // The window is destroyed before the earlier process object returns, so it never outlives the
    // panel's installation.
    window.reset();
    services::InstallProcess(before);
}
