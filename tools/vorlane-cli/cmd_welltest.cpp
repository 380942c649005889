// `vorlane-cli analyze FILE --from=TIME --to=TIME [--kind=buildup|drawdown] [--tp=HOURS]
// [--smooth=L] [--png=OUT] [--semilog-png=OUT] [--page-png=OUT] [--csv=OUT]`: the well-test quick
// look of one period of a stored measurement (begin = the shut-in or opening moment): the answers
// (wellbore storage, radial flow reached or not, the semi-log line), the reduced Δt, Δp and
// derivative table as CSV, the log-log plot, the semi-log plot and the page of both with the
// answers (as the report prints it) as PNG files. `--mark=NAME` keeps the period as a marker of
// the measurement, so the chart window shows it and opens its analysis there.
#include "unitCli_ChartTime.h"
#include "unitCli_Command.h"
#include "unitCli_Database.h"
#include "unitCli_Output.h"

#include "unitCore_SafeFile.h"
#include "unitChartView_Logic.h"
#include "unitMarkers.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitWellTest_Analysis.h"
#include "unitWellTest_Measure.h"
#include "unitWellTest_Plot.h"
#include "unitWellTest_Table.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// Analyses one period of a stored measurement and gives the answers as text or JSON, and on
// request as a CSV table, pictures and a marker. The options fill welltest::TOptions, ReadPressure
// feeds the file's samples to a TReducer bounded by the period, and Analyse makes from it the one
// TResult behind all the outputs. They are written in turn, the table, the pictures, the marker
// and last the printed answers, so a failure leaves the earlier files in place. Failure words the
// analysis codes, also for options refused before the file is read.
QString Failure(int code)
{
    switch (code) {
    case welltest::welltestcode::kNoData: return QStringLiteral("no pressure sample after the period's begin");
    case welltest::welltestcode::kNoChange: return QStringLiteral("the pressure does not change in the period (give --kind)");
    case welltest::welltestcode::kBadSmoothing: return QStringLiteral("--smooth must be a number of log cycles above 0, at most 1");
    case welltest::welltestcode::kBadTp: return QStringLiteral("--tp must be a producing time in hours, 0 or more");
    case welltest::welltestcode::kBadPeriod: return QStringLiteral("--to must be after --from");
    // A code without words of its own goes on to the general text below, which shows its number.
    default: break;
    }
    return QStringLiteral("the analysis failed (code %1)").arg(code);
}

// A number option: false after ctx.fail.
bool NumberOption(const TCliContext& ctx, const QString& name, double* value, int* rc, const QString& rule)
{
    // Without the option *value stays as the caller had it, so the default of TOptions stands.
    if (!ctx.hasOption(name)) return true;
    bool ok = false;
    *value = ctx.option(name).toDouble(&ok);
    if (ok && std::isfinite(*value)) return true;
    *rc = ctx.fail(QStringLiteral("analyze: --%1 %2, not '%3'").arg(name, rule, ctx.option(name)));
    return false;
}

// An empty QJsonValue is written as null, so a value that was not found cannot be taken for a
// measured 0.
QJsonValue OrNull(bool has, double v) { return has ? QJsonValue(v) : QJsonValue(); }

}  // namespace

VORLANE_CLI_DRAWING_COMMAND(cmdAnalyze, "analyze",
                            "FILE --from=TIME --to=TIME [--kind=buildup|drawdown] [--tp=HOURS] [--smooth=L] "
                            "[--png=OUT] [--semilog-png=OUT] [--page-png=OUT] [--csv=OUT] [--mark=NAME]",
                            "Well-test quick look of a period: Δp and its derivative, radial flow reached or not")
{
    int rc = 0;
    const QString usage = QStringLiteral("analyze FILE --from=TIME --to=TIME [--kind=buildup|drawdown] [--tp=HOURS] "
                                         "[--smooth=L] [--png=OUT] [--semilog-png=OUT] [--page-png=OUT] [--csv=OUT] [--mark=NAME]");
    if (!ctx.needArgs(1, usage, &rc)) return rc;
    const QString file = ctx.args.at(0);
    const QString timeForms = QStringLiteral("yyyy-MM-ddTHH:mm[:ss] or dd/MM/yyyy HH:mm[:ss]");
    std::optional<TChartTime> from, to;
    // Both times go through the same checks. After the loop from and to are set, which the
    // comparison below relies on.
    for (const char* name : {"from", "to"}) {
        const QString key = QString::fromLatin1(name);
        if (!ctx.hasOption(key)) return ctx.fail(QStringLiteral("analyze: --%1=TIME is required (usage: %2)").arg(key, usage), 2);
        const std::optional<TChartTime> t = clitime::Parse(ctx.option(key));
        if (!t) return ctx.fail(QStringLiteral("analyze: --%1 must be a time (%2), not '%3'").arg(key, timeForms, ctx.option(key)));
        (key == QLatin1String("from") ? from : to) = t;
    }
    if (*to <= *from) return ctx.fail(QStringLiteral("analyze: --to must be after --from"));

    welltest::TOptions options;
    if (ctx.hasOption(QStringLiteral("kind"))) {
        // KindByName can also give Auto. Naming it is refused, as the option is there to choose
        // one of the two kinds.
        const auto kind = welltest::KindByName(ctx.option(QStringLiteral("kind")));
        if (!kind || *kind == welltest::TTestKind::Auto)
            return ctx.fail(QStringLiteral("analyze: --kind must be buildup or drawdown, not '%1'").arg(ctx.option(QStringLiteral("kind"))));
        options.kind = *kind;
    }
    if (!NumberOption(ctx, QStringLiteral("tp"), &options.tpHours, &rc, QStringLiteral("must be a number of hours"))) return rc;
    // NumberOption only makes sure of a finite number, so the sign is tested here; 0 is allowed.
    // The words come from Failure, so they are the same as for a code from Analyse.
    if (options.tpHours < 0) return ctx.fail(Failure(welltest::welltestcode::kBadTp).prepend(QStringLiteral("analyze: ")));
    if (!NumberOption(ctx, QStringLiteral("smooth"), &options.smoothing, &rc, QStringLiteral("must be a number of log cycles")))
        return rc;
    // Tested without --smooth as well, so the default has to keep the rule too. 0.2 and 1 pass, 0
    // and 1.5 do not.
    if (!(options.smoothing > 0 && options.smoothing <= 1))
        return ctx.fail(Failure(welltest::welltestcode::kBadSmoothing).prepend(QStringLiteral("analyze: ")));

    // The outputs: each checked against the input and the ones before it.
    const QString csv = ctx.option(QStringLiteral("csv"));
    const QString png = ctx.option(QStringLiteral("png")), semilogPng = ctx.option(QStringLiteral("semilog-png")),
                  pagePng = ctx.option(QStringLiteral("page-png"));
    // The list grows with each accepted path. With --png=a.png --csv=a.png the picture's name is
    // added first, and the table's name is then checked against a list that already holds it.
    QStringList taken{file};
    for (const QString& out : {png, semilogPng, pagePng, csv}) {
        if (out.isEmpty()) continue;
        if (!cliout::CheckOutput(ctx, out, taken, &rc)) return rc;
        taken << out;
    }
    // Only the pictures need the GUI application; a run for text, JSON or CSV goes on without it.
    const bool drawing = !png.isEmpty() || !semilogPng.isEmpty() || !pagePng.isEmpty();
    if (drawing && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ctx.fail(QStringLiteral("analyze: drawing needs the GUI application (run through vorlane-cli)"));

    clidb::PrepareSensors();
    int code = 0;
    // An object alone does not mean success: a code other than 0 beside it is a failure too.
    const auto vide = mfdfile::LoadAny(file, &code);
    if (!vide || code != 0) return ctx.fail(cliout::ReadFailure(file, code));
    welltest::TReducer reducer(*from, *to);
    welltest::TMeasurePressure pressure;
    // One reading serves two ends: the reducer collects the samples for the analysis, and pressure
    // takes the unit and the extent of the series, used in the messages below.
    if (welltest::ReadPressure(*vide, reducer, &pressure) != 0)
        return ctx.fail(QStringLiteral("analyze: %1 holds no pressure series").arg(file));
    if (reducer.SampleCount() == 0) {
        // The extent of the measurement's pressure is named, so the user can see which times would
        // hold samples.
        const QString span = pressure.points ? QStringLiteral("%1 - %2").arg(clitime::Text(pressure.firstMs), clitime::Text(pressure.lastMs))
                                             : QStringLiteral("no pressure points");
        return ctx.fail(QStringLiteral("analyze: no pressure sample from %1 to %2 (the measurement's pressure: %3)")
                            .arg(clitime::Text(*from), clitime::Text(*to), span));
    }
    const welltest::TResult r = welltest::Analyse(reducer, options);
    if (r.code != 0) return ctx.fail(QStringLiteral("analyze: %1").arg(Failure(r.code)));
    const QString unit = pressure.unit;

    if (!csv.isEmpty()) {
        TSafeFile out(csv);
        // The chain stops at the first step that fails, so Commit is reached only after a complete
        // write and the message tells the error of that step.
        if (!out.Open() || !out.Write(welltest::CsvTable(r, unit)) || !out.Commit())
            return ctx.fail(cliout::WriteFailure(csv, out.Error(), out.ErrorString()));
    }
    // On failure the result is left in rc, captured by reference, which is why the callers return
    // rc. The picture is encoded in memory first, so an encoding failure ends here before the
    // output file is opened.
    auto writePng = [&](const QString& out, const QImage& image) {
        if (out.isEmpty()) return true;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            rc = ctx.fail(QStringLiteral("analyze: the picture could not be made"));
            return false;
        }
        TSafeFile f(out);
        if (!f.Open() || !f.Write(bytes) || !f.Commit()) {
            rc = ctx.fail(cliout::WriteFailure(out, f.Error(), f.ErrorString()));
            return false;
        }
        return true;
    };
    // The name is tested before the call, because arguments are evaluated first: without the test
    // the picture would be drawn even when nobody asked for it.
    if (!png.isEmpty() && !writePng(png, welltest::LogLogImage(r, unit))) return rc;
    if (!semilogPng.isEmpty() && !writePng(semilogPng, welltest::SemiLogImage(r, unit))) return rc;
    if (!pagePng.isEmpty() &&
        !writePng(pagePng, welltest::AnalysisPageImage(r, unit, QStringLiteral("%1 — %2").arg(clitime::Text(*from), clitime::Text(*to)))))
        return rc;

    // The period as a marker beside the measurement (once: a marker of the same period is renamed).
    const QString mark = ctx.option(QStringLiteral("mark")).trimmed();
    QString markerFile;
    // hasOption tells an empty --mark= from no --mark at all. The empty one is an error, and so is
    // a name of blanks only, which trimming has made empty.
    if (ctx.hasOption(QStringLiteral("mark"))) {
        if (mark.isEmpty()) return ctx.fail(QStringLiteral("analyze: --mark needs the marker's name"));
        markerFile = chartview::CompanionsOf(file).Marker;
        if (markerFile.isEmpty()) return ctx.fail(QStringLiteral("analyze: %1 has no marker file beside it (not a measurement's name)").arg(file));
        TStorageMarkerList markers;
        markers.Load(markerFile);
        TMarkerItem* item = nullptr;
        // Both ends must be equal to the period's. A marker from 12:00 to 14:00 is found again for
        // the same times, while a period to 14:01 gets a marker of its own. The first match ends
        // the search.
        for (int i = 0; i < markers.Count() && !item; ++i)
            if (markers.Get(i)->Data.Begin == *from && markers.Get(i)->Data.End == *to) item = markers.Get(i);
        // Only a new marker gets the period and the Shown status. One that was found keeps its
        // status, while its name and description are replaced in both cases.
        if (!item) {
            item = markers.Add();
            item->Data.Begin = *from;
            item->Data.End = *to;
            item->Data.Status = markerstatus::Shown;
        }
        item->Data.Name = mark;
        // The marker file is in the stored code page, which has no "Δ".
        item->Data.Description = r.radial.Valid() ? QStringLiteral("Радиальный режим: с %1 ч").arg(welltest::Number(r.radial.beginHours))
                                                  : QStringLiteral("Радиальный режим: не достигнут");
        const int saved = markers.Save(markerFile);
        if (saved != 0) return ctx.fail(QStringLiteral("analyze: the marker could not be written to %1 (code %2)").arg(markerFile).arg(saved));
    }

    // These two flags guard the values that exist only when the stretch was found; the JSON below
    // gives null for them otherwise.
    const bool radial = r.radial.Valid(), storage = r.unitSlope.Valid();
    const QString radialText = welltest::RadialText(r), storageText = welltest::UnitSlopeText(r),
                  semilogText = welltest::SemilogText(r, unit);
    if (ctx.json) {
        // Stays empty without radial flow, and semilog is then null. With it, a set pStar means a
        // Horner line; otherwise the kind is mdh and pStar is null.
        QJsonObject line;
        if (radial) {
            line = QJsonObject{{"kind", r.pStar ? QStringLiteral("horner") : QStringLiteral("mdh")},
                               {"slope", r.semilogSlope},
                               {"pressureAt1h", r.lineAt1h},
                               {"pStar", r.pStar ? QJsonValue(*r.pStar) : QJsonValue()}};
        }
        // The keys of this object are written in each case, with null for an output that was not
        // asked for, so a script need not test whether they are there.
        ctx.printJson(QJsonObject{
            {"file", file},
            {"from", clitime::Text(*from)},
            {"to", clitime::Text(*to)},
            {"kind", welltest::KindName(r.kind)},
            {"kindDetected", r.kindDetected},
            {"pressureUnit", unit},
            {"timeUnit", QStringLiteral("ч")},
            {"startPressure", r.startPressure},
            {"endPressure", r.endPressure},
            {"reachHours", r.reachHours},
            {"samples", r.samples},
            {"points", qint64(r.points.size())},
            {"tpHours", r.tpHours},
            {"agarwal", r.agarwal},
            {"smoothing", r.smoothing},
            {"unitSlope", QJsonObject{{"found", storage},
                                      {"endHours", OrNull(storage, r.unitSlope.endHours)},
                                      {"slope", OrNull(storage, r.unitSlopeValue)}}},
            {"radial", QJsonObject{{"found", radial},
                                   {"beginHours", OrNull(radial, r.radial.beginHours)},
                                   {"endHours", OrNull(radial, r.radial.endHours)},
                                   {"cycles", OrNull(radial, r.radial.cycles)},
                                   {"plateau", OrNull(radial, r.plateau)}}},
            {"semilog", radial ? QJsonValue(line) : QJsonValue()},
            {"texts", QJsonObject{{"radial", radialText}, {"unitSlope", storageText}, {"semilog", semilogText}}},
            {"answers", QJsonArray::fromStringList(welltest::AnswerLines(r, unit))},
            {"png", png.isEmpty() ? QJsonValue() : QJsonValue(png)},
            {"semilogPng", semilogPng.isEmpty() ? QJsonValue() : QJsonValue(semilogPng)},
            {"pagePng", pagePng.isEmpty() ? QJsonValue() : QJsonValue(pagePng)},
            {"markerFile", markerFile.isEmpty() ? QJsonValue() : QJsonValue(markerFile)},
            {"csv", csv.isEmpty() ? QJsonValue() : QJsonValue(csv)},
        });
        return 0;
    }
    // The space belongs to the unit, so a measurement without one leaves no stray blank after the
    // number.
    const QString u = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    ctx.print(QStringLiteral("File:     %1").arg(file));
    ctx.print(QStringLiteral("Period:   %1 - %2, %3 samples in %4 points")
                  .arg(clitime::Text(*from), clitime::Text(*to))
                  .arg(r.samples)
                  .arg(r.points.size()));
    ctx.print(QStringLiteral("Kind:     %1%2").arg(welltest::KindText(r.kind), r.kindDetected ? QStringLiteral(" (from the data)") : QString()));
    // %2 stands twice in the text and is filled in both places, so the unit is passed once for the
    // two pressures.
    ctx.print(QStringLiteral("Pressure: p(Δt = 0) = %1%2, at the end %3%2")
                  .arg(welltest::Number(r.startPressure, 6), u, welltest::Number(r.endPressure, 6)));
    if (r.agarwal) ctx.print(QStringLiteral("Time:     Agarwal's Δtₑ, tp = %1 ч").arg(welltest::Number(r.tpHours)));
    ctx.print(storageText);
    ctx.print(radialText);
    if (radial)
        ctx.print(welltest::PlateauText(r, unit));
    ctx.print(semilogText);
    if (!csv.isEmpty()) ctx.print(QStringLiteral("CSV:      %1").arg(csv));
    // markerFile is set only on the --mark path, so a name here means that a marker was saved.
    if (!markerFile.isEmpty()) ctx.print(QStringLiteral("Marker:   %1 in %2").arg(mark, markerFile));
    for (const QString& out : {png, semilogPng, pagePng})
        if (!out.isEmpty()) ctx.print(QStringLiteral("PNG:      %1").arg(out));
    return 0;
}

VORLANE_CLI_EXAMPLE("analyze", "vorlane-cli analyze Data/m.vl.data --from=2025-04-11T12:00 --to=2025-04-13T12:00 "
                               "--tp=48 --png=buildup.png --page-png=buildup-page.png --csv=buildup.csv");
