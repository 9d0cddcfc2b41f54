// SPDX-License-Identifier: GPL-3.0-or-later
#include "tone.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <alsa/asoundlib.h>
#include <memory>
#endif

namespace {

constexpr double tone_amplitude = 0.5 * 32767.0;

} // namespace

std::vector<std::int16_t> tone_samples(int frequency_hz, int duration_ms)
{
    const long count =
        duration_ms > 0 ? static_cast<long>(duration_ms) * tone_sample_rate / 1000 : 0;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    const double step = 2.0 * std::numbers::pi * frequency_hz / tone_sample_rate;
    for (long i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(tone_amplitude * std::sin(step * i)));
    return samples;
}

#ifdef _WIN32

void play_tone(int frequency_hz, int duration_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration_ms);
    // Beep blocks for the tone's length; where it cannot sound, the tone is
    // silent but still takes its time.
    Beep(static_cast<DWORD>(frequency_hz), static_cast<DWORD>(duration_ms));
    std::this_thread::sleep_until(end);
}

#else

namespace {

// How much sound ALSA may hold in its buffer ahead of the speaker.
constexpr unsigned int output_latency_us = 50000;

// ALSA writes its own diagnostics to standard error by default, eight lines
// for a machine without a sound card; the program reports in its own words.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa_messages()
{
    static const bool silenced = [] {
        snd_lib_error_set_handler(&ignore_alsa_message);
        return true;
    }();
    (void)silenced;
}

void report_no_output_once(int error)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    std::fprintf(stderr, "No audio output (%s): tones are silent.\n", snd_strerror(error));
    std::fflush(stderr);
}

struct PcmClose {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};

[[noreturn]] void fail(const char* what, long error)
{
    throw std::runtime_error(std::string("tone: ") + what + ": " +
                             snd_strerror(static_cast<int>(error)));
}

} // namespace

void play_tone(int frequency_hz, int duration_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration_ms);
    silence_alsa_messages();
    const std::vector<std::int16_t> samples = tone_samples(frequency_hz, duration_ms);

    // Opened without blocking: a busy device must not hang the window.
    snd_pcm_t* opened = nullptr;
    int error = snd_pcm_open(&opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        // No card, no sound server: a silent tone of the same length, so
        // that the caller goes on as if it had sounded.
        report_no_output_once(error);
        std::this_thread::sleep_until(end);
        return;
    }
    std::unique_ptr<snd_pcm_t, PcmClose> pcm(opened);

    if ((error = snd_pcm_nonblock(pcm.get(), 0)) < 0)
        fail("cannot set up the audio output", error);
    if ((error = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                    tone_sample_rate, 1, output_latency_us)) < 0)
        fail("cannot set up the audio output", error);

    std::size_t written = 0;
    while (written < samples.size()) {
        snd_pcm_sframes_t frames =
            snd_pcm_writei(pcm.get(), samples.data() + written, samples.size() - written);
        if (frames < 0) {
            // An underrun or a suspended device can be resumed; anything
            // else ends the tone as a failure.
            if ((error = snd_pcm_recover(pcm.get(), static_cast<int>(frames), 1)) < 0)
                fail("cannot play on the audio output", error);
            continue;
        }
        written += static_cast<std::size_t>(frames);
    }
    if ((error = snd_pcm_drain(pcm.get())) < 0)
        fail("cannot play on the audio output", error);
    pcm.reset();

    // Devices that do not play in real time (the null device, a file)
    // return at once; the tone still lasts its length.
    std::this_thread::sleep_until(end);
}

#endif
