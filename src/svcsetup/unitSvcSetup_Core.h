#pragma once
// The service setup tool's logic, free of any system call: the command line, the paths taken from
// the tool's own location, the Firebird files, and the install/remove/start/stop sequences over
// the seams of unitSvcSetup_Interfaces.h. The same code runs on Windows and in the Linux tests.

#include "unitSvcSetup_Interfaces.h"

#include <ostream>
#include <string>
#include <vector>

namespace svcsetup {

// Targets and actions, as flag sets built from the command line.
enum Target : unsigned { kTargetServer = 1, kTargetCompanion = 2, kTargetShell = 4 };
enum Action : unsigned { kActionInstall = 1, kActionRemove = 2, kActionStart = 4, kActionStop = 8 };

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;          // no action word: the usage text was printed
constexpr int kExitInstallFailed = 1;  // an install step failed (the tool halted at it)
constexpr int kExitStepFailed = 2;     // a remove, start or stop step failed (the sequence went on)

struct Command {
  unsigned targets = 0;
  unsigned action = 0;
};

// Parameter 1 is the target word, parameter 2 the action word, both without regard to case;
// further parameters are ignored. Unknown words give an empty set.
Command parseCommandLine(const std::vector<std::string>& args);

// Paths derived from the executable's full path. Folders end with a backslash.
struct ToolPaths {
  std::string toolFolder;     // "C:\Tools\"
  std::string toolDrive;      // "C:" (or "\\server\share" for a UNC path)
  std::string toolName;       // "svcsetup"
  std::string serverFolder;   // tool folder + "Server\"
  std::string serviceFolder;  // tool folder + "Service\"
};
ToolPaths derivePaths(const std::string& executablePath);

// One service the tool manages.
struct ManagedService {
  std::string name;
  std::string displayName;
  std::string executable;  // full path
};
ManagedService databaseServer(const ToolPaths& paths);
ManagedService companionService(const ToolPaths& paths);

// The command line registered with the manager: the executable path in double quotes (a folder
// with blanks must not let the manager start "C:\Program.exe"), one blank, the (empty) arguments.
std::string serviceCommandLine(const std::string& executable, const std::string& arguments = {});
// The kiosk shell value: the companion program, quoted, with its shell switch.
std::string shellValue(const ToolPaths& paths);
inline constexpr const char* kExplorerShell = "Explorer.exe";

std::string usageText(const std::string& toolName);
std::string firebirdConf(const ToolPaths& paths);
std::string aliasesConf(const ToolPaths& paths);

// A system message without trailing blanks, line breaks and full stops.
std::string trimSystemMessage(std::string message);

// Runs the tool: parses args (without the program name), does the sequence, writes the console
// text to out (already in the console's code page) and returns the exit code.
int run(const std::vector<std::string>& args, ServiceControl& services, ShellRegistry& registry,
        HostSystem& host, std::ostream& out);

}  // namespace svcsetup
