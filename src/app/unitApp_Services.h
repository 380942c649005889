#pragma once
// The program's start-up list: the application-wide services in their fixed order.
#include "unitCore_Startup.h"

// The rows, in order; see unitApp_Services.cpp.
TStartupList MakeServiceList();
