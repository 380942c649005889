/*
 * Fills the runToWork hook with a lambda that forwards to ShowRunToWork.
 */
#include "unitRunToWork_Main.h"

#include "unitGauge_DialogHooks.h"
#include "unitRunToWork.h"

void InstallRunToWorkWindow()
{
    gaugedialog::Hooks().runToWork = [](QWidget* parent, TEDevice* device) { ShowRunToWork(parent, device); };
}
