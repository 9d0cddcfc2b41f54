// SPDX-License-Identifier: GPL-3.0-or-later
// Prints four lottery draws, one a line, as a fresh run of the program
// would draw them.

#include "lottery.h"

#include <cstdio>
#include <numeric>
#include <vector>

int main()
{
    std::vector<int> pool(42);
    std::iota(pool.begin(), pool.end(), 1);
    for (int draw = 0; draw < 4; ++draw) {
        for (int n : draw_distinct(pool, 6))
            std::printf("%d ", n);
        std::printf("\n");
    }
    return 0;
}
