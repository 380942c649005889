#include "benchPeakMemory.h"

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

std::int64_t RunPeakKiB(const QString& program, const QStringList& args, int* exitCode)
{
    if (exitCode) *exitCode = -1;
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // What the program prints is not the benchmark's output.
        if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives this child's own figures (ru_maxrss in KiB on Linux), not the largest of all.
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    if (exitCode && WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
    return std::int64_t(usage.ru_maxrss);
}
