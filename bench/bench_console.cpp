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

// A pipe whose reader, a thread of its own, reads whatever comes and counts
// it; from the start, or (`reading` false) only once the pipe is closed, so
// that lines queue up before. Closing the pipe lets the reader finish.
class ReadPipe {
public:
    explicit ReadPipe(bool reading = true)
    {
        if (::pipe(ends) != 0)
            std::abort();
        if (reading)
            start_reading();
    }
    ReadPipe(const ReadPipe&) = delete;
    ReadPipe& operator=(const ReadPipe&) = delete;
    ~ReadPipe()
    {
        if (!reader.joinable())
            start_reading();
        ::close(ends[1]);
        reader.join();
        ::close(ends[0]);
    }

    int write_end() const { return ends[1]; }
    long bytes_read() const { return got.load(); }

private:
    void start_reading()
    {
        reader = std::thread([this] {
            char buffer[65536];
            ssize_t n = 0;
            while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
                got += n;
        });
    }

    int ends[2] = {-1, -1};
    std::atomic<long> got{0};
    std::thread reader;
};

void BM_line_to_read_pipe(benchmark::State& state)
{
    const ReadPipe pipe;
    const StdoutTo out(pipe.write_end());
    for (auto _ : state)
        write_console_line({text});
}
BENCHMARK(BM_line_to_read_pipe);

void BM_write_to_read_pipe(benchmark::State& state)
{
    const ReadPipe pipe;
    write_lines(state, pipe.write_end());
}
BENCHMARK(BM_write_to_read_pipe);

// Lines queue up in memory; a fixed count keeps them under the queue's limit.
// The pipe lets the queued lines out at the end, so that the next benchmark
// starts empty.
void BM_line_to_unread_pipe(benchmark::State& state)
{
    const ReadPipe pipe(false);
    const StdoutTo out(pipe.write_end());
    for (auto _ : state)
        write_console_line({text});
}
BENCHMARK(BM_line_to_unread_pipe)->Iterations(200000);

// From the call to the moment a reader blocked in read() has the line.
void BM_line_reaches_waiting_reader(benchmark::State& state)
{
    const ReadPipe pipe;
    const StdoutTo out(pipe.write_end());
    long sent = 0;
    for (auto _ : state) {
        write_console_line({text});
        ++sent;
        while (pipe.bytes_read() < sent * static_cast<long>(text.size() + 1)) {
        }
    }
}
BENCHMARK(BM_line_reaches_waiting_reader)->UseRealTime();

// The reference: the caller's own write(2) until the waiting reader has it.
void BM_write_reaches_waiting_reader(benchmark::State& state)
{
    const ReadPipe pipe;
    const std::string line = text + '\n';
    long sent = 0;
    for (auto _ : state) {
        if (::write(pipe.write_end(), line.data(), line.size()) !=
            static_cast<ssize_t>(line.size()))
            std::abort();
        ++sent;
        while (pipe.bytes_read() < sent * static_cast<long>(line.size())) {
        }
    }
}
BENCHMARK(BM_write_reaches_waiting_reader)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
