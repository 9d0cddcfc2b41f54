// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmark's own process holds and has spent, for the memory and
// idle figures.

#include <ctime>
#include <fstream>

inline double resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * 4096;
}

inline double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
