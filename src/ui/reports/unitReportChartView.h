#pragma once
// The chart window's printing: installs the chart window's print hook so that its "Печать"
// makes the measurement report of the chart it shows and opens the preview.
#include "unitReports_Print.h"

class TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace chartreport {
// Call once at start-up (after the services exist).
void InstallChartViewReport();
// What the hook does: the report of `window`'s chart in its current window, then the preview; a
// report that cannot be made is told in an error box (unless its own box was shown or the
// operator declined or stopped it).
void PrintChartView(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window);
// The report alone (no preview): the organization card, the measurement's names and bindings,
// the configured Images folder, the window's error box and "many pages" question, the progress
// panel with its abort button (TReportOperation). `declined`:
// the operator said no to the many pages; `boxShown`: a template error box was shown.
TMeasurementReport MakeChartViewReport(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window, bool* declined = nullptr,
                                       bool* boxShown = nullptr);
// The error box's text for a report that failed with `code`: "Ошибка в работе", the reason, "Код: ".
QString ReportFailureText(int code);
}  // namespace chartreport
