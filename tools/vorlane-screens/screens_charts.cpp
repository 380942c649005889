// Screens of the chart window: bench measurements of a wellhead and a downhole gauge from the demo
// road, horizontal and vertical, with two markers and both cursor slots placed through the
// window's own actions; the setup dialog; the marker dialog.
#include "unitScreens.h"

#include "unitCore_DeviceTime.h"
#include "unitCore_IniFile.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartSetup.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitMarker_Edit.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>

namespace {

using W = TfrmEDevice_MFD_ZORV_Dialog_ChartView;

// The largest measurement of a model whose short name starts with `prefix` ("ЗВ" wellhead, "ЗД"
// downhole) in the store.
QString measurementOf(const QString& dataFolder, const QString& prefix)
{
    QString best;
    qint64 bestSize = -1;
    for (const QFileInfo& model : QDir(dataFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        TIniFile ident(model.filePath() + QStringLiteral("/.ident"));
        if (!ident.ReadString(QStringLiteral("public"), QStringLiteral("ShortName")).startsWith(prefix)) continue;
        QDirIterator it(model.filePath(), {QStringLiteral("*.vl.data")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.size() > bestSize) {
                bestSize = f.size();
                best = f.filePath();
            }
        }
    }
    return best;
}

QString settingsFile(const QString& name)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/vorlane-screens-charts");
    QDir().mkpath(dir);
    QFile::remove(dir + QLatin1Char('/') + name);
    return dir + QLatin1Char('/') + name;
}

// A point of the plot at a fraction `ft` along the time axis and `fv` across it.
QPoint at(W& w, double ft, double fv)
{
    const TChartRect& a = w.Chart().CrossHair.Area;
    if (w.Chart().Direction() == 1) return QPoint(a.Left + int(a.Width() * fv), a.Top + int(a.Height() * ft));
    return QPoint(a.Left + int(a.Width() * ft), a.Top + int(a.Height() * fv));
}

void placeSlots(W& w, double from, double to)
{
    w.Action(QStringLiteral("actMarker1"))->trigger();
    w.MousePress(at(w, from, 0.5), Qt::LeftButton);
    w.MouseRelease(at(w, from, 0.5), Qt::LeftButton);
    w.Action(QStringLiteral("actMarker2"))->trigger();
    w.MousePress(at(w, to, 0.5), Qt::LeftButton);
    w.MouseRelease(at(w, to, 0.5), Qt::LeftButton);
}

W* chartWindow(TScreenContext& ctx, const QString& prefix, bool vertical, const char* settings)
{
    const QString file = measurementOf(ctx.dataFolder, prefix);
    if (file.isEmpty()) {
        ctx.failure = QStringLiteral("no measurement of a %1 gauge in %2").arg(prefix, ctx.dataFolder);
        return nullptr;
    }
    // Each screen starts from no markers (the screens share measurements).
    const QString markers = chartview::CompanionsOf(file).Marker;
    QFile::remove(markers);
    QFile::remove(markers + QStringLiteral(".bak"));
    W::SetAskHook([](const QString&) { return true; });
    W::SetThumbnailDelay(0);
    auto* w = new W(file, nullptr, settingsFile(QLatin1String(settings)));
    w->resize(1280, 860);
    w->show();
    if (!ctx.WaitFor([w] { return w->IsReady() || w->OpenFailed(); }, 20000) || !w->IsReady()) {
        ctx.failure = QStringLiteral("the chart window did not open %1").arg(file);
        delete w;
        return nullptr;
    }
    if (vertical) w->Action(QStringLiteral("actRotate"))->trigger();
    ctx.Settle(100);
    // Two markers through the window's own actions, each from the two cursor slots.
    const char* names[] = {"Спуск прибора", "Запись КВД на забое"};
    double spans[][2] = {{0.12, 0.3}, {0.55, 0.8}};
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        W::SetMarkerEditHook([name](TMarkerData& d) {
            d.Name = name;
            return true;
        });
        placeSlots(*w, spans[i][0], spans[i][1]);
        w->Action(QStringLiteral("actMarkerAdd"))->trigger();
    }
    W::SetMarkerEditHook({});
    // Both cursor slots shown, the cross-hair between them, the second marker selected.
    placeSlots(*w, 0.4, 0.47);
    w->SelectMarker(1);
    w->MouseMoveTo(at(*w, 0.43, 0.35));
    ctx.Settle(200);
    ctx.cleanup = [] { W::SetAskHook({}); };
    return w;
}

}  // namespace

VORLANE_SCREEN(screenChartWellhead, "charts_view_wellhead", "Chart window: a wellhead gauge's bench measurement with two markers and both cursors")
{
    return chartWindow(ctx, QStringLiteral("ЗВ"), false, "wellhead.json");
}

VORLANE_SCREEN(screenChartDownhole, "charts_view_downhole", "Chart window: a downhole gauge's bench measurement with two markers and both cursors")
{
    return chartWindow(ctx, QStringLiteral("ЗД"), false, "downhole.json");
}

VORLANE_SCREEN(screenChartDownholeVertical, "charts_view_downhole_vertical", "Chart window turned vertical: the downhole measurement")
{
    return chartWindow(ctx, QStringLiteral("ЗД"), true, "downhole-vertical.json");
}

VORLANE_SCREEN(screenChartWellheadVertical, "charts_view_wellhead_vertical", "Chart window turned vertical: the wellhead measurement")
{
    return chartWindow(ctx, QStringLiteral("ЗВ"), true, "wellhead-vertical.json");
}

VORLANE_SCREEN(screenChartSetup, "charts_setup_sections", "Chart setup dialog: sections")
{
    TChartViewSettings s;
    s.Sections = {{50, true, true, true, 3}, {50, true, true, true, 3}};
    return new TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(s, nullptr);
}

VORLANE_SCREEN(screenChartSetupSensors, "charts_setup_sensors", "Chart setup dialog: the sensors of the chart window")
{
    // The sensor entries the window makes from its seven chart sensors.
    TExChart chart;
    TChartViewSensors view;
    view.Create(chart);
    TChartViewSettings s;
    chartview::ApplySensors(chart, s);
    auto* d = new TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(s, &chart);
    d->ShowPage(1);
    return d;
}

VORLANE_SCREEN(screenChartSetupAxis, "charts_setup_axis", "Chart setup dialog: the time axis")
{
    auto* d = new TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(TChartViewSettings{}, nullptr);
    d->ShowPage(2);
    return d;
}

VORLANE_SCREEN(screenChartSetupInterior, "charts_setup_interior", "Chart setup dialog: colours and markers")
{
    auto* d = new TfrmEDevice_MFD_ZORV_Dialog_ChartSetup(TChartViewSettings{}, nullptr);
    d->ShowPage(3);
    return d;
}

VORLANE_SCREEN(screenMarkerEdit, "charts_marker_edit", "The marker dialog")
{
    auto* d = new TfrmMarker_Edit;
    TMarkerData m;
    m.Begin = devicetime::toMs(TWallTime{2026, 12, 12, 8, 15, 0, 0});
    m.End = devicetime::toMs(TWallTime{2026, 12, 12, 14, 40, 30, 500});
    m.Name = QStringLiteral("Запись КВД на забое");
    m.Description = QStringLiteral("Остановка скважины, восстановление давления");
    d->Load(m);
    return d;
}
