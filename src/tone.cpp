// SPDX-License-Identifier: GPL-3.0-or-later
#include "tone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

#include <alsa/asoundlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

namespace {

const double tone_amplitude = 32767.0 * std::pow(10.0, tone_peak_dbfs / 20.0);

// The raised-cosine weight of the sample `steps` samples away from an edge
// of the tone, for a fade of `fade` samples: 0 at the edge, 1 once the fade
// is over, with no corner at either end.
double fade_weight(long steps, long fade)
{
    if (steps >= fade)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(steps) /
                                static_cast<double>(fade));
}

} // namespace

std::vector<std::int16_t> tone_samples(int frequency_hz, int duration_ms)
{
    const long count =
        duration_ms > 0 ? static_cast<long>(duration_ms) * tone_sample_rate / 1000 : 0;
    const long fade =
        std::min(static_cast<long>(tone_fade_ms) * tone_sample_rate / 1000, count / 2);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    const double step = 2.0 * std::numbers::pi * frequency_hz / tone_sample_rate;
    for (long i = 0; i < count; ++i) {
        const double weight = fade_weight(i, fade) * fade_weight(count - 1 - i, fade);
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(weight * tone_amplitude * std::sin(step * i)));
    }
    return samples;
}

// Tones are played by one worker thread that owns every ALSA call. The
// caller hands it the samples and waits with a deadline: a sound server can
// hold any ALSA call (opening, setting up the stream, writing, draining) for
// as long as it likes, and the window must not freeze with it. A worker held
// past the deadline is left to finish on its own; while it is still held,
// later tones do not queue behind it but are silent at once, so one hung
// server never holds more than that one thread. When the server answers
// again the worker drops what is stale, and the next tone uses the server
// again.

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How much sound ALSA may hold in its buffer ahead of the speaker.
constexpr unsigned int output_latency_us = 50000;
// A stream that is not ready this long after the press is not used: the
// tone would come late, after the draw it announces.
constexpr milliseconds start_bound{150};
// A tone still being written this long after its end is faded out there.
constexpr milliseconds cut_off_after_end{80};
// The tone goes to ALSA in pieces this long, so that a tone cut short ends
// within one piece of the moment it was cut.
constexpr long piece_samples = 5 * tone_sample_rate / 1000;
constexpr long cut_fade_samples = tone_fade_ms * tone_sample_rate / 1000;
// A piece whose writing blocks longer than this went to a server that had
// stopped taking sound: longer than the output's buffer lasts.
constexpr auto held_bound = milliseconds(output_latency_us / 1000 + 10);

// ALSA writes its own diagnostics to standard error by default, eight lines
// for a machine without a sound card; the program reports in its own words.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

struct PcmClose {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};

enum class Outcome { played, no_output, late, failed };

struct Result {
    Outcome outcome = Outcome::played;
    int error = 0;       // the ALSA error of no_output
    std::string failure; // what failed, for failed
};

struct Job {
    std::uint64_t number = 0;
    std::vector<std::int16_t> samples;
    Clock::time_point start_by; // a stream ready later than this is not used
    Clock::time_point cut_off;  // a tone still being written then is faded out
};

// What the caller and the worker share, under `lock`. It lives as long as
// the process: the worker may still be held by a sound server when the
// program ends, and must never find it gone.
struct Player {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<Job> next;     // handed over, not yet taken by the worker
    std::uint64_t running = 0;   // the job the worker is on, 0 when idle
    bool started = false;        // the running job's tone is going out
    bool given_up = false;       // nobody waits for the running job any more
    std::uint64_t finished = 0;  // the last job the worker ended
    Result result;               // and how it ended
    std::uint64_t submitted = 0; // the last job handed over
};

class Worker {
public:
    explicit Worker(Player& player) : player(player) {}

    void run()
    {
        snd_lib_error_set_handler(&ignore_alsa_message);
        std::unique_lock held(player.lock);
        for (;;) {
            player.changed.wait(held, [this] { return player.next.has_value(); });
            Job job = std::move(*player.next);
            player.next.reset();
            player.running = job.number;
            player.started = false;
            player.given_up = false;
            held.unlock();

            Result result = play(job);
            // After any trouble, ALSA's configuration is read afresh before
            // the next open: routes to a sound server may depend on whether
            // it was running when the configuration was read.
            reload_config = result.outcome != Outcome::played;

            held.lock();
            player.running = 0;
            player.finished = job.number;
            player.result = std::move(result);
            player.changed.notify_all();
        }
    }

private:
    bool may_start(const Job& job)
    {
        std::lock_guard held(player.lock);
        if (player.given_up || Clock::now() > job.start_by)
            return false;
        player.started = true;
        player.changed.notify_all();
        return true;
    }

    bool must_stop(const Job& job)
    {
        if (Clock::now() >= job.cut_off)
            return true;
        std::lock_guard held(player.lock);
        return player.given_up;
    }

    static Result failed(const char* what, long error)
    {
        return {Outcome::failed, static_cast<int>(error),
                std::string("tone: ") + what + ": " + snd_strerror(static_cast<int>(error))};
    }

    struct Written {
        long error = 0;   // 0 or the error that ends the tone
        bool gap = false; // the output ran dry meanwhile, or was held so long that it must have
    };

    // Writes the tone's samples [from, from + count), each scaled by
    // shape(index), resuming after an underrun.
    template <class Shape>
    static Written write_piece(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples, long from,
                               long count, Shape shape)
    {
        std::vector<std::int16_t> piece(static_cast<std::size_t>(count));
        for (long i = 0; i < count; ++i)
            piece[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                std::lround(samples[static_cast<std::size_t>(from + i)] * shape(from + i)));
        Written result;
        const auto before = Clock::now();
        const std::int16_t* data = piece.data();
        while (count > 0) {
            const snd_pcm_sframes_t frames =
                snd_pcm_writei(pcm, data, static_cast<snd_pcm_uframes_t>(count));
            if (frames < 0) {
                // An underrun or a suspended device can be resumed; anything
                // else ends the tone as a failure.
                if ((result.error = snd_pcm_recover(pcm, static_cast<int>(frames), 1)) < 0)
                    return result;
                result.gap = true;
                continue;
            }
            data += frames;
            count -= frames;
        }
        // Blocked for longer than the output holds: the server stopped
        // taking sound, and what it held has run out or comes in bursts.
        if (Clock::now() - before > held_bound)
            result.gap = true;
        return result;
    }

    Result play(const Job& job)
    {
        if (reload_config)
            snd_config_update_free_global();

        // Opened without blocking: a busy device must not hold the worker.
        snd_pcm_t* opened = nullptr;
        int error = snd_pcm_open(&opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (error < 0)
            return {Outcome::no_output, error, {}};
        std::unique_ptr<snd_pcm_t, PcmClose> pcm(opened);

        if ((error = snd_pcm_nonblock(pcm.get(), 0)) < 0)
            return failed("cannot set up the audio output", error);
        if ((error =
                 snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                    tone_sample_rate, 1, output_latency_us)) < 0)
            return failed("cannot set up the audio output", error);
        if (!may_start(job))
            return {Outcome::late, 0, {}};

        const std::vector<std::int16_t>& samples = job.samples;
        const long count = static_cast<long>(samples.size());
        long written = 0;
        long rise_from = -1; // after a gap, the tone rises again from here
        bool gap = false;
        auto rise = [&](long i) {
            return rise_from < 0 ? 1.0 : fade_weight(i - rise_from, cut_fade_samples);
        };
        while (written < count) {
            const long left = count - written;
            if (must_stop(job)) {
                // Cut short: what follows fades out from where the tone is,
                // so that it ends without a click. Right after a gap the
                // output is silent already, and nothing more is sent.
                const long tail = std::min(cut_fade_samples, left);
                const long tail_end = written + tail;
                if (!gap) {
                    const Written w = write_piece(pcm.get(), samples, written, tail, [&](long i) {
                        return rise(i) * fade_weight(tail_end - i, tail);
                    });
                    if (w.error < 0)
                        return failed("cannot play on the audio output", w.error);
                }
                break;
            }
            const long piece = std::min(piece_samples, left);
            const Written w = write_piece(pcm.get(), samples, written, piece, rise);
            if (w.error < 0)
                return failed("cannot play on the audio output", w.error);
            written += piece;
            gap = w.gap;
            if (gap)
                rise_from = written;
        }
        if ((error = snd_pcm_drain(pcm.get())) < 0)
            return failed("cannot play on the audio output", error);
        return {};
    }

    Player& player;
    bool reload_config = false;
};

// The player and its worker thread, started with the first tone. Neither is
// ever destroyed (see Player).
Player& player()
{
    static Player* const shared = [] {
        auto* created = new Player;
        std::thread([created] { Worker(*created).run(); }).detach();
        return created;
    }();
    return *shared;
}

// What is wrong with the output, in words a user can act on.
std::string cause_of(int error)
{
    switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "no sound device";
    case ECONNREFUSED:
    case ECONNRESET:
    case ENOTCONN:
    case EHOSTDOWN: // PipeWire's ALSA plugin, when no PipeWire runs
        return "the sound server is not running";
    case EBUSY:
        return "the sound device is busy";
    case EACCES:
    case EPERM:
        return "no permission to use the sound device";
    default:
        return snd_strerror(error);
    }
}

enum class Trouble { none, no_output, not_answering };

// The trouble last reported; touched by the callers of play_tone only.
Trouble reported = Trouble::none;

// Says once that tones have become silent, and why; after a tone that
// sounded again, the next trouble is reported again.
void report(Trouble trouble, const std::string& text)
{
    if (trouble == reported)
        return;
    reported = trouble;
    if (trouble == Trouble::none)
        return;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void report_not_answering()
{
    report(Trouble::not_answering,
           "No audio output (the sound server does not answer): tones are silent until it does.");
}

} // namespace

void forget_reported_tone_trouble() { reported = Trouble::none; }

void play_tone(int frequency_hz, int duration_ms)
{
    const auto press = Clock::now();
    const auto end = press + milliseconds(duration_ms);
    Job job;
    job.samples = tone_samples(frequency_hz, duration_ms);
    job.start_by = press + start_bound;
    job.cut_off = end + cut_off_after_end;

    Player& shared = player();
    std::unique_lock held(shared.lock);
    if (shared.running != 0 || shared.next) {
        // The worker is still held by the server since an earlier tone.
        held.unlock();
        report_not_answering();
        std::this_thread::sleep_until(end);
        return;
    }
    const std::uint64_t number = job.number = ++shared.submitted;
    shared.next = std::move(job);
    shared.changed.notify_all();

    auto done = [&] { return shared.finished == number; };
    auto started = [&] { return shared.running == number && shared.started; };
    const bool answered = shared.changed.wait_until(held, press + start_bound, [&] {
        return done() || started();
    }) && shared.changed.wait_until(held, end + milliseconds(tone_answer_bound_ms), done);
    if (!answered) {
        if (shared.next && shared.next->number == number)
            shared.next.reset();
        else if (shared.running == number)
            shared.given_up = true;
        held.unlock();
        report_not_answering();
        std::this_thread::sleep_until(end);
        return;
    }
    const Result result = shared.result;
    held.unlock();

    switch (result.outcome) {
    case Outcome::played:
        report(Trouble::none, {});
        break;
    case Outcome::no_output:
        // No card, no sound server: a silent tone of the same length, so
        // that the caller goes on as if it had sounded.
        report(Trouble::no_output,
               "No audio output (" + cause_of(result.error) + "): tones are silent.");
        break;
    case Outcome::late:
        report_not_answering();
        break;
    case Outcome::failed:
        throw std::runtime_error(result.failure);
    }
    // Devices that do not play in real time (the null device, a file)
    // return at once; the tone still lasts its length.
    std::this_thread::sleep_until(end);
}
