// SPDX-License-Identifier: GPL-3.0-or-later
// Writes console lines the way the program's handlers do, as fast as it
// can, for tests of a standard output that is not being read:
//   helper_console_flood wait COUNT BYTES   COUNT lines of BYTES bytes each
//                                           (line break included), then
//                                           "written" on stderr, then waits
//                                           for a line on stdin and ends
//   helper_console_flood exit COUNT BYTES   the same, but ends at once
// Line i is "line i " followed by one letter repeated up to its length.
#include "console.h"
#include "handlers.h"
#include "values.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    prepare_standard_output();
    if (argc != 4)
        return 2;
    const std::string mode = argv[1];
    const long count = std::atol(argv[2]);
    const long bytes = std::atol(argv[3]);
    for (long i = 0; i < count; ++i) {
        std::string text = "line " + std::to_string(i) + " ";
        text.resize(static_cast<std::size_t>(bytes - 1), static_cast<char>('a' + i % 26));
        run_handler("flood", [&] { write_console_line({text}); });
    }
    std::fprintf(stderr, "written\n");
    std::fflush(stderr);
    if (mode == "wait") {
        char buffer[16];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return 3;
    }
    return 0;
}
