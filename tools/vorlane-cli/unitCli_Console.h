#pragma once
// The tool's standard output and error carry exactly the bytes it writes: line ends are '\n' and a
// printed file keeps its own CR LF on every system. On Windows the C streams start in text mode,
// which turns each '\n' into CR LF (and a file's CR LF into CR CR LF).

namespace cliout {

// Puts stdout and stderr into byte mode and, on a Windows console, shows UTF-8 while the tool runs;
// called once before anything is written.
void KeepOutputBytes();

// Whether standard error is a terminal (a progress line may be redrawn there); false for a pipe or a file.
bool ErrorIsTerminal();

}  // namespace cliout
