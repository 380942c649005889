// `vorlane-cli report FILE --pdf=OUT [--window=BEGIN,END] [--page-hours=H] [--vertical] [--whole]
// [--max-pages=N] [--templates=DIR]`: the measurement report (title page and chart pages) the
// chart window prints, made without a window and written as a PDF. It covers the whole
// measurement in pages as long as the chart window's first view (its first day), or as long as
// --window or --page-hours say; --whole makes one page of it all.
#include "unitCli_ChartTime.h"
#include "unitCli_Command.h"
#include "unitCli_Console.h"
#include "unitCli_Output.h"
#include "unitCli_Progress.h"

#include "unitCore_DeviceTime.h"
#include "unitExChart_Set.h"
#include "unitExChart_StoredMeasure.h"
#include "unitExChart_ViewSensors.h"
#include "unitOrganization.h"
#include "unitReports_Measurement.h"
#include "unitReports_Print.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"
#include "unitSystemConfig.h"

#include <QDateTime>
#include <QGuiApplication>

#include <optional>

namespace {


// The organization card: the configuration's Options.Organization read through IOrganization.
TReportOrganization organization()
{
    TReportOrganization out;
    auto org = GetOrganization();  // binds itself to the configuration section before it is read
    if (TSystemConfig* config = GetSystemConfig()) config->Load();
    // With no organization the blank card goes back, so the report is still made.
    if (!org) return out;
    out.Name = org->Name();
    out.Address = org->Address();
    if (org->HasLogo()) out.Logo = org->Logo();
    return out;
}

}  // namespace

// The options are checked before the measurement is opened, so a mistyped one costs no loading.
// The chart is then filled and its window set to the span of one page. That window, not a field of
// the options, carries the page length to PrintMeasurementReport.
VORLANE_CLI_DRAWING_COMMAND(cmdReport, "report",
                            "FILE --pdf=OUT [--window=BEGIN,END] [--page-hours=H] [--vertical] [--whole] "
                            "[--max-pages=N] [--templates=DIR]",
                            "Make the report of a stored measurement (title page and chart pages) as a PDF")
{
    int rc = 0;
    const QString usage = QStringLiteral("report FILE --pdf=OUT [--window=BEGIN,END] [--page-hours=H] [--vertical] "
                                         "[--whole] [--max-pages=N] [--templates=DIR]");
    if (!ctx.needArgs(1, usage, &rc)) return rc;
    const QString out = ctx.option(QStringLiteral("pdf"));
    if (out.isEmpty()) return ctx.fail(QStringLiteral("report: --pdf=OUT is required (usage: %1)").arg(usage), 2);
    // The measurement goes in as a file already taken, so the PDF is checked against its own
    // input.
    if (!cliout::CheckOutput(ctx, out, {ctx.args.at(0)}, &rc)) return rc;
    // Qt needs a QGuiApplication to draw text. qobject_cast gives null for a plain
    // QCoreApplication and also for no instance at all, so both cases end here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ctx.fail(QStringLiteral("report: drawing needs the GUI application (run through vorlane-cli)"));

    // Both stay empty without --window. After the check below, a set begin means that a valid
    // window was given.
    std::optional<TChartTime> begin, end;
    const QString window = ctx.option(QStringLiteral("window"));
    if (!window.isEmpty()) {
        // Any number of parts but two leaves both times empty and meets the same error as an
        // unreadable time. The tests for empty come first in the condition, so the times are
        // compared only when both exist. Equal times are refused too, as a page needs some length.
        const QStringList be = window.split(QLatin1Char(','));
        if (be.size() == 2) {
            begin = clitime::Parse(be[0]);
            end = clitime::Parse(be[1]);
        }
        if (!begin || !end || *end <= *begin)
            return ctx.fail(QStringLiteral("report: --window must be BEGIN,END with BEGIN before END "
                                           "(yyyy-MM-ddTHH:mm[:ss] or dd/MM/yyyy HH:mm[:ss]), not '%1'")
                                .arg(window));
    }
    // 0 means that no page length was asked for, which is why an explicit 0 is refused below. The
    // upper limit is 24 * 3660 = 87840 hours.
    double pageHours = 0;
    if (ctx.hasOption(QStringLiteral("page-hours"))) {
        bool ok = false;
        pageHours = ctx.option(QStringLiteral("page-hours")).toDouble(&ok);
        if (!ok || pageHours <= 0 || pageHours > 24 * 3660)
            return ctx.fail(QStringLiteral("report: --page-hours must be a positive number of hours"));
        // Both options would set the same chart window, so one of them would be lost without a
        // word.
        if (begin) return ctx.fail(QStringLiteral("report: give either --window or --page-hours"));
    }
    int maxPages = 100;
    if (ctx.hasOption(QStringLiteral("max-pages"))) {
        bool ok = false;
        // toInt also fails on fractions and on numbers too large for an int, so 2.5 is refused
        // just as 0 is.
        maxPages = ctx.option(QStringLiteral("max-pages")).toInt(&ok);
        if (!ok || maxPages < 1) return ctx.fail(QStringLiteral("report: --max-pages must be a whole number from 1"));
    }

    RegisterStrings_Sensors();
    RegisterEmbeddedSensorModels();

    // The order of declaration matters on the way out: set holds a callback that refers to view,
    // and view is created on chart, so set comes last and is destroyed first.
    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartSet_MFD_ZORV set(ctx.args.at(0));
    // The report covers the whole measurement: the chart window's time filter (its first day) only
    // sets how long a page is, below.
    set.TimeFilterSeconds = 0;
    // An opener installed in the program goes first; OpenStoredMeasurement serves when there is
    // none.
    set.Opener = ChartMeasurementOpener() ? ChartMeasurementOpener() : TChartMeasurementOpener(OpenStoredMeasurement);
    set.OnSensor = [&view](std::uint32_t master, bool raw, int input) { return view.Request(master, raw, input); };
    // Opener and OnSensor must be in place before this. Fill runs only after a successful Open, so
    // code keeps the first failure.
    int code = set.Open();
    if (code == 0) code = set.Fill();
    if (code != 0) {
        if (ctx.json) ctx.printJson(QJsonObject{{"file", set.FileName}, {"result", code}});
        // InputProblem gives words for trouble with the file itself. When it has none, the content
        // is named as the cause.
        const QString problem = cliout::InputProblem(set.FileName);
        return ctx.fail(QStringLiteral("report: %1: %2 (code %3)")
                            .arg(set.FileName, problem.isEmpty() ? QStringLiteral("the measurement is damaged or holds no data") : problem)
                            .arg(code));
    }
    // As the chart window does: the chart sensors hold the points, the set's own copy goes.
    set.ReleaseSeriesData();
    // Sensors that got no points are hidden and not removed, so the indexes of this loop stay
    // valid.
    for (int i = 0; i < chart.Sensors.Count(); ++i)
        if (chart.Sensors.Item(i)->PointCount() == 0) chart.Sensors.Item(i)->SetVisible(false);
    // The range is taken from the filled sensors before the view is reset. The window left by
    // ResetView is the starting point for the choices below, and --whole alone keeps it as it is.
    chart.RecalcDataRange();
    chart.ResetView();
    // An unset or reversed range counts as no data: the default page length is then not applied
    // and the span is left out of the output.
    const bool haveData = chart.DataRange.BeginSet() && chart.DataRange.EndSet() && chart.DataRange.Begin() <= chart.DataRange.End();
    if (!begin && pageHours <= 0 && !ctx.hasOption(QStringLiteral("whole")) && haveData) {
        // A page as long as the chart window shows on opening: what its time filter loads.
        const TChartTime filterEnd = chart.DataRange.Begin() + TChartTime(TChartSet_MFD_ZORV::kDefaultTimeFilterSeconds * 1000.0);
        // Data shorter than the filter keeps the full window: with a filter of one day, ten hours
        // of data make a single page.
        if (filterEnd < chart.DataRange.End()) {
            const TExChartInterval whole = chart.Window;
            chart.Window.Set(whole.Begin(), chart.AxisTime.AlignTime ? charttime::NextHour(filterEnd) : filterEnd);
        }
    }
    // Of this and the next step at most one takes effect, as giving both options was refused
    // above. --window also wins over --whole, which only switches the default length off.
    if (begin) chart.Window.Set(*begin, *end);
    // Chart times count milliseconds: --page-hours=24 puts the end 24 * 3600000 = 86400000 after
    // the first point.
    if (pageHours > 0 && chart.DataRange.Begin() <= chart.DataRange.End())
        chart.Window.Set(chart.DataRange.Begin(), chart.DataRange.Begin() + TChartTime(pageHours * 3600000.0));
    chart.SetDirection(ctx.hasOption(QStringLiteral("vertical")) ? 1 : 0);

    TMeasurementReportOptions options;
    options.Organization = organization();
    // Without a measurement object the device fields keep their defaults.
    if (IChartMeasurement* m = set.Measurement()) {
        options.Measurement.DeviceName = m->DeviceName();
        options.Measurement.DeviceNumber = m->DeviceNumber();
        options.Measurement.OnTime = m->OnTime();
    }
    ReadReportMeasurementInfo(set.FileName, &options.Measurement);
    if (TSystemConfig* config = GetSystemConfig())
        options.ImagesFolder = config->ResolveValue(QStringLiteral("Configuration.Directories.Images"));
    options.TemplateFolder = ctx.option(QStringLiteral("templates"));
    options.MaxPagesWithoutAsking = maxPages;
    // Stands in for the question a window would ask. Answering false stops the report, and
    // declined keeps the page count, so that the kCancelled case below can tell too many pages
    // from another cancellation.
    int declined = 0;
    options.OnManyPages = [&declined](int pages) {
        declined = pages;
        return false;
    };
    // The error text is kept here and not shown, and goes into the failure line below.
    QString box;
    options.OnErrorBox = [&box](const QString& text) { box = text; };
    // On a terminal the chart pages, and then the PDF's pages, count on a progress line.
    TOperationContext progress;
    if (!ctx.json && cliout::ErrorIsTerminal()) progress.progress = std::make_shared<TCliProgressLine>(QStringLiteral("pages"));
    // The copy shares the progress line through its shared_ptr, so printing and the later
    // ExportPdf count on the same one. With --json or a redirected error output no line is made.
    options.Operation = progress;

    // Copied before printing, so the output still names the first page even if printing moves the
    // chart's window.
    const TExChartInterval shown = chart.Window;
    TMeasurementReport report = PrintMeasurementReport(chart, options);
    if (report.Code != 0) {
        if (ctx.json) ctx.printJson(QJsonObject{{"file", set.FileName}, {"result", report.Code}});
        if (report.Code == reportcode::kCancelled && declined > 0)
            return ctx.fail(QStringLiteral("report: %1 chart pages, more than --max-pages=%2").arg(declined).arg(maxPages));
        // A box text "Title" and "Reason" on two lines with the error "E" becomes "Title: Reason
        // (E)". Without a box text the error stands alone.
        QString why = box.isEmpty() ? report.Error : box.replace(QLatin1Char('\n'), QLatin1String(": ")) +
                                                         QStringLiteral(" (") + report.Error + QLatin1Char(')');
        return ctx.fail(QStringLiteral("report: %1").arg(why));
    }
    QString error;
    if (!report.Document->ExportPdf(out, &error, &progress)) return ctx.fail(QStringLiteral("report: %1").arg(error));

    // The count includes the title page: with 7 chart pages, pages is 8 and chartPages is 7.
    const int pages = report.Document->PageCount();
    const QString title = report.Document->Title;
    if (ctx.json) {
        // direction is 1 for vertical and 0 for horizontal. Without data spanBegin and spanEnd are
        // empty strings, not null.
        ctx.printJson(QJsonObject{{"file", set.FileName},
                                  {"pdf", out},
                                  {"title", title},
                                  {"pages", pages},
                                  {"chartPages", report.Pictures},
                                  {"direction", chart.Direction()},
                                  {"windowBegin", clitime::Text(shown.Begin())},
                                  {"windowEnd", clitime::Text(shown.End())},
                                  {"spanBegin", haveData ? clitime::Text(chart.DataRange.Begin()) : QString()},
                                  {"spanEnd", haveData ? clitime::Text(chart.DataRange.End()) : QString()}});
        return 0;
    }
    ctx.print(QStringLiteral("File:   %1").arg(set.FileName));
    ctx.print(QStringLiteral("Pdf:    %1 (%2 pages: title and %3 chart pages, %4)")
                  .arg(out)
                  .arg(pages)
                  .arg(report.Pictures)
                  .arg(chart.Direction() == 0 ? QStringLiteral("horizontal") : QStringLiteral("vertical")));
    ctx.print(QStringLiteral("Title:  %1").arg(title));
    if (haveData)
        ctx.print(QStringLiteral("Span:   %1 - %2 (the whole measurement)").arg(clitime::Text(chart.DataRange.Begin()), clitime::Text(chart.DataRange.End())));
    ctx.print(QStringLiteral("Page:   %1 - %2 (the first chart page)").arg(clitime::Text(shown.Begin()), clitime::Text(shown.End())));
    return 0;
}

VORLANE_CLI_EXAMPLE("report", "vorlane-cli report Data/m.vl.data --pdf=m.pdf --page-hours=24 --whole");
