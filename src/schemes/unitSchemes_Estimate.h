#pragma once
// The two estimates computed from a gauge-family scheme: how many measurement cycles it makes and
// how many days the gauge's free memory lasts.
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"

#include <cstdint>
#include <vector>

namespace zorvtask {

// Over the tasks in order: a task that works forever makes the result -1; one that stops after
// cycles adds its cycle count; one that stops after a duration adds duration ÷ period (both in
// milliseconds; a period of 0 ms adds nothing).
std::int64_t MeasureCount(const std::vector<const TEDeviceZORVQueryRecord*>& tasks);

// Days until `freeBytes` are filled by the first task: bytes per cycle 1.43, + 11 when it writes
// temperature or pressure, + 0.11 when it writes the battery or conductivity; days =
// (free ÷ bytes per cycle) × (period in seconds) ÷ 86400. 0 without a task.
double RemainingDays(const TEDeviceZORVQueryRecord* firstTask, std::uint32_t freeBytes);

}  // namespace zorvtask
