#pragma once
// The CPU time (user and system) a running process has used so far, in milliseconds; -1 when it
// cannot be read.
#include <cstdint>

std::int64_t ProcessCpuMs(std::int64_t pid);
