// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluates the text read from standard input again and again with less and
// less memory, for tests of running out of memory in a process of its own:
//   helper_evaluator_memory STEP MOST
// First without a limit, then with the address space limited to what the
// process uses plus 0, STEP, 2 * STEP, ... up to MOST bytes. Writes one line
// per evaluation: the headroom ("none" for the first) and the outcome as the
// display would show it, shortened by outcome_digest. Exits 0; any other end
// (a signal, an abort) is the fault that the tests look for.
#include "evaluator.h"
#include "memory_support.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STEP MOST < TEXT\n", argv[0]);
        return 2;
    }
    const rlim_t step = std::stoull(argv[1]);
    const rlim_t most = std::stoull(argv[2]);
    const std::string text((std::istreambuf_iterator<char>(std::cin)),
                           std::istreambuf_iterator<char>());
    std::printf("none %s\n", outcome_digest(outcome_text(evaluate_expression(text))).c_str());
    for (rlim_t headroom = 0; step > 0 && headroom <= most; headroom += step) {
        if (!limit_address_space(address_space_in_use() + headroom)) {
            std::perror("setrlimit");
            return 2;
        }
        std::string shown = outcome_text(evaluate_expression(text));
        if (!limit_address_space(RLIM_INFINITY)) {
            std::perror("setrlimit");
            return 2;
        }
        std::printf("%llu %s\n", static_cast<unsigned long long>(headroom),
                    outcome_digest(shown).c_str());
    }
    return 0;
}
