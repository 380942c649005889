// The command line, the paths taken from the tool's location and the texts and files it writes.

#include "unitSvcSetup_Core.h"

#include <gtest/gtest.h>

using namespace svcsetup;

namespace {

// One row holds the words handed to the parser and the two values expected back. Zero in either
// field stands for a word that was missing or not recognised.
struct ParseCase {
  std::vector<std::string> args;
  unsigned targets;
  unsigned action;
};

// Position decides the meaning: the first word can only choose targets and the second only an
// action, so {"install", "all"} gives 0 and 0. An unknown word zeroes its own half alone, as
// {"database", "start"} still yields kActionStart. Words after the second are ignored, and blanks
// are not trimmed, so " all" matches nothing.
TEST(SvcSetupCommandLine, WordsWithoutRegardToCase) {
  const ParseCase cases[] = {
      {{}, 0, 0},
      {{"ALL"}, kTargetServer | kTargetCompanion, 0},
      {{"all", "install"}, kTargetServer | kTargetCompanion, kActionInstall},
      {{"Db", "Remove"}, kTargetServer, kActionRemove},
      {{"sErViCe", "START"}, kTargetCompanion, kActionStart},
      {{"shell", "stop"}, kTargetShell, kActionStop},
      {{"SHELL", "INSTALL", "extra", "words"}, kTargetShell, kActionInstall},
      {{"database", "start"}, 0, kActionStart},
      {{"all", "restart"}, kTargetServer | kTargetCompanion, 0},
      {{"install", "all"}, 0, 0},
      {{" all", "install"}, 0, kActionInstall},
      {{"", "stop"}, 0, kActionStop},
  };
  for (const ParseCase& c : cases) {
    const Command command = parseCommandLine(c.args);
    EXPECT_EQ(command.targets, c.targets) << testing::PrintToString(c.args);
    EXPECT_EQ(command.action, c.action) << testing::PrintToString(c.args);
  }
}

struct PathCase {
  std::string exe, folder, drive, name;
};

// The folder keeps its trailing backslash, which lets the other paths be built by plain
// concatenation. Only the last extension is dropped, so svc.setup.exe gives svc.setup, and a name
// without one stays whole. For a network path the server and share together take the place of the
// drive letter.
TEST(SvcSetupPaths, FromTheExecutablePath) {
  const PathCase cases[] = {
      {"C:\\Tools\\svcsetup.exe", "C:\\Tools\\", "C:", "svcsetup"},
      {"D:\\Program Files\\QRNS Tools\\svc.setup.exe", "D:\\Program Files\\QRNS Tools\\", "D:",
       "svc.setup"},
      {"C:\\svcsetup.exe", "C:\\", "C:", "svcsetup"},
      {"C:\\Tools\\svcsetup", "C:\\Tools\\", "C:", "svcsetup"},
      {"\\\\server\\share\\qrns\\svcsetup.exe", "\\\\server\\share\\qrns\\", "\\\\server\\share",
       "svcsetup"},
  };
  for (const PathCase& c : cases) {
    const ToolPaths paths = derivePaths(c.exe);
    EXPECT_EQ(paths.toolFolder, c.folder) << c.exe;
    EXPECT_EQ(paths.toolDrive, c.drive) << c.exe;
    EXPECT_EQ(paths.toolName, c.name) << c.exe;
    EXPECT_EQ(paths.serverFolder, c.folder + "Server\\") << c.exe;
    EXPECT_EQ(paths.serviceFolder, c.folder + "Service\\") << c.exe;
  }
}

// The executable is held without quotes; serviceCommandLine adds them, along with a blank after
// the closing quote that belongs to the expected text. In the shell value SHELL_MODE must stay
// outside the quotes to be an argument.
TEST(SvcSetupPaths, ServicesAndShellValueQuoteTheProgram) {
  const ToolPaths paths = derivePaths("C:\\Program Files\\QRNS\\svcsetup.exe");
  const ManagedService server = databaseServer(paths);
  EXPECT_EQ(server.name, "QRNSserver");
  EXPECT_EQ(server.displayName, "QRNS Database Server");
  EXPECT_EQ(server.executable, "C:\\Program Files\\QRNS\\Server\\bin\\fbserver.exe");
  const ManagedService companion = companionService(paths);
  EXPECT_EQ(companion.name, "QRNS");
  EXPECT_EQ(companion.displayName, "QRNSservice");
  EXPECT_EQ(companion.executable, "C:\\Program Files\\QRNS\\Service\\QRNSservice.exe");
  // Unquoted, the manager would try "C:\Program.exe" first.
  EXPECT_EQ(serviceCommandLine(server.executable),
            "\"C:\\Program Files\\QRNS\\Server\\bin\\fbserver.exe\" ");
  EXPECT_EQ(shellValue(paths), "\"C:\\Program Files\\QRNS\\QRNS.exe\" SHELL_MODE");
}

TEST(SvcSetupTexts, UsageSixLines) {
  EXPECT_EQ(usageText("svcsetup"),
            "Usage:\n"
            "  svcsetup <db|service|all>|<shell> <install|remove|start|stop>\n"
            "\n"
            "  db      - FireBird Database server\n"
            "  service - QRNS service\n"
            "  shell   - replace (restore) explorer\n");
}

// The folder contains a blank to show that paths go into these files unquoted. The comparison is
// exact, so the CRLF line ends and the padding after the port numbers count too.
TEST(SvcSetupTexts, FirebirdFiles) {
  const ToolPaths paths = derivePaths("E:\\Q R\\svcsetup.exe");
  EXPECT_EQ(firebirdConf(paths),
            "RootDirectory     = E:\\Q R\\Server\\\r\n"
            "TempDirectories   = E:\\Q R\\Server\\temp\r\n"
            "GuardianOption    = 0\r\n"
            "RemoteServiceName = QRNSserver\r\n"
            "RemoteServicePort = 30500     \r\n"
            "RemoteAuxPort     = 30501     \r\n");
  EXPECT_EQ(aliasesConf(paths), "FB_QRNS=E:\\Q R\\Data\\qrnsdata.fdb\r\n");
}

// Full stops, blanks and line breaks are stripped from the end in any mixture, while those inside
// the text stay: "Version 1.2 ...  " becomes "Version 1.2". Text made of nothing else ends up
// empty.
TEST(SvcSetupTexts, SystemMessageTrimmed) {
  const std::pair<std::string, std::string> cases[] = {
      {"Access is denied.\r\n", "Access is denied"},
      {"The service did not respond. \r\n", "The service did not respond"},
      {"Version 1.2 ...  ", "Version 1.2"},
      {"No end", "No end"},
      {"...\r\n", ""},
      {"", ""},
  };
  for (const auto& [raw, trimmed] : cases) EXPECT_EQ(trimSystemMessage(raw), trimmed) << raw;
}

}  // namespace
