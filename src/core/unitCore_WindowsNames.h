#pragma once
// IWindowsNames: names of the workstation for the log header and diagnostics. Never fails:
// a value that cannot be read gives its fallback ("UNK", or empty for the OS name).
#include <QString>

#include <memory>

class IWindowsNames {
public:
    virtual ~IWindowsNames() = default;
    // "<PRETTY_NAME of /etc/os-release>,<kernel type>"; empty when neither can be read.
    virtual QString OSName() const = 0;
    // First IPv4 address of the host name, dotted; empty when there is none.
    virtual QString HostAddress() const = 0;
    virtual QString ComputerName() const = 0;   // or "UNK"
    virtual QString UserName() const = 0;       // or "UNK"
    virtual QString WorkgroupName() const = 0;  // NIS/DNS domain, or "UNK"
};

std::shared_ptr<IWindowsNames> GetWindowsNames();

namespace services {
void InstallWindowsNames(std::shared_ptr<IWindowsNames> instance);
void ReleaseWindowsNames();
}  // namespace services
