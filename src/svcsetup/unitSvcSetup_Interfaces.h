#pragma once
// The three seams the service setup tool works through: the Service Control Manager, the Winlogon
// "Shell" registry value, and the host (own path, files, console code page). The Win32 build
// implements them with the real system calls; the unit tests use an in-memory machine.
// Texts are 8-bit strings in the Windows (ANSI) code page, as the system calls give and take them.

#include <cstdint>
#include <string>

namespace svcsetup {

// Windows error codes the tool looks at (winerror.h); the in-memory machine reports the same ones.
namespace winerr {
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kServiceRequestTimeout = 1053;
constexpr unsigned long kServiceAlreadyRunning = 1056;
constexpr unsigned long kServiceDoesNotExist = 1060;
constexpr unsigned long kServiceCannotAcceptCtrl = 1061;
constexpr unsigned long kServiceNotActive = 1062;
constexpr unsigned long kServiceExists = 1073;
constexpr unsigned long kServiceMarkedForDelete = 1072;
constexpr unsigned long kFileNotFound = 2;
}  // namespace winerr

// An opened manager or service; 0 is "none".
using ScHandle = std::uintptr_t;

enum class ServiceState { Stopped, StartPending, StopPending, Running, Other };

// What the tool registers for one service.
struct ServiceDefinition {
  std::string name;         // service name (key under Services)
  std::string displayName;  // shown in the services list
  std::string commandLine;  // binary path with its arguments, as the manager starts it
};

// The Service Control Manager. Every call that fails returns 0/false and leaves its error code for
// lastError(), the way GetLastError() works.
class ServiceControl {
public:
  virtual ~ServiceControl() = default;
  // forCreate: only the right to create services; otherwise all access.
  virtual ScHandle openManager(bool forCreate) = 0;
  // Own-process service, automatic start, normal error control, LocalSystem, no password.
  virtual ScHandle create(ScHandle manager, const ServiceDefinition& definition) = 0;
  virtual ScHandle open(ScHandle manager, const std::string& name) = 0;
  virtual bool start(ScHandle service) = 0;
  virtual bool controlStop(ScHandle service) = 0;
  virtual bool queryStatus(ScHandle service, ServiceState& state) = 0;
  virtual bool remove(ScHandle service) = 0;
  virtual void close(ScHandle handle) = 0;
  virtual unsigned long lastError() const = 0;
  // Waits a short while between two status queries of a pending service.
  virtual void pause(int milliseconds) = 0;
};

// The "Shell" string under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon.
// Each call returns 0 or a Windows error code.
class ShellRegistry {
public:
  virtual ~ShellRegistry() = default;
  // Opens the existing key for reading and writing; never creates it.
  virtual unsigned long openKey() = 0;
  virtual unsigned long readShell(std::string& value) = 0;
  virtual unsigned long writeShell(const std::string& value) = 0;
  virtual void closeKey() = 0;
};

// The rest of the system the tool touches.
class HostSystem {
public:
  virtual ~HostSystem() = default;
  // Full path of the running executable ("C:\Program Files\X\svcsetup.exe").
  virtual std::string executablePath() = 0;
  // True for an existing file (not a folder).
  virtual bool fileExists(const std::string& path) = 0;
  // Creates or overwrites a file with exactly these bytes; 0 or a Windows error code.
  virtual unsigned long writeFile(const std::string& path, const std::string& bytes) = 0;
  // Copies a file over an existing one; 0 or a Windows error code.
  virtual unsigned long copyFile(const std::string& from, const std::string& to) = 0;
  // The system's message for an error code, as FormatMessage gives it (ANSI code page).
  virtual std::string errorMessage(unsigned long code) = 0;
  // Converts a text from the Windows (ANSI) code page to the console's code page.
  virtual std::string toConsole(const std::string& ansiText) = 0;
};

}  // namespace svcsetup
