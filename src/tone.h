// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// The rate at which tones are played; every millisecond is a whole number
// of samples, so a tone's length is exact to the sample.
inline constexpr int tone_sample_rate = 48000;

// The samples of a tone: a 16-bit mono sine of the given frequency, exactly
// duration_ms milliseconds long at tone_sample_rate, starting at phase zero.
std::vector<std::int16_t> tone_samples(int frequency_hz, int duration_ms);

// Sounds a tone of the given frequency and length on the default audio
// output and returns when it has ended, never earlier.
// With no audio output at all the tone is silent but still takes its time;
// the first such tone says so on standard error. An output that opens and
// then fails makes the call throw std::runtime_error.
void play_tone(int frequency_hz, int duration_ms);
