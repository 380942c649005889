// svcsetup: registers, starts, stops and removes the sibling product's Windows services and sets or
// restores the Winlogon shell. On any other system it says so and does nothing.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "unitSvcSetup_Core.h"
#include "unitSvcSetup_Win32.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  svcsetup::Win32ServiceControl services;
  svcsetup::Win32ShellRegistry registry;
  svcsetup::Win32Host host;
  return svcsetup::run(args, services, registry, host, std::cout);
}
#else
int main() {
  std::fputs("svcsetup manages Windows services and the Windows shell; "
             "it does nothing on this system.\n",
             stderr);
  return 1;
}
#endif
