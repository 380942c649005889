#pragma once
// IWindowsNames: names of the workstation for the log header, the update login and diagnostics.
// Never fails: a value that cannot be read gives its fallback ("UNK", or empty for the OS name and
// the host address).
//
// Two forms read them from the system (CreateSystemWindowsNames):
//   Windows (unitCore_WindowsNames_Win32.cpp): the registry, Winsock and the Win32 name calls;
//   POSIX   (unitCore_WindowsNames_Posix.cpp): /etc/os-release, the resolver, the password file.
#include <QString>

#include <memory>

class IWindowsNames {
public:
    virtual ~IWindowsNames() = default;
    // Windows: the values "ProductName" and "InstallationType" of the key
    // HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" joined by ","; empty when the key cannot be
    // opened.
    // POSIX: "<PRETTY_NAME of /etc/os-release>,<kernel type>"; empty when neither can be read.
    virtual QString OSName() const = 0;
    // First IPv4 address of the host name, dotted; empty when there is none.
    virtual QString HostAddress() const = 0;
    // Windows: GetComputerNameW. POSIX: the host name. "UNK" when it cannot be read.
    virtual QString ComputerName() const = 0;
    // Windows: GetUserNameW. POSIX: the login of the effective user, else $USER. Or "UNK".
    virtual QString UserName() const = 0;
    // Windows: the workstation's workgroup or domain (NetGetJoinInformation, else NetWkstaGetInfo).
    // POSIX: the NIS domain, else the DNS domain of the host name. Or "UNK".
    virtual QString WorkgroupName() const = 0;
};

// The service: created on first use as CreateSystemWindowsNames().
std::shared_ptr<IWindowsNames> GetWindowsNames();

// The names as this system gives them, in the form of the platform the program was built for.
std::shared_ptr<IWindowsNames> CreateSystemWindowsNames();

namespace services {
void InstallWindowsNames(std::shared_ptr<IWindowsNames> instance);
void ReleaseWindowsNames();
}  // namespace services
