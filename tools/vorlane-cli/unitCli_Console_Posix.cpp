#include "unitCli_Console.h"

namespace cliout {

// POSIX streams have no text mode: what is written is what arrives.
void KeepOutputBytes() {}

}  // namespace cliout
