// The chart window's print hook: the report of the chart the window shows, over a stored
// measurement, with the window's own view given back.
#include "chartsTestMeasure.h"

#include "unitApplicationDB.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitReportChartView.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace chartstest;
using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace {

TEST(ChartViewReport, PrintsTheWindowsChartInPagesOfItsWindowAndGivesTheWindowBack)
{
    RegisterStrings_Sensors();
    RegisterEmbeddedSensorModels();
    const QString root = testsupport::scratchDir(QStringLiteral("chart-report"));
    const QString data = root + QStringLiteral("/Data");
    QDir(root).mkpath(QStringLiteral("Data"));
    // Every model gets the same name here, and the report title below has to show it. The second
    // function answers just the data directory, with an empty string for other settings.
    auto db = std::make_shared<TApplicationDB>(
        [](const TEGUID&) -> std::optional<TName> { return TName{QStringLiteral("МТ-25"), {}, {}, {}}; },
        [data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? data : QString(); });
    services::SetApplicationDB(db);
    TdbIdentity id;
    id.model = TEGUID(0x12345678, 0xABCD, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8});
    id.serial = 1207;
    TSampleMeasure m;
    // Counted in seconds from 2000-01-01: 797688000 / 86400 = 9232.5 days, which is 11 April 2025
    // at noon.
    m.onTime = 797688000;  // 11/04/2025 12:00
    m.seconds = 6 * 3600;
    // The database derives the path from the device and the start time. Its folder may not exist
    // yet, so it is made before the sample is written.
    const QString file = db->MeasureFileName(&id, m.onTime).path;
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_EQ(WriteSampleMeasure(file, m), 0);

    // Answers yes to whatever the window asks, so no question waits for an operator.
    W::SetAskHook([](const QString&) { return true; });
    W::SetThumbnailDelay(0);
    chartreport::InstallChartViewReport();
    {
        auto w = std::make_unique<W>(file, nullptr, root + QStringLiteral("/ChartViewZORV.json"));
        w->resize(1200, 800);
        w->show();
        QElapsedTimer t;
        // Opening finishes through the event loop, so the test pumps events until the window is
        // ready, has failed to open, or 20 seconds are over.
        t.start();
        while (!w->IsReady() && !w->OpenFailed() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(w->IsReady());
        EXPECT_TRUE(w->Action(QStringLiteral("actPrint"))->isEnabled());

        const TChartTime begin = w->Chart().DataRange.Begin();
        // The window is in milliseconds: 2 * 3600000 is two hours. The six-hour sample then takes
        // 6 / 2 = 3 pictures, and the document has one page more, 4.
        w->Chart().Window.Set(begin, begin + 2 * 3600000LL);
        TMeasurementReport r = chartreport::MakeChartViewReport(*w);
        // Stops here on an error code, because the lines below read the document.
        ASSERT_EQ(r.Code, 0) << r.Error.toStdString();
        EXPECT_EQ(r.Pictures, 3);
        EXPECT_EQ(r.Document->PageCount(), 4);
        EXPECT_EQ(r.Document->Data().Value(QStringLiteral("dataTitle"), 0, QStringLiteral("ReportTitle")),
                  QString::fromUtf8("МТ-25 № 1207, 11.04.2025 12:00"));
        // Printing covers the whole measurement, yet the operator's two-hour window must be back
        // in place afterwards.
        EXPECT_EQ(w->Chart().Window.Begin(), begin);
        EXPECT_EQ(w->Chart().Window.End(), begin + 2 * 3600000LL);
        w->close();
    }
    // The hooks and the database are shared by the process. They are released after the block
    // above has destroyed the window that used them.
    W::SetPrintHook({});
    W::SetAskHook({});
    services::ReleaseApplicationDB();
}

}  // namespace
