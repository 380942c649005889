// The chart window's print hook: the report of the chart the window shows, over a stored
// measurement, with the window's own view given back.
#include "chartsTestMeasure.h"

#include "unitApplicationDB.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitProcess.h"
#include "unitRES_Question.h"
#include "unitReportChartView.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"
#include "unitUI_Boxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

using namespace chartstest;
using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace {

// A six-hour measurement in a private store, opened in the chart window with the report hook.
struct TSampleChartWindow {
    std::unique_ptr<W> w;

    explicit TSampleChartWindow(const char* name)
    {
        RegisterStrings_Sensors();
        RegisterEmbeddedSensorModels();
        const QString root = testsupport::scratchDir(QString::fromLatin1(name));
        const QString data = root + QStringLiteral("/Data");
        QDir(root).mkpath(QStringLiteral("Data"));
        auto db = std::make_shared<TApplicationDB>(
            [](const TEGUID&) -> std::optional<TName> { return TName{QStringLiteral("МТ-25"), {}, {}, {}}; },
            [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
        services::SetApplicationDB(db);
        TdbIdentity id;
        id.model = TEGUID(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
        id.serial = 1207;
        TSampleMeasure m;
        m.onTime = 797688000;  // 11/04/2025 12:00
        m.seconds = 6 * 3600;
        const QString file = db->MeasureFileName(&id, m.onTime).path;
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_EQ(WriteSampleMeasure(file, m), 0);

        W::SetAskHook([](const QString&) { return true; });
        W::SetThumbnailDelay(0);
        chartreport::InstallChartViewReport();
        w = std::make_unique<W>(file, nullptr, root + QStringLiteral("/ChartViewZORV.json"));
        w->resize(1200, 800);
        w->show();
        QElapsedTimer t;
        t.start();
        while (!w->IsReady() && !w->OpenFailed() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~TSampleChartWindow()
    {
        if (w) w->close();
        w.reset();
        W::SetPrintHook({});
        W::SetAskHook({});
        services::ReleaseApplicationDB();
    }
};

TEST(ChartViewReport, PrintsTheWindowsChartInPagesOfItsWindowAndGivesTheWindowBack)
{
    TSampleChartWindow s("chart-report");
    W* w = s.w.get();
    ASSERT_TRUE(w->IsReady());
    EXPECT_TRUE(w->Action(QStringLiteral("actPrint"))->isEnabled());

    const TChartTime begin = w->Chart().DataRange.Begin();
    w->Chart().Window.Set(begin, begin + 2 * 3600000LL);
    TMeasurementReport r = chartreport::MakeChartViewReport(*w);
    ASSERT_EQ(r.Code, 0) << r.Error.toStdString();
    EXPECT_EQ(r.Pictures, 3);
    EXPECT_EQ(r.Document->PageCount(), 4);
    EXPECT_EQ(r.Document->Data().Value(QStringLiteral("dataTitle"), 0, QStringLiteral("ReportTitle")),
              QString::fromUtf8("МТ-25 № 1207, 11.04.2025 12:00"));
    EXPECT_EQ(w->Chart().Window.Begin(), begin);
    EXPECT_EQ(w->Chart().Window.End(), begin + 2 * 3600000LL);
}

// A chart picture that cannot be written (a full disk) is told to the operator, in Russian, and no
// preview opens.
TEST(ChartViewReport, AReportThatCannotBeMadeIsToldNotSwallowed)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    TSampleChartWindow s("chart-report-full");
    W* w = s.w.get();
    ASSERT_TRUE(w->IsReady());
    std::vector<QString> boxes;
    uibox::SetHook([&](uibox::Kind kind, const QString& text) {
        EXPECT_EQ(kind, uibox::Kind::Error);
        boxes.push_back(text);
    });
    {
        testsupport::FileSizeLimit full(512);  // no chart picture fits
        w->Action(QStringLiteral("actPrint"))->trigger();
        QCoreApplication::processEvents();
    }
    uibox::SetHook({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QString::fromUtf8("Ошибка в работе\nНе удалось записать изображение графика для отчета\nКод: ") +
                            QString::number(reportcode::kPictureNotWritten));
    EXPECT_EQ(chartreport::ReportFailureText(reportcode::kCancelled),
              QString::fromUtf8("Ошибка в работе\nОтчет содержит слишком много страниц графика\nКод: -4"));
}

// "Прервать" on the program's progress panel while a report of many pages is made: the panel
// takes the click (the chart window under it takes none meanwhile), "Прервать построение отчета?"
// is asked, and a yes leaves no report, no pictures and no word; the window keeps its view.
TEST(ChartViewReport, TheAbortButtonStopsAManyPageReportAndLeavesNothing)
{
    TSampleChartWindow s("chart-report-abort");
    W* w = s.w.get();
    ASSERT_TRUE(w->IsReady());
    auto panel = std::make_shared<TProcess>();
    services::InstallProcess(panel);
    const QStringList before = QDir::temp().entryList({QStringLiteral("repp-*")}, QDir::Dirs);
    const TChartTime begin = w->Chart().DataRange.Begin();
    w->Chart().Window.Set(begin, begin + 600000);  // 36 chart pages

    struct InputSeen : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            return false;
        }
    } seen;
    w->installEventFilter(&seen);
    QStringList asked;
    question::SetHook([&](QMessageBox& box) {
        asked << box.text();
        box.button(QMessageBox::Yes)->click();
    });
    int clickedAt = -1;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (clickedAt >= 0 || !panel->isVisible() || panel->GetParams().position < 2) return;
        clickedAt = panel->GetParams().position;
        // A click into the chart window first: it does not arrive while the report is made.
        auto press = [](QWidget* to, QPoint at, QEvent::Type type) {
            QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(to, &e);
        };
        press(w, QPoint(100, 100), QEvent::MouseButtonPress);
        press(w, QPoint(100, 100), QEvent::MouseButtonRelease);
        const QPoint abort = panel->Layout().abort.center();
        press(panel.get(), abort, QEvent::MouseButtonPress);
        press(panel.get(), abort, QEvent::MouseButtonRelease);
    });
    operatorHand.start(1);
    std::vector<QString> boxes;
    uibox::SetHook([&](uibox::Kind, const QString& text) { boxes.push_back(text); });
    chartreport::PrintChartView(*w);  // the hook of "Печать графика"
    operatorHand.stop();
    uibox::SetHook({});
    question::SetHook({});
    w->removeEventFilter(&seen);

    EXPECT_GE(clickedAt, 2);
    EXPECT_EQ(asked, QStringList{QString::fromUtf8("Прервать построение отчета?")});
    EXPECT_EQ(seen.presses, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_LT(panel->GetParams().position, 36);
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("repp-*")}, QDir::Dirs), before);
    EXPECT_EQ(w->Chart().Window.Begin(), begin);
    EXPECT_EQ(w->Chart().Window.End(), begin + 600000);
    // After the report the window takes its input again.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(w->mapToGlobal(QPoint(100, 100))), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    w->installEventFilter(&seen);
    QApplication::sendEvent(w, &e);
    w->removeEventFilter(&seen);
    EXPECT_EQ(seen.presses, 1);
    services::ReleaseProcess();
}

}  // namespace
