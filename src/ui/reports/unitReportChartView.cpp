#include "unitReportChartView.h"

#include "unitRES_Question.h"
#include "unitEDevice_MFD_ZORV_Dialog_ChartView.h"
#include "unitOrganization.h"
#include "unitReportPreview.h"
#include "unitReports_Measurement.h"
#include "unitReports_Print.h"
#include "unitSystemConfig.h"

#include <QMessageBox>

namespace chartreport {

TMeasurementReport MakeChartViewReport(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window)
{
    TMeasurementReportOptions o;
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
    o.OnErrorBox = [&window](const QString& text) { QMessageBox::critical(&window, window.windowTitle(), text); };
    o.OnManyPages = [&window](int pages) {
        return question::Ask(&window, window.windowTitle(), QString::fromUtf8("Отчет займет %1 страниц графика. Продолжить?").arg(pages));
    };
    return PrintMeasurementReport(window.Chart(), o);
}

void PrintChartView(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window)
{
    TMeasurementReport report = MakeChartViewReport(window);
    if (report.Code == 0) TfrmReportPreview::Preview(std::move(report.Document), &window);
}

void InstallChartViewReport() { TfrmEDevice_MFD_ZORV_Dialog_ChartView::SetPrintHook(&PrintChartView); }

}  // namespace chartreport
