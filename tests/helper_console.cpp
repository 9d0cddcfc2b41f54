// SPDX-License-Identifier: GPL-3.0-or-later
// Writes console lines the way the program's handlers do, for tests of how
// write_console_line behaves with unusual standard outputs:
//   helper_console lines     two lines, then "still running" on stderr
//   helper_console gone      waits until the reader of its stdout pipe has
//                            gone, then writes (the write fails), then
//                            "still running" on stderr
//   helper_console live      one line, then waits for a line on stdin
#include "console.h"
#include "handlers.h"
#include "values.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// True once the read end of the pipe on fd 1 is closed (poll reports an
// error condition on the write end), within ten seconds.
bool reader_gone()
{
    for (int i = 0; i < 100; ++i) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (::poll(&out, 1, 100) > 0 && (out.revents & POLLERR))
            return true;
        // A pipe with room is ready at once: wait here instead, or the ten
        // seconds pass in a moment while the reader is still starting up.
        ::usleep(100'000);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    prepare_standard_output();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gone" && !reader_gone()) {
        std::fprintf(stderr, "the reader did not go away\n");
        return 2;
    }
    run_handler("first_line", [] { write_console_line({"first", 1}); });
    if (mode == "live") {
        char buffer[16];
        return ::read(STDIN_FILENO, buffer, sizeof buffer) > 0 ? 0 : 3;
    }
    run_handler("second_line", [] { write_console_line({"second", 2.5}); });
    std::fprintf(stderr, "still running\n");
    return 0;
}
