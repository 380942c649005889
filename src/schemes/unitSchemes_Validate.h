#pragma once
// Validation of a gauge-family task: which rules of its start, work, stop and break groups fail,
// with the message of each (translated through the locale service) and the overall severity.
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"
#include "unitEmbedded_Sheme_Query.h"

namespace zorvtask {

// Where the task stands: its 1-based number (-1 outside a scheme's list) and the scheme's task count.
struct TValidateContext {
    int ownNumber = -1;
    int taskCount = 0;
};

// The task an exit leads to: with kNext the task's own number + 1 (outside the list: the task count
// + 1), else the exit's number bits.
int ExitTarget(std::uint16_t exit, const TValidateContext& where);

// Checks the first `groups` groups (querygroup::kStart .. kBreak; larger counts check all, 0 none).
TQueryValidation Validate(const TEDeviceZORVQueryRecord& record, int groups, const TValidateContext& where);

}  // namespace zorvtask
