// The install/remove/start/stop sequences on the in-memory machine: the edge cases one by one, then
// every target x action x machine state with a failure injected at each call the run makes.

#include "unitSvcSetup_Core.h"
#include "unitSvcSetup_MemoryMachine.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace svcsetup;
using svcsetup::testing::MemoryMachine;

namespace {

// Ends with a backslash so that names can be appended directly. The spaces in it are the reason
// the command lines checked below are quoted.
const char kFolder[] = "C:\\Program Files\\QRNS Tools\\";
const std::string kServerExe = std::string(kFolder) + "Server\\bin\\fbserver.exe";
const std::string kCompanionExe = std::string(kFolder) + "Service\\QRNSservice.exe";
const std::string kServerConf = std::string(kFolder) + "Server\\firebird.conf";
const std::string kAliases = std::string(kFolder) + "Server\\aliases.conf";
const std::string kMsg = std::string(kFolder) + "Server\\firebird.msg";

enum class Start { Fresh, Installed, Running };

// A workstation with the tool's folder laid out: both programs and the message file present.
void prepare(MemoryMachine& m, Start start = Start::Fresh) {
  m.exePath = std::string(kFolder) + "svcsetup.exe";
  m.addFile(m.exePath);
  m.addFile(kServerExe);
  m.addFile(kCompanionExe);
  m.addFile(kMsg, "messages");
  if (start != Start::Fresh) {
    const ServiceState state = start == Start::Running ? ServiceState::Running : ServiceState::Stopped;
    // The command line has the form an install writes, a quoted path and a trailing space, so a
    // prepared machine looks like one the tool has set up.
    m.services["QRNSserver"] = {"QRNS Database Server", "\"" + kServerExe + "\" ", state};
    m.services["QRNS"] = {"QRNSservice", "\"" + kCompanionExe + "\" ", state};
  }
}

struct Result {
  int code;
  std::string out;
};

Result runTool(MemoryMachine& m, std::vector<std::string> args) {
  std::ostringstream out;
  // The one machine fills all three roles that run asks for, so files, services and the shell
  // share one state and one call log.
  const int code = run(args, m, m, m, out);
  return {code, out.str()};
}

TEST(SvcSetupSequences, InstallAllOnAFreshMachine) {
  MemoryMachine m;
  prepare(m);
  const Result r = runTool(m, {"ALL", "INSTALL"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Install service \"QRNS Database Server\" OK\n"
            "Install service \"QRNSservice\" OK\n");
  EXPECT_EQ(m.files[kServerConf], firebirdConf(derivePaths(m.exePath)));
  EXPECT_EQ(m.files[kAliases], aliasesConf(derivePaths(m.exePath)));
  EXPECT_EQ(m.files["C:\\firebird.msg"], "messages");
  ASSERT_EQ(m.services.size(), 2u);
  EXPECT_EQ(m.services["QRNSserver"].commandLine, "\"" + kServerExe + "\" ");
  EXPECT_EQ(m.services["QRNS"].commandLine, "\"" + kCompanionExe + "\" ");
  // Installing does not start a service; that takes a separate start action.
  EXPECT_EQ(m.services["QRNS"].state, ServiceState::Stopped);
  // ALL covers the two services and leaves the shell alone, which has a target of its own.
  EXPECT_EQ(m.shell, "explorer.exe");
  // Every handle the run opened is closed again, and the next check adds that none was closed
  // wrongly.
  EXPECT_EQ(m.openHandles(), 0);
  EXPECT_EQ(m.badCloses, 0);
}

TEST(SvcSetupSequences, MissingServerProgramHaltsAfterTheFiles) {
  for (const char* target : {"DB", "ALL"}) {
    MemoryMachine m;
    prepare(m);
    // The companion program is still there, so with ALL the only reason it is not installed is
    // that the run halted at the server.
    m.files.erase(kServerExe);
    const Result r = runTool(m, {target, "install"});
    EXPECT_EQ(r.code, kExitInstallFailed) << target;
    EXPECT_EQ(r.out, "Install service \"QRNS Database Server\" Error: Executable file not found: " +
                         kServerExe + "\nhalt\n")
        << target;
    // The configuration and message files are written before the program is looked for, and a
    // failed install does not take them back.
    EXPECT_TRUE(m.files.count(kServerConf) && m.files.count(kAliases)) << target;
    EXPECT_TRUE(m.files.count("C:\\firebird.msg")) << target;
    EXPECT_TRUE(m.services.empty()) << target << ": the companion must not be installed";
  }
}

TEST(SvcSetupSequences, MissingMessageFileIsNoError) {
  MemoryMachine m;
  prepare(m);
  // The copy to the drive root then has no source. The install goes on and the output does not
  // mention it.
  m.files.erase(kMsg);
  const Result r = runTool(m, {"db", "install"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "Install service \"QRNS Database Server\" OK\n");
  EXPECT_FALSE(m.files.count("C:\\firebird.msg"));
}

TEST(SvcSetupSequences, ConfigFolderMissingEndsBeforeAnyService) {
  MemoryMachine m;
  m.exePath = std::string(kFolder) + "svcsetup.exe";
  m.addFile(m.exePath);
  // Without a file below Server the folder does not exist, so the first configuration file fails
  // with 3, the Windows code for a path not found.
  m.addFile(kCompanionExe);  // no Server folder at all
  const Result r = runTool(m, {"all", "install"});
  EXPECT_EQ(r.code, kExitInstallFailed);
  EXPECT_EQ(r.out, "Error: Cannot write file " + kServerConf + " System error 3\nhalt\n");
  EXPECT_TRUE(m.services.empty());
  // The run ended before it opened the service manager, so it cannot have changed a service.
  for (const std::string& call : m.calls) EXPECT_NE(call, "openManager");
}

TEST(SvcSetupSequences, RemoveAllWhenStoppedRemovesCompanionFirst) {
  MemoryMachine m;
  prepare(m, Start::Installed);
  // Both services are stopped before either is removed, in the reverse of the install order.
  const Result r = runTool(m, {"ALL", "REMOVE"});
  // Stopping a stopped service is no failure (mended: it printed an error before).
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Stop service \"QRNSservice\" OK (not running)\n"
            "Stop service \"QRNS Database Server\" OK (not running)\n"
            "Remove service \"QRNSservice\" OK\n"
            "Remove service \"QRNS Database Server\" OK\n");
  EXPECT_TRUE(m.services.empty());
  EXPECT_TRUE(m.files.count(kServerExe));
}

TEST(SvcSetupSequences, RemoveRunningServicesStopsThemFirst) {
  MemoryMachine m;
  prepare(m, Start::Running);
  // Makes a stopping service report itself as pending for a while, so the run has to ask again
  // with pauses in between before it removes anything.
  m.pendingQueries = 3;
  const Result r = runTool(m, {"all", "remove"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Stop service \"QRNSservice\" OK\n"
            "Stop service \"QRNS Database Server\" OK\n"
            "Remove service \"QRNSservice\" OK\n"
            "Remove service \"QRNS Database Server\" OK\n");
  EXPECT_TRUE(m.services.empty());
  EXPECT_EQ(m.pauses, 4) << "each stop waits until the service has stopped";
}

TEST(SvcSetupSequences, StartOrderAndBenignRepeat) {
  MemoryMachine m;
  prepare(m, Start::Installed);
  // The database server starts first and stops last, so the companion never runs in these
  // sequences without it.
  Result r = runTool(m, {"all", "start"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Start service \"QRNS Database Server\" OK\n"
            "Start service \"QRNSservice\" OK\n");
  EXPECT_EQ(m.services["QRNS"].state, ServiceState::Running);
  // Runs on the same machine, where both services are now up. A repeated start is a success with a
  // note, not an error.
  r = runTool(m, {"all", "start"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Start service \"QRNS Database Server\" OK (already running)\n"
            "Start service \"QRNSservice\" OK (already running)\n");
  r = runTool(m, {"All", "Stop"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out,
            "Stop service \"QRNSservice\" OK\n"
            "Stop service \"QRNS Database Server\" OK\n");
  EXPECT_EQ(m.services["QRNSserver"].state, ServiceState::Stopped);
}

TEST(SvcSetupSequences, ServiceEndingWhileStartingIsAFailure) {
  MemoryMachine m;
  prepare(m, Start::Installed);
  // The start request is accepted but the service is down when its state is asked for, so the run
  // may not take the accepted request as success.
  m.servicesDieOnStart = true;
  const Result r = runTool(m, {"service", "start"});
  EXPECT_EQ(r.code, kExitStepFailed);
  EXPECT_EQ(r.out,
            "Start service \"QRNSservice\" Error: Cannot start service: it stopped while starting\n");
}

TEST(SvcSetupSequences, StopWhileStopPendingWaits) {
  MemoryMachine m;
  prepare(m, Start::Installed);
  // The service is already on its way down before the run begins, so the tool has to wait for the
  // end of a stop it did not ask for.
  m.services["QRNS"].state = ServiceState::StopPending;
  m.pendingQueries = 2;
  const Result r = runTool(m, {"service", "stop"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "Stop service \"QRNSservice\" OK (not running)\n");
}

TEST(SvcSetupSequences, NotInstalledIsAFailureNamingTheStep) {
  MemoryMachine m;
  prepare(m);
  const Result r = runTool(m, {"service", "stop"});
  EXPECT_EQ(r.code, kExitStepFailed);
  // 1060 is the Windows code for a service that is not installed. The line still begins with the
  // step and the service, so the user sees what failed.
  EXPECT_EQ(r.out, "Stop service \"QRNSservice\" Error: Cannot open service System error 1060\n");
}

TEST(SvcSetupSequences, ShellReplacedRestoredAndLeftByStart) {
  MemoryMachine m;
  prepare(m);
  Result r = runTool(m, {"SHELL", "INSTALL"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "");
  // The program path is quoted because its folder contains spaces, and the argument stays outside
  // the quotes.
  EXPECT_EQ(m.shell, "\"" + std::string(kFolder) + "QRNS.exe\" SHELL_MODE");
  r = runTool(m, {"shell", "start"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "");
  // Start has no meaning for the shell target: it succeeds, prints nothing and leaves the value as
  // the install wrote it.
  EXPECT_EQ(m.shell, "\"" + std::string(kFolder) + "QRNS.exe\" SHELL_MODE");
  r = runTool(m, {"Shell", "Remove"});
  EXPECT_EQ(r.code, kExitOk);
  // Removing writes a fixed value and does not bring back a saved one; the capital E differs from
  // the "explorer.exe" the machine began with.
  EXPECT_EQ(m.shell, "Explorer.exe");
  EXPECT_TRUE(m.services.empty());
}

TEST(SvcSetupSequences, ShellKeyMissing) {
  for (const char* action : {"install", "remove"}) {
    MemoryMachine m;
    prepare(m);
    m.winlogonKeyExists = false;
    const Result r = runTool(m, {"shell", action});
    EXPECT_EQ(r.out, "Cannot open key\n") << action;
    // The text is the same for both actions, so the exit code alone tells a failed install from a
    // failed removal.
    EXPECT_EQ(r.code, std::string(action) == "install" ? kExitInstallFailed : kExitStepFailed);
    EXPECT_EQ(m.shell, "explorer.exe");
  }
}

TEST(SvcSetupSequences, UsageAndUnknownTarget) {
  // No arguments, a single one, an unknown action, and an unknown action with an unknown target.
  // Each prints the usage text before the machine is touched.
  const std::vector<std::vector<std::string>> usage = {{}, {"all"}, {"all", "restart"}, {"x", "y"}};
  for (const auto& args : usage) {
    MemoryMachine m;
    prepare(m);
    const Result r = runTool(m, args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_EQ(r.out, usageText("svcsetup"));
    EXPECT_TRUE(m.calls.empty());
  }
  for (const char* action : {"install", "remove", "start", "stop"}) {
    MemoryMachine m;
    prepare(m);
    // With a valid action an unknown target is no usage error: no step matches it, so the run does
    // nothing and exits with success.
    const Result r = runTool(m, {"everything", action});
    EXPECT_EQ(r.code, kExitOk) << action;
    EXPECT_EQ(r.out, "") << action;
    EXPECT_TRUE(m.calls.empty()) << action;
  }
}

TEST(SvcSetupSequences, ConsoleGetsTheOemCodePage) {
  MemoryMachine m;
  m.exePath = "C:\\\xD1\xEB\xF3\xE6\xE1\xFB\\svcsetup.exe";  // "Службы" in Windows-1251
  // The machine has no program file, so the install fails and its message has to quote the path,
  // which brings the non-ASCII folder name into the output.
  const Result r = runTool(m, {"service", "install"});
  EXPECT_EQ(r.code, kExitInstallFailed);
  // The same word in code page 866.
  EXPECT_NE(r.out.find("C:\\\x91\xAB\xE3\xA6\xA1\xEB\\Service\\QRNSservice.exe"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("\xD1\xEB"), std::string::npos);
}

// --- every target x action x machine state, with a failure at each call ----------------------

struct CellResult {
  Result result;
  std::vector<std::string> calls;
  int openHandles;
  int badCloses;
};

// failAt is the zero-based place of the call that is to fail, and -1 injects no failure. Each cell
// gets a new machine, so no run sees the effects of another.
CellResult runCell(Start start, const std::string& target, const std::string& action, int failAt) {
  MemoryMachine m;
  prepare(m, start);
  m.failAt = failAt;
  // A braced list is evaluated from left to right, so the tool has finished before the call log
  // and the handle counts are read. Moving the result to a later place would record the state
  // before the run.
  CellResult cell{runTool(m, {target, action}), m.calls, m.openHandles(), m.badCloses};
  return cell;
}

// What the run should end with on a machine without injected failures.
int expectedCleanExit(Start start, const std::string& target, const std::string& action) {
  // These targets touch no service, so the state of the machine makes no difference to them.
  if (target == "BOGUS" || target == "SHELL") return kExitOk;
  if (action == "INSTALL") return start == Start::Fresh ? kExitOk : kExitInstallFailed;  // exists
  return start == Start::Fresh ? kExitStepFailed : kExitOk;  // not installed: open fails
}

// Counts the steps that announced themselves. The quote in the search text matters: a line such as
// Stop service "QRNSservice" Error: Cannot open service System error 1060 counts once, because the
// second "service" has no quote after it.
std::size_t leadIns(const std::string& out) {
  std::size_t n = 0;
  for (std::size_t at = out.find(" service \""); at != std::string::npos;
       at = out.find(" service \"", at + 1)) {
    ++n;
  }
  return n;
}

TEST(SvcSetupFaultTable, EveryTargetActionAndFailedCall) {
  const char* const targets[] = {"ALL", "DB", "SERVICE", "SHELL", "BOGUS"};
  const char* const actions[] = {"INSTALL", "REMOVE", "START", "STOP"};
  const Start starts[] = {Start::Fresh, Start::Installed, Start::Running};
  int injectedRuns = 0;
  for (const Start start : starts) {
    for (const std::string target : targets) {
      for (const std::string action : actions) {
        const std::string name =
            target + " " + action + " on machine state " + std::to_string(static_cast<int>(start));
        const CellResult clean = runCell(start, target, action, -1);
        // Fatal, because the injected runs below take their number of calls and their expected
        // output from this run.
        ASSERT_EQ(clean.result.code, expectedCleanExit(start, target, action))
            << name << "\n" << clean.result.out;
        EXPECT_EQ(clean.openHandles, 0) << name;
        EXPECT_EQ(clean.badCloses, 0) << name;

        // Up to the failing call an injected run does the same as the clean one, so each index in
        // the clean log is reached. A clean run with no calls, as for BOGUS, has nothing to
        // inject.
        for (int failAt = 0; failAt < static_cast<int>(clean.calls.size()); ++failAt) {
          ++injectedRuns;
          const CellResult cell = runCell(start, target, action, failAt);
          const std::string& failed = cell.calls.at(failAt);
          const std::string where = name + ", failed call " + std::to_string(failAt) + " " + failed;
          // Checked for each failed call, as a run that breaks off halfway still has to close what
          // it had opened.
          EXPECT_EQ(cell.openHandles, 0) << where;
          EXPECT_EQ(cell.badCloses, 0) << where;
          if (failed == "copyFile" || failed == "queryStatus") {
            // The message copy is a convenience, the status query only shortens a wait.
            EXPECT_EQ(cell.result.code, clean.result.code) << where << "\n" << cell.result.out;
            continue;
          }
          // A real failure: reported, named, and the exit code says so.
          const int expected = action == "INSTALL" ? kExitInstallFailed : kExitStepFailed;
          EXPECT_EQ(cell.result.code, expected) << where << "\n" << cell.result.out;
          const bool named = cell.result.out.find("Error: ") != std::string::npos ||
                             cell.result.out.find("Cannot open key") != std::string::npos;
          EXPECT_TRUE(named) << where << "\n" << cell.result.out;
          // Calls 0 to failAt were made, which is failAt + 1 in all. With failAt 2 the log has to
          // end after three entries.
          if (action == "INSTALL") {
            // Nothing after the failed step is done.
            EXPECT_EQ(cell.calls.size(), static_cast<std::size_t>(failAt) + 1) << where;
            // A failed shell install ends without the halt line; its output for a missing key is
            // the single line "Cannot open key".
            if (failed != "writeShell" && failed != "openKey") {
              EXPECT_NE(cell.result.out.find("halt\n"), std::string::npos) << where;
            }
          } else {
            // The sequence goes on: every step still says what it does.
            EXPECT_EQ(leadIns(cell.result.out), leadIns(clean.result.out)) << where;
          }
        }
      }
    }
  }
  // Guards the table itself: if the call log stayed empty, the inner loop would check nothing and
  // the test would still pass.
  EXPECT_GT(injectedRuns, 100);
}

}  // namespace
