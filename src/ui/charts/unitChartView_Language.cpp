// TChartTextKeeper is TTextKeeper under the chart windows' name (see the header).
#include "unitChartView_Language.h"
