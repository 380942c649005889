#pragma once
// The chart window's printing: installs the chart window's print hook so that its "Печать"
// makes the measurement report of the chart it shows and opens the preview.
#include "unitReports_Print.h"

class TfrmEDevice_MFD_ZORV_Dialog_ChartView;

namespace chartreport {
// Call once at start-up (after the services exist).
void InstallChartViewReport();
// What the hook does: the report of `window`'s chart in its current window, then the preview.
void PrintChartView(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window);
// The report alone (no preview): the organization card, the measurement's names and bindings,
// the configured Images folder, the window's error box and "many pages" question.
TMeasurementReport MakeChartViewReport(TfrmEDevice_MFD_ZORV_Dialog_ChartView& window);
}  // namespace chartreport
