#include "unitCli_Console.h"

#include <unistd.h>

namespace cliout {

// POSIX streams have no text mode: what is written is what arrives.
void KeepOutputBytes() {}

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace cliout
