/*
 * Finds the pressure column of a stored measurement and streams its converted values into a
 * reducer, noting on the way the span and the lowest reading of the whole series.
 */
#include "unitWellTest_Measure.h"

#include "unitSensors_Ids.h"
#include "unitStorage_DataSeries.h"
#include "unitStorage_MeasureExport.h"
#include "unitStorage_MeasureStorageMFD.h"

#include <limits>

namespace welltest {

int ReadPressure(const TMeasureVideMFD& vide, TReducer& reducer, TMeasurePressure* facts)
{
    std::vector<mfdexport::TColumn> columns = mfdexport::Columns(vide);
    for (mfdexport::TColumn& c : columns) {
        if (c.series->MasterUID != sensorkind::kP.data1) continue;
        TMeasurePressure f;
        f.unit = c.unit;
        f.caption = c.caption;
        // Reversed extremes let the first point set both ends; a series without points gets zeros
        // below.
        f.firstMs = std::numeric_limits<std::int64_t>::max();
        f.lastMs = std::numeric_limits<std::int64_t>::min();
        c.series->Rewind();
        while (c.series->ReadNext()) {
            const std::int64_t t = c.series->Current.Time;
            const double p = mfdexport::Value(c);
            reducer.Add(t, p);
            // On equal pressures the later time wins, whatever the reading order.
            if (f.points == 0 || p < f.lowest || (p == f.lowest && t > f.lowestMs)) {
                f.lowest = p;
                f.lowestMs = t;
            }
            f.firstMs = std::min(f.firstMs, t);
            f.lastMs = std::max(f.lastMs, t);
            ++f.points;
        }
        if (f.points == 0) f.firstMs = f.lastMs = 0;
        if (facts) *facts = f;
        // A pressure series without points still counts as found.
        return 0;
    }
    return measurecode::kNoPressure;
}

}  // namespace welltest
