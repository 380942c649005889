/*
 * Declares the Windows-backed versions of three setup interfaces: service control, the shell value
 * in the registry, and the host's files and console text. The service class keeps its last error
 * in a member, and the registry class holds its key from one call to the next.
 */
#pragma once
// The seams over the real Windows calls (ANSI): Service Control Manager, registry, files, console.
// Compiled only for Windows.

#include "unitSvcSetup_Interfaces.h"

namespace svcsetup {

class Win32ServiceControl final : public ServiceControl {
public:
  ScHandle openManager(bool forCreate) override;
  ScHandle create(ScHandle manager, const ServiceDefinition& definition) override;
  ScHandle open(ScHandle manager, const std::string& name) override;
  bool start(ScHandle service) override;
  bool controlStop(ScHandle service) override;
  bool queryStatus(ScHandle service, ServiceState& state) override;
  bool remove(ScHandle service) override;
  void close(ScHandle handle) override;
  unsigned long lastError() const override { return lastError_; }
  void pause(int milliseconds) override;

private:
  ScHandle result(void* handle);
  bool result(int ok);
  // lastError() hands out this kept copy, so Windows calls made elsewhere in between do not change
  // what the caller reads.
  unsigned long lastError_ = 0;
};

class Win32ShellRegistry final : public ShellRegistry {
public:
  // Ends the key's life with the object, for callers that leave early; in a destructor the virtual
  // call runs this class's own closeKey.
  ~Win32ShellRegistry() override { closeKey(); }
  unsigned long openKey() override;
  unsigned long readShell(std::string& value) override;
  unsigned long writeShell(const std::string& value) override;
  void closeKey() override;

private:
  void* key_ = nullptr;  // HKEY
};

class Win32Host final : public HostSystem {
public:
  std::string executablePath() override;
  bool fileExists(const std::string& path) override;
  unsigned long writeFile(const std::string& path, const std::string& bytes) override;
  unsigned long copyFile(const std::string& from, const std::string& to) override;
  std::string errorMessage(unsigned long code) override;
  std::string toConsole(const std::string& ansiText) override;
};

}  // namespace svcsetup
