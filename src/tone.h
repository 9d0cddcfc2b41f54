// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The rate at which tones are played; every millisecond is a whole number
// of samples, so a tone's length is exact to the sample.
inline constexpr int tone_sample_rate = 48000;

// A tone's peak level: 10 dB below full scale, about as loud as a desktop's
// own event sounds.
inline constexpr double tone_peak_dbfs = -10.0;

// A tone rises from silence and falls back to it over this many
// milliseconds (a raised cosine), so neither edge clicks.
inline constexpr int tone_fade_ms = 5;

// The samples of a tone: a 16-bit mono sine of the given frequency, exactly
// duration_ms milliseconds long at tone_sample_rate, starting at phase zero,
// with peak tone_peak_dbfs, faded in over its first and out over its last
// tone_fade_ms (over its halves when it is shorter than two fades). The
// first and last samples are zero.
std::vector<std::int16_t> tone_samples(int frequency_hz, int duration_ms);

// Sounds a tone of the given frequency and length on the default audio
// output and returns when it has ended, never earlier, and at most
// tone_answer_bound_ms later, whatever the sound server does.
// With no audio output at all, or a sound server that does not answer in
// time, the tone is silent but still takes its time; one line on standard
// error says so when it starts happening, and every later tone tries the
// output again. An output that opens and then fails makes the call throw
// std::runtime_error.
void play_tone(int frequency_hz, int duration_ms);

// Forgets what play_tone last said on standard error, so that the next
// trouble is reported as if it were the first. The report is once per
// process; a test that checks it starts from here.
void forget_reported_tone_trouble();

// How much longer than its tone a call of play_tone may take at most when
// the sound server is slow or hangs.
inline constexpr int tone_answer_bound_ms = 150;
