// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private PipeWire sound server for tests and benchmarks: its own session
// bus and runtime directory, pipewire, wireplumber and pipewire-pulse, a null
// sink as the default output, and ALSA's default routed to it through the
// pulse plugin the way Debian's pulse packages route it (only if the server
// runs when ALSA reads its configuration). Every process is started here and
// stopped by its process id; nothing of the machine's own sound is touched.
// Works as root without systemd and without a display.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sound_test {

using namespace std::chrono_literals;

inline constexpr const char* sink_name = "kestrune_tone_sink";

// Starts `program` with `arguments`, the environment of this process plus
// `extra`, standard input from /dev/null and both outputs appended to
// `log_path` (standard output to `out_fd` instead, if one is given).
// Returns the child's pid, or -1.
inline pid_t spawn(const QString& program, const QStringList& arguments,
                   const std::vector<std::pair<std::string, std::string>>& extra,
                   const QString& log_path, int out_fd = -1)
{
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    const std::string log = QFile::encodeName(log_path).toStdString();
    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : extra)
            replaced = replaced || entry.rfind(name + "=", 0) == 0;
        if (!replaced)
            env_strings.push_back(entry);
    }
    for (const auto& [name, value] : extra)
        env_strings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env_strings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0)
            ::dup2(in, STDIN_FILENO);
        if (out >= 0) {
            ::dup2(out_fd >= 0 ? out_fd : out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // Ends with the test however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Ends the child `pid` and reaps it: a polite request first, then SIGKILL.
// A stopped child is continued so that it can act on the request.
inline void stop_process(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(5ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Runs a short command to its end; true if it exited with status 0.
inline bool run_command(const QString& program, const QStringList& arguments,
                        const std::vector<std::pair<std::string, std::string>>& env,
                        const QString& log_path, std::chrono::milliseconds bound = 5s)
{
    const pid_t pid = spawn(program, arguments, env, log_path);
    if (pid < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ALSA configuration that sends "default" to the pulse server when, and
// only when, the server answers at the moment the configuration is read.
inline QByteArray pulse_route_config(const QString& route_file)
{
    return "hook_func.pulse_load_if_running {\n"
           "  lib \"libasound_module_conf_pulse.so\"\n"
           "  func \"conf_pulse_hook_load_if_running\"\n"
           "}\n"
           "@hooks [ { func pulse_load_if_running files [ \"" +
           QFile::encodeName(route_file) + "\" ] errors false } ]\n";
}
inline const QByteArray pulse_default_config = "pcm.!default { type pulse }\n"
                                               "ctl.!default { type pulse }\n";

class SoundServer {
public:
    // `dir` is made the runtime directory of the server (mode 0700), and
    // this process is pointed at the server there, started or not yet.
    explicit SoundServer(QString dir) : dir(std::move(dir))
    {
        QDir().mkpath(this->dir + "/home");
        ::chmod(QFile::encodeName(this->dir).constData(), 0700);
        for (const auto& [name, value] : client_environment())
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
    ~SoundServer() { stop(); }

    // The environment of the server's processes and of its command-line
    // clients.
    std::vector<std::pair<std::string, std::string>> environment() const
    {
        const std::string d = QFile::encodeName(dir).toStdString();
        return {{"XDG_RUNTIME_DIR", d},
                {"PIPEWIRE_RUNTIME_DIR", d},
                {"PULSE_RUNTIME_PATH", d + "/pulse"},
                {"PULSE_SERVER", "unix:" + d + "/pulse/native"},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + d + "/bus"},
                {"HOME", d + "/home"},
                {"XDG_CONFIG_HOME", d + "/home/config"},
                {"XDG_STATE_HOME", d + "/home/state"},
                {"XDG_DATA_HOME", d + "/home/data"},
                {"PIPEWIRE_LOG_SYSTEMD", "false"},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""}};
    }

    // Starts everything; returns an empty text, or what could not start
    // (with the end of its log).
    QString start()
    {
        const auto env = environment();
        const QString log = dir + "/server.log";

        bus = spawn("dbus-daemon",
                    {"--session", "--address=unix:path=" + dir + "/bus", "--nofork", "--nopidfile"},
                    env, log);
        if (!wait_for_file(dir + "/bus"))
            return failure("dbus-daemon did not make its session bus");
        pipewire = spawn("pipewire", {}, env, log);
        if (!wait_for_file(dir + "/pipewire-0"))
            return failure("pipewire did not start");
        wireplumber = spawn("wireplumber", {}, env, log);
        pulse = spawn("pipewire-pulse", {}, env, log);
        if (!wait_for_file(dir + "/pulse/native"))
            return failure("pipewire-pulse did not start");
        if (!wait_for([&] { return pactl({"info"}); }))
            return failure("pipewire-pulse does not answer pactl");
        if (!pactl({"load-module", "module-null-sink", QString("sink_name=") + sink_name,
                    "rate=48000", "channels=1", "format=s16le"}))
            return failure("pactl could not make the null sink");
        // wireplumber takes the new sink as the default once it has seen it.
        if (!wait_for([&] { return pactl({"set-default-sink", sink_name}) && default_is_sink(); }))
            return failure("the null sink did not become the default output");
        return {};
    }

    // SIGSTOP and SIGCONT to the whole server: it neither answers nor plays.
    void pause() { signal_server(SIGSTOP); }
    void resume() { signal_server(SIGCONT); }
    // The server dies at once, as in a crash; its sockets stay behind.
    void kill_server()
    {
        signal_server(SIGKILL);
        for (pid_t* pid : {&pulse, &wireplumber, &pipewire}) {
            ::waitpid(*pid, nullptr, 0);
            *pid = -1;
        }
    }

    void stop()
    {
        for (pid_t* pid : {&pulse, &wireplumber, &pipewire, &bus}) {
            stop_process(*pid);
            *pid = -1;
        }
    }

    bool pactl(const QStringList& arguments) const
    {
        return run_command("pactl", arguments, environment(), dir + "/pactl.log");
    }

    QString log() const
    {
        QFile file(dir + "/server.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(2000))
                                              : QString();
    }

    const QString dir;
    pid_t bus = -1, pipewire = -1, wireplumber = -1, pulse = -1;

private:
    // What ALSA's pulse plugin and libpulse in this process need to find
    // the server.
    std::vector<std::pair<std::string, std::string>> client_environment() const
    {
        std::vector<std::pair<std::string, std::string>> env;
        for (const auto& entry : environment())
            if (entry.first == "XDG_RUNTIME_DIR" || entry.first.rfind("PULSE_", 0) == 0 ||
                entry.first == "PIPEWIRE_RUNTIME_DIR")
                env.push_back(entry);
        return env;
    }

    void signal_server(int signal)
    {
        for (pid_t pid : {pipewire, wireplumber, pulse})
            if (pid > 0)
                ::kill(pid, signal);
    }

    bool default_is_sink() const
    {
        const QString out = dir + "/default.txt";
        QFile::remove(out);
        if (!run_command("sh", {"-c", "pactl get-default-sink > \"$0\"", out}, environment(),
                         dir + "/pactl.log"))
            return false;
        QFile file(out);
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == sink_name;
    }

    template <class Check> static bool wait_for(Check check, std::chrono::milliseconds bound = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (check())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    static bool wait_for_file(const QString& path)
    {
        return wait_for([&] { return QFile::exists(path); });
    }

    QString failure(const QString& what) const
    {
        return "The test's sound server cannot start: " + what +
               ". Needs dbus-daemon, pipewire, wireplumber, pipewire-pulse and pactl "
               "(scripts/deps). Server log:\n" +
               log();
    }
};

// Records the null sink's monitor with parec at low latency, as 16-bit mono
// samples at the tone rate, into a raw file.
class Recorder {
public:
    Recorder(const SoundServer& server, QString path) : server(server), path(std::move(path)) {}
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { stop(); }

    // Starts parec and waits until samples arrive.
    bool start()
    {
        QFile::remove(path);
        pid = spawn("sh",
                    {"-c",
                     "exec parec -d \"$1\" --latency-msec=10 --format=s16le --rate=48000 "
                     "--channels=1 --raw > \"$0\"",
                     path, QString(sink_name) + ".monitor"},
                    server.environment(), server.dir + "/parec.log");
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (QFileInfo(path).size() > 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Stops parec and returns every sample it recorded.
    std::vector<std::int16_t> stop()
    {
        stop_process(pid);
        pid = -1;
        QFile file(path);
        std::vector<std::int16_t> samples;
        if (!file.open(QIODevice::ReadOnly))
            return samples;
        const QByteArray bytes = file.readAll();
        samples.resize(static_cast<std::size_t>(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

private:
    const SoundServer& server;
    QString path;
    pid_t pid = -1;
};

} // namespace sound_test
