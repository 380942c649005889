/*
 * Reads a process's kernel and user times through a short-lived query handle and adds them.
 */
#include "benchProcessCpu.h"

#include <windows.h>

std::int64_t ProcessCpuMs(std::int64_t pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return -1;
    FILETIME created, ended, kernel, user;
    const BOOL ok = GetProcessTimes(process, &created, &ended, &kernel, &user);
    CloseHandle(process);
    if (!ok) return -1;
    // FILETIME counts 100 ns units, 10000 to the millisecond; each time is cut down separately, so
    // 156250 gives 15.
    auto ms = [](const FILETIME& t) { return ((std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
    return ms(kernel) + ms(user);
}
