#pragma once
// The chart window's printing: installs the chart window's print hook so that its "Печать"
// makes the measurement report of the chart it shows and opens the preview, and the well-test
// analysis window's, whose "Печать" makes the same report with the analysis page added.
#include "unitReports_Print.h"

class TfrmEDevice_MFD_ZORV_Dialog_ChartView;
class TfrmWellTest_Analysis;

namespace chartreport {
// Call once at start-up (after the services exist): both windows' hooks.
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
// The analysis window's report: the measurement report of the chart window it was opened from,
// with the analysis page (heading, answers, both plots) after the chart pages. Without that chart
// window (the analysis opened on its own) the code is reportcode::kNothingToDraw.
TMeasurementReport MakeWellTestReport(TfrmWellTest_Analysis& window, bool* declined = nullptr, bool* boxShown = nullptr);
// What the analysis window's hook does: that report, then the preview; failures as PrintChartView.
void PrintWellTest(TfrmWellTest_Analysis& window);
// The error box's text for a report that failed with `code`: "Ошибка в работе", the reason, "Код: ".
QString ReportFailureText(int code);
}  // namespace chartreport
