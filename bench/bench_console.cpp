// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one console line for the caller (the GUI thread), with standard
// output a regular file, a pipe whose reader keeps up, and a pipe nobody
// reads; and how soon a line reaches a reader that waits for it. Each beside
// its reference in the same run: the same line written by the caller itself
// with one write(2) (`BM_write_*`, what an unbuffered printf costs).
// No widget takes part, so accessibility has nothing to change here.
#include "values.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

const std::string text(100, 'x'); // about a lottery line

// Points fd 1 at `fd` while it lives.
struct StdoutTo {
    int saved;
    explicit StdoutTo(int fd) : saved(::dup(STDOUT_FILENO)) { ::dup2(fd, STDOUT_FILENO); }
    ~StdoutTo()
    {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
};

void BM_line_to_file(benchmark::State& state)
{
    char name[] = "/tmp/bench_console_XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    {
        StdoutTo out(fd);
        for (auto _ : state)
            write_console_line({text});
    }
    ::close(fd);
}
BENCHMARK(BM_line_to_file);

// The reference: the caller writes the line itself, one write(2) a line.
void write_lines(benchmark::State& state, int fd)
{
    const std::string line = text + '\n';
    for (auto _ : state)
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::abort();
}

void BM_write_to_file(benchmark::State& state)
{
    char name[] = "/tmp/bench_console_XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    write_lines(state, fd);
    ::close(fd);
}
BENCHMARK(BM_write_to_file);

void BM_line_to_read_pipe(benchmark::State& state)
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    std::thread reader([fd = ends[0]] {
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    {
        StdoutTo out(ends[1]);
        for (auto _ : state)
            write_console_line({text});
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
}
BENCHMARK(BM_line_to_read_pipe);

void BM_write_to_read_pipe(benchmark::State& state)
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    std::thread reader([fd = ends[0]] {
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    write_lines(state, ends[1]);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
}
BENCHMARK(BM_write_to_read_pipe);

// Lines queue up in memory; a fixed count keeps them under the queue's limit.
void BM_line_to_unread_pipe(benchmark::State& state)
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    {
        StdoutTo out(ends[1]);
        for (auto _ : state)
            write_console_line({text});
    }
    // Let the queued lines out, so that the next benchmark starts empty.
    std::thread reader([fd = ends[0]] {
        char buffer[65536];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
}
BENCHMARK(BM_line_to_unread_pipe)->Iterations(200000);

// From the call to the moment a reader blocked in read() has the line.
void BM_line_reaches_waiting_reader(benchmark::State& state)
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    std::atomic<long> bytes_read{0};
    std::thread reader([&, fd = ends[0]] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes_read += got;
    });
    {
        StdoutTo out(ends[1]);
        long sent = 0;
        for (auto _ : state) {
            write_console_line({text});
            ++sent;
            while (bytes_read.load() < sent * static_cast<long>(text.size() + 1)) {
            }
        }
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
}
BENCHMARK(BM_line_reaches_waiting_reader)->UseRealTime();

// The reference: the caller's own write(2) until the waiting reader has it.
void BM_write_reaches_waiting_reader(benchmark::State& state)
{
    int ends[2];
    if (::pipe(ends) != 0)
        std::abort();
    std::atomic<long> bytes_read{0};
    std::thread reader([&, fd = ends[0]] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes_read += got;
    });
    const std::string line = text + '\n';
    long sent = 0;
    for (auto _ : state) {
        if (::write(ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            std::abort();
        ++sent;
        while (bytes_read.load() < sent * static_cast<long>(line.size())) {
        }
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
}
BENCHMARK(BM_write_reaches_waiting_reader)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
