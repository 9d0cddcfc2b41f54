// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Measures of a recorded or generated tone, shared by the tone tests and the
// tone benchmark: where it sits in a recording, its frequency, its peak level
// and how much of it lies above 1 kHz (where a hard edge clicks).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace tone_analysis {

inline constexpr double full_scale = 32767.0;
inline constexpr double rate = 48000.0;

// The first and one past the last sample whose magnitude reaches
// `threshold`; {0, 0} when none does.
struct Span {
    std::size_t begin = 0, end = 0;
    std::size_t length() const { return end - begin; }
};
inline Span loud_span(const std::vector<std::int16_t>& samples, int threshold = 1)
{
    Span span;
    bool found = false;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) >= threshold) {
            if (!found)
                span.begin = i;
            found = true;
            span.end = i + 1;
        }
    return span;
}

// From the spacing of the first and last upward zero crossings in `span`,
// each placed between the negative sample before it and the positive one
// after it (samples rounded to zero in between are skipped).
inline double frequency(const std::vector<std::int16_t>& samples, Span span)
{
    double first = 0.0, last = 0.0;
    std::size_t crossings = 0;
    long negative = -1; // the last negative sample, while no positive one followed
    for (std::size_t i = span.begin; i < span.end; ++i) {
        if (samples[i] < 0) {
            negative = long(i);
        } else if (samples[i] > 0 && negative >= 0) {
            const double a = samples[std::size_t(negative)], b = samples[i];
            const double at = double(negative) + (double(i) - double(negative)) * (-a / (b - a));
            if (crossings++ == 0)
                first = at;
            last = at;
            negative = -1;
        }
    }
    if (crossings < 2)
        return 0.0;
    return rate * double(crossings - 1) / (last - first);
}

// The largest magnitude, in dB below full scale (-inf for silence).
inline double peak_dbfs(const std::vector<std::int16_t>& samples, Span span)
{
    int peak = 0;
    for (std::size_t i = span.begin; i < span.end; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return 20.0 * std::log10(peak / full_scale);
}

inline void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> root = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, w *= root) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The mean power of what lies above `cutoff_hz` in `length` samples from
// `from` (samples outside the recording count as silence), seen through a
// Hann window so that the cut at the window's own edges adds nothing, in dB
// relative to a full-scale sine. Around a tone's edge it says how loud the
// edge clicks.
inline double level_above_dbfs(const std::vector<std::int16_t>& samples, long from,
                               std::size_t length, double cutoff_hz = 1000.0)
{
    std::size_t n = 1;
    while (n < 2 * length)
        n <<= 1;
    std::vector<std::complex<double>> spectrum(n);
    for (std::size_t i = 0; i < length; ++i) {
        const long at = from + long(i);
        if (at < 0 || at >= long(samples.size()))
            continue;
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(length - 1));
        spectrum[i] = hann * samples[std::size_t(at)];
    }
    fft(spectrum);
    double energy = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double hz = rate * double(std::min(k, n - k)) / double(n);
        if (hz > cutoff_hz)
            energy += std::norm(spectrum[k]);
    }
    // Parseval: the time-domain energy is the spectrum's divided by n.
    // The Hann window keeps 3/8 of a steady signal's power.
    const double power = energy / double(n) / (0.375 * double(length));
    return 10.0 * std::log10(power / (full_scale * full_scale / 2.0));
}

// The loudest click anywhere in the samples: the largest level above 1 kHz
// in 20 ms windows, 5 ms apart, over the whole recording and 10 ms beyond
// either end.
inline double worst_click_dbfs(const std::vector<std::int16_t>& samples)
{
    constexpr long window = 960, step = 240;
    double worst = -200.0;
    for (long from = -window / 2; from < long(samples.size()); from += step)
        worst = std::max(worst, level_above_dbfs(samples, from, window));
    return worst;
}

} // namespace tone_analysis
