#pragma once
// TChartTextKeeper: the chart windows' texts kept by their Russian keys and set again in the current
// language whenever the language changes - the program's TTextKeeper (ui/resources); the chart's
// texts go through the same locale service (ChartViewText).
#include "unitRES_TextKeeper.h"

class TChartTextKeeper : public TTextKeeper {
public:
    using TTextKeeper::TTextKeeper;
};
