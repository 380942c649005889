// Screen of the well-test analysis window: the build-up the demo road's wellhead gauge recorded
// (the bench's "buildup" scenario), from its shut-in (the lowest pressure) to the record's end,
// with the day of flow as tp.
#include "unitScreens.h"

#include "unitCore_IniFile.h"
#include "unitStorage_MeasureStorageMFD.h"
#include "unitWellTest_Window.h"

#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFileInfo>

namespace {

// The largest measurement of the wellhead gauges ("ЗВ") in the store.
QString wellheadMeasurement(const QString& dataFolder)
{
    QString best;
    qint64 bestSize = -1;
    for (const QFileInfo& model : QDir(dataFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        TIniFile ident(model.filePath() + QStringLiteral("/.ident"));
        if (!ident.ReadString(QStringLiteral("public"), QStringLiteral("ShortName")).startsWith(QStringLiteral("ЗВ"))) continue;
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

}  // namespace

VORLANE_SCREEN(screenWellTestAnalysis, "welltest_analysis_buildup",
               "Well-test analysis window: the demo's build-up, log-log and Horner plots, tp = 24 h")
{
    const QString file = wellheadMeasurement(ctx.dataFolder);
    int code = 0;
    const auto vide = file.isEmpty() ? nullptr : mfdfile::LoadAny(file, &code);
    welltest::TReducer none(0, 0);
    welltest::TMeasurePressure pressure;
    if (!vide || code != 0 || welltest::ReadPressure(*vide, none, &pressure) != 0 || pressure.points == 0) {
        ctx.failure = QStringLiteral("no wellhead measurement with pressure in %1").arg(ctx.dataFolder);
        return nullptr;
    }
    auto* w = new TfrmWellTest_Analysis(file, pressure.lowestMs, pressure.lastMs, QStringLiteral("КВД"), nullptr);
    w->TpField()->setValue(24);
    w->resize(1280, 860);
    w->show();
    ctx.Settle(200);
    if (w->Code() != 0 || !w->Result().radial.Valid()) {
        ctx.failure = QStringLiteral("the demo's build-up did not show radial flow: ") + w->AnswerText();
        delete w;
        return nullptr;
    }
    return w;
}
