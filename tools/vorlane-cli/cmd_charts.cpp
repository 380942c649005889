// `vorlane-cli chart FILE --png=OUT [--size=WxH] [--window=BEGIN,END] [--vertical] [--no-scales]
// [--whole]`: opens a stored measurement as the chart window does (chart set, the window's seven
// chart sensors with their default sections and colours) and writes the chart picture as a PNG.
#include "unitCli_ChartTime.h"
#include "unitCli_Command.h"
#include "unitCli_Output.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_SafeFile.h"
#include "unitExChart_Set.h"
#include "unitExChart_StoredMeasure.h"
#include "unitExChart_ViewSensors.h"
#include "unitSensors_Register.h"
#include "unitSensors_Strings.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImageWriter>

#include <optional>

// Turns the options into a checked picture size and time window, loads one stored measurement into
// a chart and saves the drawn chart as a PNG. The arguments are checked before the file is opened,
// so a bad call costs no loading. While the set loads, it asks through OnSensor for the chart
// sensor of a series, and the view answers. Data range, view, window and direction are then set
// before the picture is rendered. The report is made last, from the chart's state after the PNG is
// committed.
VORLANE_CLI_DRAWING_COMMAND(cmdChart, "chart",
                    "FILE --png=OUT [--size=WxH] [--window=BEGIN,END] [--vertical] [--no-scales] [--whole] [--raw]",
                    "Draw a stored measurement as a chart picture (PNG); --raw adds the raw codes")
{
    int rc = 0;
    const QString usage = QStringLiteral(
        "chart FILE --png=OUT [--size=WxH] [--window=BEGIN,END] [--vertical] [--no-scales] [--whole] [--raw]");
    if (!ctx.needArgs(1, usage, &rc)) return rc;
    const QString out = ctx.option(QStringLiteral("png"));
    if (out.isEmpty()) return ctx.fail(QStringLiteral("chart: --png=OUT is required (usage: %1)").arg(usage), 2);
    if (!cliout::CheckOutput(ctx, out, {ctx.args.at(0)}, &rc)) return rc;
    // Drawing text into an image needs the fonts of a QGuiApplication; under a plain
    // QCoreApplication the cast gives null and the command stops here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ctx.fail(QStringLiteral("chart: drawing needs the GUI application (run through vorlane-cli)"));

    int width = 1600, height = 1000;
    const QString size = ctx.option(QStringLiteral("size"));
    if (!size.isEmpty()) {
        // Lower-casing first lets a capital X separate the numbers too: "1200X800" splits into
        // 1200 and 800.
        const QStringList wh = size.toLower().split(QLatin1Char('x'));
        bool okW = false, okH = false;
        // With another count of parts both flags stay false, so "1200" and "1x2x3" end in the
        // error below.
        if (wh.size() == 2) {
            width = wh[0].toInt(&okW);
            height = wh[1].toInt(&okH);
        }
        // Both limits are inclusive: 64x8192 passes, 63x800 does not.
        if (!okW || !okH || width < 64 || height < 64 || width > 8192 || height > 8192)
            return ctx.fail(QStringLiteral("chart: --size must be WxH, each from 64 to 8192, not '%1'").arg(size), 2);
    }
    std::optional<TChartTime> begin, end;
    const QString window = ctx.option(QStringLiteral("window"));
    if (!window.isEmpty()) {
        const QStringList be = window.split(QLatin1Char(','));
        if (be.size() == 2) {
            begin = clitime::Parse(be[0]);
            end = clitime::Parse(be[1]);
        }
        // The two emptiness tests come first because an empty optional must not be dereferenced.
        // Equal times are refused too, so an accepted window has a length above zero.
        if (!begin || !end || *end <= *begin)
            return ctx.fail(QStringLiteral("chart: --window must be BEGIN,END with BEGIN before END "
                                           "(yyyy-MM-ddTHH:mm[:ss] or dd/MM/yyyy HH:mm[:ss]), not '%1'")
                                .arg(window));
    }

    RegisterStrings_Sensors();
    RegisterEmbeddedSensorModels();

    // The order of declaration matters: locals are destroyed in reverse, so the set goes first,
    // then the view its callback refers to, then the chart the view was created on.
    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartSet_MFD_ZORV set(ctx.args.at(0));
    if (ctx.hasOption(QStringLiteral("whole"))) set.TimeFilterSeconds = 0;
    // A window anywhere in the measurement loads the points it needs, not the first day's.
    if (begin) set.LoadWindow.Set(*begin, *end);
    // The gauge measurement files' opener when one is installed, else the chart's own reader.
    set.Opener = ChartMeasurementOpener() ? ChartMeasurementOpener() : TChartMeasurementOpener(OpenStoredMeasurement);
    // The physical values by default: a raw code's line would cover the value it is converted to.
    const bool withRaw = ctx.hasOption(QStringLiteral("raw"));
    // A raw series gets null unless --raw was given; a converted one goes to the view in both
    // cases. The view is captured by reference and so must outlive the set.
    set.OnSensor = [&view, withRaw](std::uint32_t master, bool raw, int input) {
        return raw && !withRaw ? nullptr : view.Request(master, raw, input);
    };
    // Fill runs only after Open gave 0, so the code reported below belongs to the first step that
    // failed.
    int code = set.Open();
    if (code == 0) code = set.Fill();
    if (code != 0) {
        if (ctx.json) ctx.printJson(QJsonObject{{"file", set.FileName}, {"result", code}});
        const QString problem = cliout::InputProblem(set.FileName);
        return ctx.fail(QStringLiteral("chart: %1: %2 (code %3)")
                            .arg(set.FileName, problem.isEmpty() ? QStringLiteral("the measurement is damaged or holds no data") : problem)
                            .arg(code));
    }
    // Chart sensors no series fed are left out of the picture (no empty scales).
    for (int i = 0; i < chart.Sensors.Count(); ++i)
        if (chart.Sensors.Item(i)->PointCount() == 0) chart.Sensors.Item(i)->SetVisible(false);

    // Testing begin alone is enough: the check above lets begin and end through only as a pair.
    if (begin && !set.TimeRange.BeginSet())
        return ctx.fail(QStringLiteral("chart: %1: no data in the window %2 - %3")
                            .arg(set.FileName, clitime::Text(*begin), clitime::Text(*end)));

    // The window asked for is set after ResetView, so that it replaces the span the reset chose.
    // Without --window the reset's span is drawn.
    chart.RecalcDataRange();
    chart.ResetView();
    if (begin) chart.Window.Set(*begin, *end);
    chart.SetDirection(ctx.hasOption(QStringLiteral("vertical")) ? 1 : 0);
    chart.SetShowScales(!ctx.hasOption(QStringLiteral("no-scales")));
    const QImage picture = chart.RenderPicture(width, height);

    // The writer only keeps a pointer to the device, so it can be made before the file is open,
    // but the file has to outlive it.
    TSafeFile file(out);
    QImageWriter writer(&file.Device(), "png");
    // The order is open, write, commit, and the first failure skips the rest: a picture that was
    // not fully written is never committed.
    if (!file.Open() || !writer.write(picture) || !file.Commit())
        return ctx.fail(QStringLiteral("chart: ") + cliout::WriteFailure(out, file.Error(), file.ErrorString()));

    QJsonArray sensors;
    for (int i = 0; i < chart.Sensors.Count(); ++i) {
        const TExChartSensor* s = chart.Sensors.Item(i);
        if (!s->Visible()) continue;
        // The points the picture's window holds (what was drawn, not only what was loaded).
        const qsizetype inWindow = s->LowerBound(chart.Window.End() + 1) - s->LowerBound(chart.Window.Begin());
        // With points at 10, 20 and 30 and a window from 10 to 20, the first point at or after 21
        // has index 2 and the first at or after 10 has index 0, so inWindow is 2: both ends count.
        sensors.append(QJsonObject{{"caption", s->Caption},
                                   {"uom", s->UOM},
                                   {"points", double(s->PointCount())},
                                   {"inWindow", double(inWindow)}});
    }
    if (ctx.json) {
        ctx.printJson(QJsonObject{{"file", set.FileName},
                                  {"png", out},
                                  {"width", width},
                                  {"height", height},
                                  {"direction", chart.Direction()},
                                  {"windowBegin", clitime::Text(chart.Window.Begin())},
                                  {"windowEnd", clitime::Text(chart.Window.End())},
                                  {"sensors", sensors}});
        return 0;
    }
    ctx.print(QStringLiteral("File:   %1").arg(set.FileName));
    ctx.print(QStringLiteral("Png:    %1 (%2 x %3, %4)")
                  .arg(out)
                  .arg(width)
                  .arg(height)
                  .arg(chart.Direction() == 0 ? QStringLiteral("horizontal") : QStringLiteral("vertical")));
    ctx.print(QStringLiteral("Window: %1 - %2").arg(clitime::Text(chart.Window.Begin()), clitime::Text(chart.Window.End())));
    // The text lists the same array as the JSON, so hidden sensors are missing here too. The
    // number shown is the count of loaded points, not of those in the window.
    for (const auto& v : sensors) {
        const QJsonObject o = v.toObject();
        ctx.print(QStringLiteral("  %1 (%2): %3 points")
                      .arg(o["caption"].toString(), o["uom"].toString())
                      .arg(qint64(o["points"].toDouble())));
    }
    return 0;
}

VORLANE_CLI_EXAMPLE("chart", "vorlane-cli chart Data/m.vl.data --png=m.png --size=1200x800");
