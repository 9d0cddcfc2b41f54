// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the tone through a running sound server: how long a tone holds
// its caller (what a press of "Generate" or "Clear" holds the window), and
// how long after the press its first sound reaches the sink.
//
// Starts a private PipeWire with a null sink (tests/sound_server.h), routes
// ALSA's default to it through the pulse plugin, and listens to the sink's
// monitor with parec at 10 ms latency. The click-to-sound figure is when the
// tone's first sample left the sink, told from when parec delivered it, so
// it includes up to the monitor's own 10 ms.

#include "../tests/sound_server.h"
#include "tone.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

sound_test::SoundServer* server = nullptr;

// The sink's monitor, read as it arrives, each read stamped with its time.
class Monitor {
public:
    bool start()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        pid = sound_test::spawn("parec",
                                {"-d", QString(sound_test::sink_name) + ".monitor",
                                 "--latency-msec=10", "--format=s16le", "--rate=48000",
                                 "--channels=1", "--raw"},
                                server->environment(), server->dir + "/parec.log", fds[1]);
        ::close(fds[1]);
        fd = fds[0];
        reader = std::thread([this] { read_all(); });
        return pid > 0;
    }

    ~Monitor()
    {
        sound_test::stop_process(pid);
        if (reader.joinable())
            reader.join();
        ::close(fd);
    }

    // How many samples had arrived by now.
    std::size_t count()
    {
        std::lock_guard held(lock);
        return samples.size();
    }

    // When the first sample at or after `from` that is part of a tone left
    // the sink, if one has arrived.
    std::optional<Clock::time_point> onset_after(std::size_t from)
    {
        std::lock_guard held(lock);
        for (std::size_t i = from; i < samples.size(); ++i) {
            if (std::abs(int(samples[i])) < 100)
                continue;
            for (const auto& [time, total] : arrivals)
                if (total > i)
                    return time - std::chrono::nanoseconds(
                                      static_cast<long long>((total - i) * 1e9 / 48000.0));
        }
        return std::nullopt;
    }

private:
    void read_all()
    {
        std::vector<char> buffer(4096);
        std::vector<char> odd;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                return;
            const auto now = Clock::now();
            odd.insert(odd.end(), buffer.begin(), buffer.begin() + got);
            std::lock_guard held(lock);
            std::size_t whole = odd.size() / 2;
            for (std::size_t i = 0; i < whole; ++i) {
                std::int16_t sample;
                std::memcpy(&sample, odd.data() + 2 * i, 2);
                samples.push_back(sample);
            }
            odd.erase(odd.begin(), odd.begin() + static_cast<long>(2 * whole));
            arrivals.emplace_back(now, samples.size());
        }
    }

    pid_t pid = -1;
    int fd = -1;
    std::thread reader;
    std::mutex lock;
    std::vector<std::int16_t> samples;
    std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;
};

// The time a tone holds its caller, per tone.
void BM_press_to_return(benchmark::State& state)
{
    const int milliseconds = static_cast<int>(state.range(0));
    const int frequency = milliseconds == 100 ? 150 : 50;
    for (auto _ : state) {
        play_tone(frequency, milliseconds);
    }
    state.SetLabel(std::to_string(frequency) + " Hz, " + std::to_string(milliseconds) + " ms");
}
BENCHMARK(BM_press_to_return)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// From the press to the tone's first sound at the sink.
void BM_click_to_sound(benchmark::State& state)
{
    Monitor monitor;
    if (!monitor.start()) {
        state.SkipWithError("parec could not start");
        return;
    }
    std::this_thread::sleep_for(300ms);
    for (auto _ : state) {
        const std::size_t before = monitor.count();
        const auto press = Clock::now();
        play_tone(150, 100);
        std::this_thread::sleep_for(150ms); // the tone's sound reaches the monitor
        const auto onset = monitor.onset_after(before);
        if (!onset) {
            state.SkipWithError("the tone was not heard at the sink");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*onset - press).count());
    }
}
BENCHMARK(BM_click_to_sound)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir(QDir::tempPath() + "/kb-XXXXXX");
    auto owned = std::make_unique<sound_test::SoundServer>(dir.path() + "/server");
    server = owned.get();
    const QString failure = server->start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 1;
    }
    QFile route(dir.path() + "/pulse-default.conf");
    QFile config(dir.path() + "/asound.conf");
    if (!route.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly))
        return 1;
    route.write(sound_test::pulse_default_config);
    config.write(sound_test::pulse_route_config(route.fileName()));
    route.close();
    config.close();
    ::setenv("ALSA_CONFIG_PATH", QFile::encodeName(config.fileName()).constData(), 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
