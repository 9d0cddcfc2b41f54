// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of running out of memory share with their helper programs:
// limiting the address space of the process, and a short form of an outcome
// that may have a million digits.

#include <sys/resource.h>

#include <fstream>
#include <string>

// The address space the process uses now, in bytes (0 when unknown).
inline rlim_t address_space_in_use()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Limits the address space to `bytes` (RLIM_INFINITY: up to the hard limit
// again). Only the soft limit changes, so the process can raise it again.
inline bool limit_address_space(rlim_t bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The display text itself when short; otherwise its length, its first and
// its last digits.
inline std::string outcome_digest(const std::string& shown)
{
    if (shown.size() <= 60)
        return shown;
    return std::to_string(shown.size()) + " characters " + shown.substr(0, 20) + "..." +
           shown.substr(shown.size() - 20);
}
