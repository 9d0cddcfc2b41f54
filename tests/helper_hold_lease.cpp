// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a file whose reading blocks: holds a write lease on it, so that
// every other open of the file waits until the lease ends. The kernel asks
// the holder to let go (SIGIO), which this helper ignores; it lets go after
// SECONDS, or earlier when it is ended. Prints "holding" once it holds the
// lease.
//   helper_hold_lease FILE SECONDS
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: helper_hold_lease FILE SECONDS\n", stderr);
        return 2;
    }
    std::signal(SIGIO, SIG_IGN);
    // A write lease needs the only open of the file, for writing.
    const int fd = ::open(argv[1], O_RDWR);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        std::fprintf(stderr, "helper_hold_lease: no lease on %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    ::sleep(static_cast<unsigned>(std::atoi(argv[2])));
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return 0;
}
