// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

// Set once at start when the process had no standard output at all.
bool standard_output_absent = false;

std::string errno_text(int error_number)
{
    return std::string("cannot write to standard output: ") + std::strerror(error_number);
}

// Writes all of `line` to `fd`, waiting as long as the reader makes it.
// Returns 0, or the errno of the failing write.
int write_whole(int fd, const std::string& line)
{
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Where queued lines go: what standard output was when they were taken,
// held open by a descriptor of our own. So a line goes where a direct write
// would have put it, even if fd 1 is pointed elsewhere meanwhile.
struct Target {
    int fd;
    dev_t device;
    ino_t inode;
    Target(int fd, const struct stat& status) : fd(fd), device(status.st_dev), inode(status.st_ino)
    {
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() { ::close(fd); }
    bool is(const struct stat& status) const
    {
        return status.st_dev == device && status.st_ino == inode;
    }
};

struct Pending {
    std::string line;
    std::shared_ptr<Target> target;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable lines_waiting;
    std::condition_variable all_written;
    std::deque<Pending> queue;
    // The target of the latest line taken, while lines are queued or being
    // written; released once all are out, so no descriptor is kept open.
    std::shared_ptr<Target> latest;
    // Bytes taken and not yet written, the line being written included.
    std::size_t queued_bytes = 0;
    bool writing = false;
    bool started = false;
    // A background write that failed, not yet reported to a caller.
    std::optional<std::string> failure;
    // Lines dropped for want of room since the last report of them.
    std::size_t dropped = 0;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            lines_waiting.wait(lock, [this] { return !queue.empty(); });
            Pending next = std::move(queue.front());
            queue.pop_front();
            writing = true;
            lock.unlock();
            const int error = write_whole(next.target->fd, next.line);
            lock.lock();
            writing = false;
            queued_bytes -= next.line.size();
            if (error != 0 && error != EBADF) {
                // Standard output is broken for now: the lines behind this
                // one are lost with it and reported together, once.
                const std::size_t lost = 1 + queue.size();
                failure = errno_text(error) + " (" + std::to_string(lost) +
                          (lost == 1 ? " line" : " lines") + " not written)";
                for (const Pending& waiting : queue)
                    queued_bytes -= waiting.line.size();
                queue.clear();
            }
            if (queue.empty()) {
                latest.reset();
                all_written.notify_all();
            }
            // The descriptor closes here once no queued line needs it,
            // outside the lock.
            lock.unlock();
            next = Pending();
            lock.lock();
        }
    }
};

// Never destroyed: at exit its thread may still sit in a write to a pipe
// that nobody reads, and the process ends around it.
Writer& writer()
{
    static Writer* const instance = new Writer;
    return *instance;
}

std::string dropped_text(std::size_t count)
{
    return "Standard output is not being read: " + std::to_string(count) +
           (count == 1 ? " console line was" : " console lines were") + " dropped.";
}

void report(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

// A pipe or socket whose reading end has been closed.
bool reader_gone(const struct stat& status)
{
    if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode))
        return false;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&out, 1, 0) > 0 && (out.revents & POLLERR);
}

} // namespace

void console_write(std::string line)
{
    if (standard_output_absent)
        return;
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    if (w.failure) {
        const std::string failure = std::move(*w.failure);
        w.failure.reset();
        throw std::runtime_error(failure);
    }
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0)
        return; // no standard output at all: lines are dropped
    if (reader_gone(status))
        throw std::runtime_error(errno_text(EPIPE));

    const bool idle = w.queue.empty() && !w.writing;
    if (idle && S_ISREG(status.st_mode) && w.dropped == 0) {
        lock.unlock();
        const int error = write_whole(STDOUT_FILENO, line);
        if (error != 0 && error != EBADF)
            throw std::runtime_error(errno_text(error));
        return;
    }

    // A line longer than the limit still goes out when nothing else waits:
    // the limit is on what piles up behind a slow reader.
    if (!idle && w.queued_bytes + line.size() > console_queue_limit) {
        ++w.dropped;
        return;
    }
    if (!w.latest || !w.latest->is(status)) {
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0)
            return; // standard output closed meanwhile: dropped
        w.latest = std::make_shared<Target>(fd, status);
    }
    const std::size_t dropped = w.dropped;
    w.dropped = 0;
    w.queued_bytes += line.size();
    w.queue.push_back({std::move(line), w.latest});
    if (!w.started) {
        std::thread([&w] { w.run(); }).detach();
        w.started = true;
    }
    lock.unlock();
    w.lines_waiting.notify_one();
    if (dropped > 0)
        report(dropped_text(dropped));
}

void console_drain(std::chrono::milliseconds bound)
{
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    w.all_written.wait_for(lock, bound, [&w] { return w.queue.empty() && !w.writing; });
    const std::size_t unwritten = w.queue.size() + (w.writing ? 1 : 0);
    const std::size_t dropped = w.dropped;
    std::optional<std::string> failure = std::move(w.failure);
    w.failure.reset();
    w.dropped = 0;
    lock.unlock();
    if (failure)
        report(*failure);
    if (dropped > 0)
        report(dropped_text(dropped));
    if (unwritten > 0)
        report("Standard output is not being read: " + std::to_string(unwritten) +
               (unwritten == 1 ? " console line was" : " console lines were") +
               " not written before the program ended.");
}

void prepare_standard_output()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        // Keep fd 1 taken so that no file or socket opened later lands on it.
        int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0 && null_fd != STDOUT_FILENO) {
            ::dup2(null_fd, STDOUT_FILENO);
            ::close(null_fd);
        }
        standard_output_absent = true;
    }
    // Lines still waiting for a slow reader get a bounded time to go out
    // when the program ends; it ends either way.
    std::atexit([] { console_drain(console_exit_wait); });
}
