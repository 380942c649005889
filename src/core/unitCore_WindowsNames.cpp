#include "unitCore_WindowsNames.h"

#include "unitCore_Service.h"

// The system-reading forms are in unitCore_WindowsNames_Win32.cpp and unitCore_WindowsNames_Posix.cpp.
namespace {

TServiceSlot<IWindowsNames>& slot()
{
    static TServiceSlot<IWindowsNames> s([] { return CreateSystemWindowsNames(); });
    return s;
}

}  // namespace

std::shared_ptr<IWindowsNames> GetWindowsNames()
{
    return slot().Get();
}

namespace services {
void InstallWindowsNames(std::shared_ptr<IWindowsNames> instance) { slot().Install(std::move(instance)); }
void ReleaseWindowsNames() { slot().Release(); }
}  // namespace services
