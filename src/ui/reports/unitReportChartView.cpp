/*
 * Connects the print hooks of the chart window and the well-test window to the measurement report.
 * Both print functions build the report through MakeReport() and pass the result to
 * PreviewOrTell(), which opens the preview or reports the failure. The well-test path prints the
 * chart window that is its parent and adds one page of its own. The declined and boxShown flags
 * are set by callbacks while the report is being built and read at the end, so the operator is not
 * told twice about the same outcome.
 */
#include "unitReportChartView.h"

#include "unitRES_Question.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitOrganization.h"
#include "unitReportOperation.h"
#include "unitReportPreview.h"
#include "unitReports_Measurement.h"
#include "unitReports_Print.h"
#include "unitSystemConfig.h"
#include "unitUI_Boxes.h"
#include "unitWellTest_Window.h"

#include "unitCore_SystemLog.h"

#include <QMessageBox>

namespace {
constexpr std::uint32_t kLogCode = 0x80110001;  // the report windows' log lines
}  // namespace

namespace chartreport {

namespace {
TMeasurementReport MakeReport(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window, bool* declined, bool* boxShown,
                              const TfrmWellTest_Analysis* analysis)
{
    // Both pointers may be null, here and in the callbacks below. The flags are cleared first
    // because the callbacks set them only when their question or box comes up.
    if (declined) *declined = false;
    if (boxShown) *boxShown = false;
    TMeasurementReportOptions o;
    // The organization, the chart set, its measurement and the configuration are each optional; a
    // missing one leaves its report options at their defaults.
    if (auto org = GetOrganization()) {
        o.Organization.Name = org->Name();
        o.Organization.Address = org->Address();
        if (org->HasLogo()) o.Organization.Logo = org->Logo();
    }
    if (TChartSet_MFD_ZORV* set = window.ChartSet())
        if (IChartMeasurement* m = set->Measurement()) {
            o.Measurement.DeviceName = m->DeviceName();
            o.Measurement.DeviceNumber = m->DeviceNumber();
            o.Measurement.OnTime = m->OnTime();
        }
    ReadReportMeasurementInfo(window.MeasureFile(), &o.Measurement);
    if (TSystemConfig* config = GetSystemConfig())
        o.ImagesFolder = config->ResolveValue(QStringLiteral("Configuration.Directories.Images"));
    // The callbacks hold the window by reference and the flags as raw pointers, so the window and
    // the caller's variables must outlive the printing call below.
    o.OnErrorBox = [&window, boxShown](const QString& text) {
        if (boxShown) *boxShown = true;
        QMessageBox::critical(&window, window.windowTitle(), text);
    };
    o.OnManyPages = [&window, declined](int pages) {
        const bool yes = question::Ask(&window, window.windowTitle(),
                                       QString::fromUtf8("Отчет займет %1 страниц графика. Продолжить?").arg(pages));
        // A "no" is recorded apart from the returned value, because the result code alone does not
        // let PreviewOrTell() tell the operator's refusal from another kCancelled.
        if (declined) *declined = !yes;
        return yes;
    };
    // The pictures are counted on the panel; its abort button stops the building between two
    // pictures (kAborted: nothing is left).
    TReportOperation operation(&window);
    // The operation is a local declared before the printing call, so it outlives the use of its
    // context there.
    o.Operation = operation.Context();
    if (analysis)
        o.ExtraPages.push_back([analysis](QPainter& painter, const QRectF& area) { analysis->DrawPage(painter, area); });
    return PrintMeasurementReport(window.Chart(), o);
}

// The end of both prints: the preview, or the failure told.
void PreviewOrTell(TMeasurementReport report, bool declined, bool boxShown, QWidget* owner)
{
    // The document is moved into the preview, so the report must not be used after this call.
    if (report.Code == reportcode::kOk) {
        TfrmReportPreview::Preview(std::move(report.Document), owner);
        return;
    }
    // The template errors have had their box; a report the operator declined, or stopped and
    // confirmed the stop of, needs no word.
    if (report.Code == reportcode::kAborted) {
        if (auto log = GetSystemLog()) log->Write(kLogCode, QStringLiteral("Report stopped: ") + report.Error, 0);
        return;
    }
    // kCancelled is silent only together with declined; without it the operator has not been asked
    // anything and still gets the log line and the box.
    if (boxShown || (report.Code == reportcode::kCancelled && declined)) return;
    if (auto log = GetSystemLog()) log->Write(kLogCode, QStringLiteral("Report not made: ") + report.Error, 0);
    uibox::Show(uibox::Kind::Error, ReportFailureText(report.Code), owner);
}
}  // namespace

TMeasurementReport MakeChartViewReport(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window, bool* declined, bool* boxShown)
{
    return MakeReport(window, declined, boxShown, nullptr);
}

TMeasurementReport MakeWellTestReport(TfrmWellTest_Analysis& window, bool* declined, bool* boxShown)
{
    // Cleared here as well, since the early return below never reaches MakeReport().
    if (declined) *declined = false;
    if (boxShown) *boxShown = false;
    // The cast gives null both when there is no parent and when the parent is another kind of
    // window; either way the caller gets a report with a code and an error text, not a crash.
    auto* chart = qobject_cast<TfrmEDevice_MFD_ZORV_Dialog_ChartView*>(window.parentWidget());
    if (!chart) {
        TMeasurementReport r;
        r.Code = reportcode::kNothingToDraw;
        r.Error = QStringLiteral("the analysis window has no chart window to print the measurement from");
        return r;
    }
    return MakeReport(*chart, declined, boxShown, &window);
}

QString ReportFailureText(int code)
{
    // The text has three lines: the heading, the reason and the code. A code without a case of its
    // own gets the general reason, and its number in the last line still identifies it.
    QString text = QString::fromUtf8("Ошибка в работе") + QLatin1Char('\n');
    switch (code) {
    case reportcode::kPictureNotWritten: text += QString::fromUtf8("Не удалось записать изображение графика для отчета"); break;
    case reportcode::kNothingToDraw: text += QString::fromUtf8("В шаблоне отчета нет места для графика"); break;
    case reportcode::kCancelled: text += QString::fromUtf8("Отчет содержит слишком много страниц графика"); break;
    default: text += QString::fromUtf8("Отчет не построен"); break;
    }
    return text + QLatin1Char('\n') + QString::fromUtf8("Код: ") + QString::number(code);
}

void PrintChartView(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window)
{
    bool declined = false;
    bool boxShown = false;
    // The report is made in a statement of its own, so the flags have their final values before
    // they are passed on by value.
    TMeasurementReport report = MakeChartViewReport(window, &declined, &boxShown);
    PreviewOrTell(std::move(report), declined, boxShown, &window);
}

void PrintWellTest(TfrmWellTest_Analysis& window)
{
    bool declined = false;
    bool boxShown = false;
    TMeasurementReport report = MakeWellTestReport(window, &declined, &boxShown);
    PreviewOrTell(std::move(report), declined, boxShown, &window);
}

void InstallChartViewReport()
{
    TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetPrintHook(&PrintChartView);
    TfrmWellTest_Analysis::SetPrintHook(&PrintWellTest);
}

}  // namespace chartreport
