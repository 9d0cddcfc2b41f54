// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the program to its first frame, beside the least Qt Widgets
// program that shows the same window (reference_launcher.cpp), in the same
// run and taking turns: from the moment the process is started to the
// moment the X server has the first picture drawn into a window, seen from
// outside the program through the server's DAMAGE extension (a damage
// object on the root window reports every drawing on the screen, and
// nothing else draws on the benchmark's display), and the resident memory
// of the process at that moment. The program's own timers play no part.
//
// Each benchmark runs twice: accessibility off, and on (`accessible:1`:
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as when a screen reader runs; a
// private session bus with its own AT-SPI bus serves both runs). Counters:
// medians of the launches, `ms` and `rss_mb` for the program,
// `reference_ms` and `reference_rss_mb` for the reference, and the ratios
// `x_reference` and `x_reference_rss`. Needs a display: run it through
// tests/with-display.

#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& text)
{
    std::fprintf(stderr, "bench_startup: %s\n", text.c_str());
    std::exit(1);
}

// A child process, started with `environment` added to ours.
pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            int stdout_fd = -1, bool own_group = false)
{
    std::vector<std::string> names;
    for (const std::string& setting : environment)
        names.push_back(setting.substr(0, setting.find('=')));
    std::vector<char*> env;
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string setting(*at);
        const std::string name = setting.substr(0, setting.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end())
            env.push_back(*at);
    }
    for (const std::string& setting : environment)
        env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (own_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        fail("cannot start " + command[0] + ": " + std::strerror(error));
    return pid;
}

void stop(pid_t pid, bool group = false)
{
    ::kill(group ? -pid : pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A private session bus with its own AT-SPI bus, as a desktop has them.
class Session {
public:
    Session()
    {
        int out[2];
        if (::pipe(out) != 0)
            fail("no pipe");
        bus = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, out[1]);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        if (line.empty())
            fail("the private session bus (dbus-daemon) did not start");
        address = "DBUS_SESSION_BUS_ADDRESS=" + line;
        launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, {address},
                         -1, true);
        for (int attempt = 0;; ++attempt) {
            const pid_t ask =
                spawn({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                       "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                      {address});
            int status = 0;
            ::waitpid(ask, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                break;
            if (attempt == 100)
                fail("the AT-SPI bus (org.a11y.Bus) did not answer");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        stop(launcher, true);
        stop(bus);
    }

    std::string address;

private:
    pid_t bus = 0;
    pid_t launcher = 0;
};

// The benchmark's display, watched for drawing.
class Screen {
public:
    Screen()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            fail("cannot open the display: run through tests/with-display");
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection, &xcb_damage_id);
        if (damage == nullptr || !damage->present)
            fail("the display has no DAMAGE extension");
        damage_notify = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                            nullptr));
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_damage_create(connection, xcb_generate_id(connection), root,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen() { xcb_disconnect(connection); }

    // Forgets what was drawn so far.
    void forget()
    {
        xcb_aux_sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            free(event);
    }

    // Waits for the next drawing on the screen; false after `bound`.
    bool wait_for_drawing(std::chrono::milliseconds bound)
    {
        const auto end = Clock::now() + bound;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const bool drawn = (event->response_type & 0x7f) == damage_notify;
                free(event);
                if (drawn)
                    return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(connection))
                return false;
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&wait, 1, static_cast<int>(left));
        }
    }

private:
    void xcb_aux_sync()
    {
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::uint8_t damage_notify = 0;
};

Screen& screen()
{
    static Screen instance;
    return instance;
}

Session& session()
{
    static Session instance;
    return instance;
}

// Resident memory of a process, in megabytes.
double resident_mb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

struct Start {
    double ms;
    double rss_mb;
};

// Starts the program, waits for its first frame, notes the time and the
// memory, and ends it.
Start first_frame(const char* program, bool accessible)
{
    std::vector<std::string> environment{session().address};
    if (accessible)
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    else
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=");
    screen().forget();
    const auto start = Clock::now();
    const pid_t pid = spawn({program}, environment);
    if (!screen().wait_for_drawing(std::chrono::seconds(20))) {
        stop(pid);
        fail(std::string(program) + " drew nothing within 20 seconds");
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double rss = resident_mb(pid);
    stop(pid);
    // The window's going repaints the root window: let that pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return {ms, rss};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void start_up(benchmark::State& state)
{
    const bool accessible = state.range(0) != 0;
    // Once each first, so that neither pays for cold caches.
    first_frame(KESTRUNE_PROGRAM, accessible);
    first_frame(KESTRUNE_REFERENCE, accessible);
    std::vector<double> ms, rss, reference_ms, reference_rss;
    int turn = 0;
    for (auto _ : state) {
        // Taking turns at going first, so that a change in the machine's
        // load meets both alike.
        Start program{};
        Start reference{};
        if (turn++ % 2 == 0) {
            program = first_frame(KESTRUNE_PROGRAM, accessible);
            reference = first_frame(KESTRUNE_REFERENCE, accessible);
        } else {
            reference = first_frame(KESTRUNE_REFERENCE, accessible);
            program = first_frame(KESTRUNE_PROGRAM, accessible);
        }
        state.SetIterationTime(program.ms / 1e3);
        ms.push_back(program.ms);
        rss.push_back(program.rss_mb);
        reference_ms.push_back(reference.ms);
        reference_rss.push_back(reference.rss_mb);
    }
    state.counters["ms"] = median(ms);
    state.counters["reference_ms"] = median(reference_ms);
    state.counters["x_reference"] = median(ms) / median(reference_ms);
    state.counters["rss_mb"] = median(rss);
    state.counters["reference_rss_mb"] = median(reference_rss);
    state.counters["x_reference_rss"] = median(rss) / median(reference_rss);
}

} // namespace

BENCHMARK(start_up)
    ->ArgNames({"accessible"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
