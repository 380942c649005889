#include "unitCli_Console.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace cliout {

namespace {

UINT g_previousOutputCodePage = 0;

// The console shows the bytes in its own code page: the tool writes UTF-8 (Russian texts), so a
// console it writes to shows UTF-8 while it runs and gets its own code page back at the end.
void RestoreOutputCodePage()
{
    if (g_previousOutputCodePage != 0) SetConsoleOutputCP(g_previousOutputCodePage);
}

}  // namespace

void KeepOutputBytes()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const UINT current = GetConsoleOutputCP();  // 0 without a console (a pipe, a file)
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        g_previousOutputCodePage = current;
        std::atexit(RestoreOutputCodePage);
    }
}

bool ErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace cliout
