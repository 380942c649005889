/*
 * Starts the program as a child process, waits for its end without a time limit, then reads its
 * peak working set and exit code through the still open handle.
 */
#include "benchPeakMemory.h"

#include <windows.h>
#include <psapi.h>

std::int64_t RunPeakKiB(const QString& program, const QStringList& args, int* exitCode)
{
    if (exitCode) *exitCode = -1;
    QString line = QLatin1Char('"') + program + QLatin1Char('"');
    for (const QString& a : args) line += QStringLiteral(" \"") + a + QLatin1Char('"');
    // CreateProcessW may write into the command line it is given, so it needs this modifiable
    // buffer.
    std::wstring command = line.toStdWString();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    std::int64_t peak = -1;
    // Bytes to KiB: 52428800 gives 51200. A failed query leaves -1, though the program ran.
    if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters)) peak = std::int64_t(counters.PeakWorkingSetSize / 1024);
    DWORD code = 0;
    if (exitCode && GetExitCodeProcess(pi.hProcess, &code)) *exitCode = int(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return peak;
}
