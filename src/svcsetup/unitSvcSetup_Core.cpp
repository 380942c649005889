/*
 * Carries out one setup command, from the argument list to the exit code. run parses the words,
 * derives the folders from the executable's own path and hands both to a Runner, which reaches the
 * system through the three interfaces it was given. An install ends at its first failed step,
 * whereas remove, start and stop work through their whole list and remember a failure in failed_.
 * The helpers after Runner build service definitions, paths and file texts as plain strings. An
 * error code must be fetched with lastError() before the next service call, which may replace it.
 */
#include "unitSvcSetup_Core.h"

namespace svcsetup {

namespace {

// Upper case of the ASCII letters only, as the command words are plain ASCII.
std::string upperAscii(std::string text) {
  // Plain range arithmetic instead of toupper keeps the result independent of the locale and
  // leaves ANSI bytes above 127 as they are.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The colon counts as a delimiter so that "C:tool.exe" splits after the drive.
bool isPathDelimiter(char c) { return c == '\\' || c == '/' || c == ':'; }

// How long the tool waits for a service to leave a pending state: 300 x 100 ms.
constexpr int kPendingPolls = 300;
// With kPendingPolls this bounds a wait at about 30 seconds, plus the time the queries take.
constexpr int kPendingPollMs = 100;

const char* const kWinlogonLeadFail = "Cannot open key";

// Runs one sequence; keeps the failure state between the steps.
class Runner {
public:
  Runner(ServiceControl& services, ShellRegistry& registry, HostSystem& host, std::ostream& out)
      : services_(services), registry_(registry), host_(host), out_(out) {}

  int install(unsigned targets, const ToolPaths& paths);
  int remove(unsigned targets, const ToolPaths& paths);
  int start(unsigned targets, const ToolPaths& paths);
  int stop(unsigned targets, const ToolPaths& paths);

private:
  // The order matters: operate uses the value as an index into its lead-in texts.
  enum class Operation { Remove, Start, Stop };

  // Flushed after each piece, so that a lead-in such as "Start service ..." is on screen while the
  // step behind it may still wait for many seconds.
  void print(const std::string& text) {
    out_ << host_.toConsole(text);
    out_.flush();
  }
  std::string message(unsigned long code) { return trimSystemMessage(host_.errorMessage(code)); }
  // An install step failed: the tool stops here.
  int halt(const std::string& errorText) {
    // The lead-in of installService ends without a line break, so its error text continues on the
    // same line.
    print("Error: " + errorText + "\n");
    print("halt\n");
    return kExitInstallFailed;
  }
  // A remove/start/stop step failed: reported, and the sequence goes on.
  void stepFailed(const std::string& step, unsigned long code) {
    // Takes the code as a parameter because the caller has to read lastError() before it closes
    // any handle.
    print("Error: " + step + " " + message(code) + "\n");
    failed_ = true;
  }
  int sequenceResult() const { return failed_ ? kExitStepFailed : kExitOk; }

  bool writeConfigFiles(const ToolPaths& paths, std::string& errorText);
  bool installService(const ManagedService& service, std::string& errorText);
  void operate(Operation operation, const ManagedService& service);
  void startOpened(ScHandle service);
  void stopOpened(ScHandle service);
  ServiceState waitWhile(ScHandle service, ServiceState pending);
  bool writeShell(const std::string& value, std::string& errorText);

  ServiceControl& services_;
  ShellRegistry& registry_;
  HostSystem& host_;
  std::ostream& out_;
  // Set by a failed step and not reset, so one Runner serves one command. A single failure among
  // several steps is enough for exit code 2.
  bool failed_ = false;
};

bool Runner::writeConfigFiles(const ToolPaths& paths, std::string& errorText) {
  const struct {
    std::string path;
    std::string text;
  } files[] = {{paths.serverFolder + "firebird.conf", firebirdConf(paths)},
               {paths.serverFolder + "aliases.conf", aliasesConf(paths)}};
  // Stops at the first file that cannot be written; a firebird.conf already written stays when
  // aliases.conf fails.
  for (const auto& file : files) {
    if (const unsigned long code = host_.writeFile(file.path, file.text)) {
      errorText = "Cannot write file " + file.path + " " + message(code);
      return false;
    }
  }
  // The message file is a convenience for the server; a missing one is no error.
  host_.copyFile(paths.serverFolder + "firebird.msg", paths.toolDrive + "\\firebird.msg");
  return true;
}

bool Runner::installService(const ManagedService& service, std::string& errorText) {
  print("Install service \"" + service.displayName + "\" ");
  // Checked first because the service manager registers a path without looking whether the file
  // exists; the mistake would otherwise show up only at the start.
  if (!host_.fileExists(service.executable)) {
    errorText = "Executable file not found: " + service.executable;
    return false;
  }
  const ScHandle manager = services_.openManager(true);
  if (!manager) {
    errorText = "Cannot open Service Manager " + message(services_.lastError());
    return false;
  }
  const ServiceDefinition definition{service.name, service.displayName,
                                     serviceCommandLine(service.executable)};
  const ScHandle created = services_.create(manager, definition);
  if (!created) {
    // The message is built before the manager is closed, while lastError() still belongs to
    // create.
    errorText = "Cannot create service " + message(services_.lastError());
    services_.close(manager);
    return false;
  }
  print("OK\n");
  // Closing the handle leaves the service registered but not started; starting it is a separate
  // command.
  services_.close(created);
  services_.close(manager);
  return true;
}

void Runner::operate(Operation operation, const ManagedService& service) {
  static const char* const kLeadIn[] = {"Remove service ", "Start service ", "Stop service "};
  // The parentheses build a std::string first, as two C strings cannot be added.
  print(kLeadIn[static_cast<int>(operation)] + ("\"" + service.displayName + "\" "));
  const ScHandle manager = services_.openManager(false);
  if (!manager) {
    stepFailed("Cannot open Service Manager", services_.lastError());
    return;
  }
  const ScHandle opened = services_.open(manager, service.name);
  if (!opened) {
    stepFailed("Cannot open service", services_.lastError());
  } else {
    switch (operation) {
      case Operation::Remove:
        // Windows only marks the service for deletion here. It disappears once it has stopped and
        // its last handle is closed, so the close below is part of the removal.
        if (services_.remove(opened)) {
          print("OK\n");
        } else {
          stepFailed("Cannot delete service", services_.lastError());
        }
        break;
      case Operation::Start: startOpened(opened); break;
      case Operation::Stop: stopOpened(opened); break;
    }
    services_.close(opened);
  }
  services_.close(manager);
}

// Returns the first state that differs from pending. A failed query or an expired wait both give
// pending back, so callers cannot tell these two apart.
ServiceState Runner::waitWhile(ScHandle service, ServiceState pending) {
  ServiceState state = pending;
  for (int poll = 0; poll < kPendingPolls; ++poll) {
    // Queried before the first pause, so a service that has already settled costs no delay.
    if (!services_.queryStatus(service, state)) return pending;
    if (state != pending) return state;
    services_.pause(kPendingPollMs);
  }
  return state;
}

void Runner::startOpened(ScHandle service) {
  if (!services_.start(service)) {
    const unsigned long code = services_.lastError();
    // The wanted state is already reached, so this counts as success and leaves failed_ alone.
    if (code == winerr::kServiceAlreadyRunning) {
      print("OK (already running)\n");
    } else {
      stepFailed("Cannot start service", code);
    }
    return;
  }
  // A service that ends while starting has not started, whatever StartService said.
  if (waitWhile(service, ServiceState::StartPending) == ServiceState::Stopped) {
    // The start call itself succeeded, so there is no error code to report and stepFailed does not
    // fit.
    print("Error: Cannot start service: it stopped while starting\n");
    failed_ = true;
    return;
  }
  print("OK\n");
}

void Runner::stopOpened(ScHandle service) {
  if (!services_.controlStop(service)) {
    // Saved at once, because the queryStatus below replaces the last error. If 1061 comes from a
    // service that is still running, the message must describe 1061 and not the query.
    const unsigned long code = services_.lastError();
    ServiceState state = ServiceState::Other;
    if (code == winerr::kServiceNotActive) {
      print("OK (not running)\n");
    } else if (code == winerr::kServiceCannotAcceptCtrl && services_.queryStatus(service, state) &&
               (state == ServiceState::Stopped || state == ServiceState::StopPending)) {
      // Already on its way down: wait for it like for our own stop.
      waitWhile(service, ServiceState::StopPending);
      print("OK (not running)\n");
    } else {
      stepFailed("Cannot stop service", code);
    }
    return;
  }
  // Waiting lets a following remove or start find the service stopped.
  waitWhile(service, ServiceState::StopPending);
  print("OK\n");
}

// Leaves a complete line in errorText, which the callers print without adding a prefix. A failed
// open gives the fixed text without the system's message.
bool Runner::writeShell(const std::string& value, std::string& errorText) {
  if (registry_.openKey() != 0) {
    errorText = kWinlogonLeadFail;
    return false;
  }
  const unsigned long code = registry_.writeShell(value);
  // Closed before the code is examined, so the key is released on both paths.
  registry_.closeKey();
  if (code != 0) {
    errorText = "Error: Cannot write value Shell " + message(code);
    return false;
  }
  return true;
}

// Config files come before the server's registration, and the server before the companion. A
// failed step returns at once, and what earlier steps created stays in place.
int Runner::install(unsigned targets, const ToolPaths& paths) {
  std::string errorText;
  if (targets & kTargetServer) {
    if (!writeConfigFiles(paths, errorText)) return halt(errorText);
    if (!installService(databaseServer(paths), errorText)) return halt(errorText);
  }
  if (targets & kTargetCompanion) {
    if (!installService(companionService(paths), errorText)) return halt(errorText);
  }
  if (targets & kTargetShell) {
    // Printed directly instead of through halt, so no "halt" line follows.
    if (!writeShell(shellValue(paths), errorText)) {
      print(errorText + "\n");
      return kExitInstallFailed;
    }
  }
  return kExitOk;
}

// Both services are stopped before either is deleted, the companion ahead of the server. A failed
// stop does not prevent the deletion, but the exit code is then 2 even if the deletion succeeds.
int Runner::remove(unsigned targets, const ToolPaths& paths) {
  if (targets & kTargetCompanion) operate(Operation::Stop, companionService(paths));
  if (targets & kTargetServer) operate(Operation::Stop, databaseServer(paths));
  if (targets & kTargetCompanion) operate(Operation::Remove, companionService(paths));
  if (targets & kTargetServer) operate(Operation::Remove, databaseServer(paths));
  if (targets & kTargetShell) {
    std::string errorText;
    if (!writeShell(kExplorerShell, errorText)) {
      print(errorText + "\n");
      failed_ = true;
    }
  }
  return sequenceResult();
}

// The server goes first here and last in stop, so the companion is started after it and stopped
// before it.
int Runner::start(unsigned targets, const ToolPaths& paths) {
  if (targets & kTargetServer) operate(Operation::Start, databaseServer(paths));
  if (targets & kTargetCompanion) operate(Operation::Start, companionService(paths));
  return sequenceResult();
}

int Runner::stop(unsigned targets, const ToolPaths& paths) {
  if (targets & kTargetCompanion) operate(Operation::Stop, companionService(paths));
  if (targets & kTargetServer) operate(Operation::Stop, databaseServer(paths));
  return sequenceResult();
}

}  // namespace

// The two words are read independently: "Db start" gives targets 1 and action 4, and "all" gives
// targets 1 | 2 = 3, which leaves the shell out. A missing or unknown action stays 0, which run
// answers with the usage text.
Command parseCommandLine(const std::vector<std::string>& args) {
  Command command;
  if (!args.empty()) {
    const std::string target = upperAscii(args[0]);
    if (target == "ALL") command.targets = kTargetServer | kTargetCompanion;
    else if (target == "DB") command.targets = kTargetServer;
    else if (target == "SERVICE") command.targets = kTargetCompanion;
    else if (target == "SHELL") command.targets = kTargetShell;
  }
  if (args.size() > 1) {
    const std::string action = upperAscii(args[1]);
    if (action == "INSTALL") command.action = kActionInstall;
    else if (action == "REMOVE") command.action = kActionRemove;
    else if (action == "START") command.action = kActionStart;
    else if (action == "STOP") command.action = kActionStop;
  }
  return command;
}

// For "C:\Tools\svcsetup.exe" the backward scan stops at nameStart 9, giving the folder
// "C:\Tools\", the name "svcsetup" and the drive "C:".
ToolPaths derivePaths(const std::string& executablePath) {
  ToolPaths paths;
  std::size_t nameStart = executablePath.size();
  while (nameStart > 0 && !isPathDelimiter(executablePath[nameStart - 1])) --nameStart;
  paths.toolFolder = executablePath.substr(0, nameStart);
  // Covers a folder that is empty or ends in a slash or colon, since the paths below are joined
  // without a separator.
  if (paths.toolFolder.empty() || paths.toolFolder.back() != '\\') paths.toolFolder += '\\';
  const std::string fileName = executablePath.substr(nameStart);
  // The last dot counts: "my.tool.exe" becomes "my.tool".
  const std::size_t dot = fileName.rfind('.');
  paths.toolName = dot == std::string::npos ? fileName : fileName.substr(0, dot);

  if (executablePath.size() >= 2 && executablePath[1] == ':') {
    paths.toolDrive = executablePath.substr(0, 2);
  } else if (executablePath.rfind("\\\\", 0) == 0) {
    // \\server\share: the drive is the share, up to the backslash after it.
    const std::size_t server = executablePath.find('\\', 2);
    // In "\\srv\tools\svcsetup.exe" the server name ends at index 5 and the share at 11, so the
    // drive is "\\srv\tools". Without a second backslash npos keeps the whole text.
    const std::size_t share =
        server == std::string::npos ? std::string::npos : executablePath.find('\\', server + 1);
    paths.toolDrive = executablePath.substr(0, share);
  }
  paths.serverFolder = paths.toolFolder + "Server\\";
  paths.serviceFolder = paths.toolFolder + "Service\\";
  return paths;
}

// The fields are filled by position and are all strings, so reordering ManagedService would still
// compile. The service name also appears as RemoteServiceName in firebirdConf; keep both equal.
ManagedService databaseServer(const ToolPaths& paths) {
  return {"QRNSserver", "QRNS Database Server", paths.serverFolder + "bin\\fbserver.exe"};
}

ManagedService companionService(const ToolPaths& paths) {
  return {"QRNS", "QRNSservice", paths.serviceFolder + "QRNSservice.exe"};
}

// With the default empty arguments the result still ends in the blank after the closing quote.
std::string serviceCommandLine(const std::string& executable, const std::string& arguments) {
  return "\"" + executable + "\" " + arguments;
}

std::string shellValue(const ToolPaths& paths) {
  return "\"" + paths.toolFolder + "QRNS.exe\" SHELL_MODE";
}

std::string usageText(const std::string& toolName) {
  return "Usage:\n"
         "  " + toolName + " <db|service|all>|<shell> <install|remove|start|stop>\n"
         "\n"
         "  db      - FireBird Database server\n"
         "  service - QRNS service\n"
         "  shell   - replace (restore) explorer\n";
}

// The line ends are spelled out as CR LF because writeFile stores exactly these bytes.
std::string firebirdConf(const ToolPaths& paths) {
  return "RootDirectory     = " + paths.serverFolder + "\r\n" +
         "TempDirectories   = " + paths.serverFolder + "temp\r\n" +
         "GuardianOption    = 0\r\n"
         "RemoteServiceName = QRNSserver\r\n"
         "RemoteServicePort = 30500     \r\n"
         "RemoteAuxPort     = 30501     \r\n";
}

std::string aliasesConf(const ToolPaths& paths) {
  return "FB_QRNS=" + paths.toolFolder + "Data\\qrnsdata.fdb\r\n";
}

// Lets a system text continue a line of ours: "Access is denied.\r\n" becomes "Access is denied".
// A text made up of such characters alone becomes empty.
std::string trimSystemMessage(std::string message) {
  while (!message.empty()) {
    const char last = message.back();
    if (last != ' ' && last != '\r' && last != '\n' && last != '.' && last != '\t') break;
    message.pop_back();
  }
  return message;
}

int run(const std::vector<std::string>& args, ServiceControl& services, ShellRegistry& registry,
        HostSystem& host, std::ostream& out) {
  const Command command = parseCommandLine(args);
  const ToolPaths paths = derivePaths(host.executablePath());
  // Decided before a Runner exists, so without an action no service, file or registry value is
  // touched.
  if (command.action == 0) {
    out << host.toConsole(usageText(paths.toolName));
    return kExitUsage;
  }
  Runner runner(services, registry, host, out);
  switch (command.action) {
    case kActionInstall: return runner.install(command.targets, paths);
    case kActionRemove: return runner.remove(command.targets, paths);
    case kActionStart: return runner.start(command.targets, paths);
    case kActionStop: return runner.stop(command.targets, paths);
    default: return kExitOk;
  }
}

}  // namespace svcsetup
