// The Linux build of svcsetup touches nothing: it says what it is for and exits 1.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(SvcSetupNative, SaysItManagesWindowsServicesAndExits1) {
  for (const char* args : {"", " ALL INSTALL", " shell remove"}) {
    const std::string command = std::string("'" SVCSETUP_PROGRAM "'") + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
    EXPECT_NE(out.find("manages Windows services"), std::string::npos) << out;
  }
}

}  // namespace
