#pragma once
// An in-memory Windows machine behind the svcsetup seams: a service manager with real state
// (services, their states, handles), the Winlogon key, files and folders, and a console that
// converts Cyrillic from code page 1251 to 866. Any call can be told to fail; every call is logged.

#include "unitSvcSetup_Interfaces.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace svcsetup::testing {

struct MemoryService {
  std::string displayName;
  std::string commandLine;
  ServiceState state = ServiceState::Stopped;
};

class MemoryMachine final : public ServiceControl, public ShellRegistry, public HostSystem {
public:
  // Machine state, open for the tests to set up and inspect.
  std::string exePath = "C:\\Tools\\svcsetup.exe";
  std::map<std::string, MemoryService> services;
  std::set<std::string> folders;                 // existing folders, with trailing backslash
  std::map<std::string, std::string> files;      // path -> bytes
  bool winlogonKeyExists = true;
  std::string shell = "explorer.exe";
  // Status queries a started (stopped) service answers "start (stop) pending" before it settles.
  int pendingQueries = 0;
  // A started service ends at once (as a broken service program does).
  bool servicesDieOnStart = false;

  // The failable calls, in order, by name ("openManager", "create", ..., "writeFile").
  std::vector<std::string> calls;
  // Makes failable call number failAt (0-based) fail with failCode; -1 = none.
  int failAt = -1;
  unsigned long failCode = winerr::kAccessDenied;
  // Closing a handle that is not open (double close, never opened).
  int badCloses = 0;

  int openHandles() const { return static_cast<int>(handles_.size()); }
  void addFile(const std::string& path, const std::string& bytes = "x");

  // ServiceControl
  ScHandle openManager(bool forCreate) override;
  ScHandle create(ScHandle manager, const ServiceDefinition& definition) override;
  ScHandle open(ScHandle manager, const std::string& name) override;
  bool start(ScHandle service) override;
  bool controlStop(ScHandle service) override;
  bool queryStatus(ScHandle service, ServiceState& state) override;
  bool remove(ScHandle service) override;
  void close(ScHandle handle) override;
  unsigned long lastError() const override { return lastError_; }
  void pause(int milliseconds) override { ++pauses; }
  int pauses = 0;

  // ShellRegistry
  unsigned long openKey() override;
  unsigned long readShell(std::string& value) override;
  unsigned long writeShell(const std::string& value) override;
  void closeKey() override { keyOpen_ = false; }

  // HostSystem
  std::string executablePath() override { return exePath; }
  bool fileExists(const std::string& path) override;
  unsigned long writeFile(const std::string& path, const std::string& bytes) override;
  unsigned long copyFile(const std::string& from, const std::string& to) override;
  std::string errorMessage(unsigned long code) override;
  std::string toConsole(const std::string& ansiText) override;

private:
  struct Handle {
    bool manager = false;
    bool createOnly = false;
    std::string service;
  };
  // Logs the call; true when it is the one to fail (lastError_ is then set).
  bool injected(const char* name);
  bool fail(unsigned long code) {
    lastError_ = code;
    return false;
  }
  const Handle* handle(ScHandle h) const;
  MemoryService* serviceOf(ScHandle h);
  bool folderExists(const std::string& path) const;

  std::map<ScHandle, Handle> handles_;
  ScHandle nextHandle_ = 0x100;
  unsigned long lastError_ = 0;
  bool keyOpen_ = false;
  std::map<std::string, int> pendingLeft_;
};

}  // namespace svcsetup::testing
