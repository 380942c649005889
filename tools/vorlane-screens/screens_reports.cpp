// Screens of the report preview: a report of the bench's longest measurement (one chart page per
// day), its title page and its first chart page.
#include "unitScreens.h"

#include "unitExChart_Set.h"
#include "unitExChart_StoredMeasure.h"
#include "unitExChart_ViewSensors.h"
#include "unitOrganization.h"
#include "unitReportPreview.h"
#include "unitReports_Measurement.h"
#include "unitReports_Print.h"
#include "unitSystemConfig.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// The preview of the store's largest measurement, or null with ctx.failure set.
TfrmReportPreview* BenchReport(TScreenContext& ctx)
{
    QString file;
    // Starts below zero so that even an empty file is taken when there is no other. The comparison
    // is strict: of sizes 0, 500 and 500 the first 500 stays chosen.
    qint64 size = -1;
    for (QDirIterator it(ctx.dataFolder, {QStringLiteral("*.vl.data")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo fi(it.next());
        if (fi.size() > size) {
            size = fi.size();
            file = fi.filePath();
        }
    }
    if (file.isEmpty()) {
        ctx.failure = QStringLiteral("no measurement in %1").arg(ctx.dataFolder);
        return nullptr;
    }
    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartSet_MFD_ZORV set(file);
    set.TimeFilterSeconds = 0;
    // An opener installed in the program has precedence; without one the stored file is opened
    // directly.
    set.Opener = ChartMeasurementOpener() ? ChartMeasurementOpener() : TChartMeasurementOpener(OpenStoredMeasurement);
    // Refers to the local view, which therefore has to live through Open and Fill.
    set.OnSensor = [&view](std::uint32_t master, bool raw, int input) { return view.Request(master, raw, input); };
    // Fill runs only after Open returned 0; a code other than 0 from either one ends up in the
    // same failure text.
    int code = set.Open();
    if (code == 0) code = set.Fill();
    if (code != 0) {
        ctx.failure = QStringLiteral("%1 cannot be charted (code %2)").arg(file).arg(code);
        return nullptr;
    }
    // Sensors that received no points are switched off before the range and the view are worked
    // out.
    for (int i = 0; i < chart.Sensors.Count(); ++i)
        if (chart.Sensors.Item(i)->PointCount() == 0) chart.Sensors.Item(i)->SetVisible(false);
    chart.RecalcDataRange();
    chart.ResetView();
    // The window covers the first day of data: 24 * 3600 * 1000 = 86400000 ms, which goes with one
    // chart page per day.
    chart.Window.Set(chart.DataRange.Begin(), chart.DataRange.Begin() + 86400000LL);

    TMeasurementReportOptions o;
    // Without an organization the report simply keeps the default fields; the logo is optional
    // too.
    if (auto org = GetOrganization()) {
        o.Organization.Name = org->Name();
        o.Organization.Address = org->Address();
        if (org->HasLogo()) o.Organization.Logo = org->Logo();
    }
    o.Measurement.DeviceName = set.Measurement()->DeviceName();
    o.Measurement.DeviceNumber = set.Measurement()->DeviceNumber();
    o.Measurement.OnTime = set.Measurement()->OnTime();
    ReadReportMeasurementInfo(file, &o.Measurement);
    o.ImagesFolder = GetSystemConfig()->ResolveValue(QStringLiteral("Configuration.Directories.Images"));
    // The report's error text goes into the screen's failure instead of a box. When no text came
    // this way, report.Error is used below.
    o.OnErrorBox = [&ctx](const QString& text) { ctx.failure = text; };
    TMeasurementReport report = PrintMeasurementReport(chart, o);
    if (report.Code != 0) {
        if (ctx.failure.isEmpty()) ctx.failure = report.Error;
        return nullptr;
    }
    // The document moves into the preview, so report.Document must not be used after this line.
    auto* w = new TfrmReportPreview(std::move(report.Document));
    w->OpenAfterExport = false;
    w->move(0, 0);
    w->resize(1100, 800);
    w->show();
    ctx.Settle(200);
    return w;
}

}  // namespace

VORLANE_SCREEN(screenReportTitle, "reports_preview_title", "The report preview on a bench measurement: the title page")
{
    return BenchReport(ctx);
}

VORLANE_SCREEN(screenReportChart, "reports_preview_chart", "The report preview: the first chart page, with the value scales")
{
    TfrmReportPreview* w = BenchReport(ctx);
    if (!w) return nullptr;
    // Works through the window's own actions, as a user would: one page on from the title page,
    // then the zoom. The wait after them lets the preview redraw.
    w->Action(QStringLiteral("actNextPage"))->trigger();
    w->Action(QStringLiteral("actZoom_PageWidth"))->trigger();
    ctx.Settle(200);
    return w;
}
