/*
 * Estimates a scheme's cycle count from the stop conditions of its tasks, and the days its free
 * memory lasts from the first task's channels and period.
 */
#include "unitSchemes_Estimate.h"

#include "unitSchemes_Encoding.h"

#include "unitEmbedded_Sensor_UOM.h"

namespace zorvtask {

std::int64_t MeasureCount(const std::vector<const TEDeviceZORVQueryRecord*>& tasks)
{
    std::int64_t sum = 0;
    for (const TEDeviceZORVQueryRecord* r : tasks) {
        if (!r) continue;
        // One endless task settles the answer, whatever was summed before it; null entries are
        // passed over.
        if (r->End.Condition & zorvend::kForever) return -1;
        if (r->End.Condition & zorvend::kCycles) sum += r->End.Value;
        if (r->End.Condition & zorvend::kDuration) {
            const std::int64_t period = PeriodMs(r->Params);
            const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
            const std::int64_t duration = units ? units->IntervalToMs(r->End.Value, r->End.ValueUOM) : 0;
            // Whole cycles only: one hour at a period of 7 minutes adds 3600000 / 420000 = 8.
            if (period != 0) sum += duration / period;
        }
    }
    return sum;
}

double RemainingDays(const TEDeviceZORVQueryRecord* first, std::uint32_t freeBytes)
{
    if (!first) return 0;
    double perCycle = 1.43;
    const std::int32_t write = first->Params.Write;
    // The 11 bytes are added once however many of these channels are written: temperature,
    // pressure and battery together make 1.43 + 11 + 0.11 = 12.54 bytes per cycle.
    if (write & std::int32_t(zorvchannel::kTemperature | zorvchannel::kPressure | zorvchannel::kPressureComp))
        perCycle += 11;
    if (write & std::int32_t(zorvchannel::kBattery | zorvchannel::kConductivity)) perCycle += 0.11;
    const double periodSeconds = double(PeriodMs(first->Params)) / 1000.0;
    return (double(freeBytes) / perCycle) * periodSeconds / 86400.0;
}

}  // namespace zorvtask
