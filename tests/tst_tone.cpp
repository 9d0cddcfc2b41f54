// SPDX-License-Identifier: GPL-3.0-or-later
// The tone layer: the samples of a tone, what reaches a file device, a
// machine without sound and an output that fails, and what the lottery does
// then. Tones through a real sound server are in tst_tone_server.

#include "lottery.h"
#include "lottery_support.h"
#include "tone.h"
#include "tone_analysis.h"

#include <QTemporaryDir>
#include <QtTest>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

// A default device on a sound card that no machine has.
const QByteArray no_output_config = "pcm.!default { type hw; card 31; device 0 }\n";
// A device that opens, then refuses the samples it is given: it only
// converts from mu-law, and the tone is linear.
const QByteArray failing_output_config =
    "pcm.!default { type mulaw; slave { pcm \"null\"; format S16_LE } }\n"
    "pcm.null { type null }\n";

std::chrono::milliseconds time_of(void (*action)())
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

std::chrono::milliseconds time_of_tone(int frequency_hz, int duration_ms)
{
    const auto start = std::chrono::steady_clock::now();
    play_tone(frequency_hz, duration_ms);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

int count_lines(const QByteArray& text) { return static_cast<int>(text.count('\n')); }

// The same sine at the same level with hard edges: what the tone must not
// sound like.
std::vector<std::int16_t> hard_edged(int frequency_hz, int duration_ms, double peak)
{
    std::vector<std::int16_t> samples(std::size_t(duration_ms) * tone_sample_rate / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::lround(
            peak * std::sin(2.0 * std::numbers::pi * frequency_hz * double(i) / tone_sample_rate)));
    return samples;
}

// How far the tone's envelope has risen `ms` milliseconds from one of its
// edges: the sample nearest there, divided by the unfaded sine's (where
// that is large enough to divide by).
double envelope_at(const std::vector<std::int16_t>& samples, int frequency_hz, double ms,
                   bool from_end)
{
    const double peak = 32767.0 * std::pow(10.0, tone_peak_dbfs / 20.0);
    const long at = std::lround(ms * tone_sample_rate / 1000.0);
    const long size = long(samples.size());
    for (long distance = 0; distance < 480; ++distance)
        for (long i : {at - distance, at + distance}) {
            const long index = from_end ? size - 1 - i : i;
            if (i < 0 || index < 0 || index >= size)
                continue;
            const double sine = peak * std::sin(2.0 * std::numbers::pi * frequency_hz *
                                                double(index) / tone_sample_rate);
            if (std::abs(sine) > 0.05 * peak)
                return samples[std::size_t(index)] / sine;
        }
    return std::nan("");
}
} // namespace

class TestTone : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void samples_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("Generate's tone: 150 Hz for 100 ms") << 150 << 100;
        QTest::newRow("Clear's tone: 50 Hz for 200 ms") << 50 << 200;
        QTest::newRow("a long tone: 440 Hz for 1 s") << 440 << 1000;
    }

    // Exact length and frequency, peak about -10 dBFS, and edges that fade
    // in and out over 2 to 5 ms so that they do not click.
    void samples()
    {
        QFETCH(int, frequency);
        QFETCH(int, milliseconds);
        const std::vector<std::int16_t> tone = tone_samples(frequency, milliseconds);
        QCOMPARE(tone.size(), std::size_t(milliseconds) * 48);
        QCOMPARE(tone.front(), std::int16_t(0));
        QCOMPARE(tone.back(), std::int16_t(0));
        const tone_analysis::Span whole{0, tone.size()};
        QVERIFY2(std::abs(tone_analysis::frequency(tone, whole) - frequency) < 0.1,
                 qPrintable(QString::number(tone_analysis::frequency(tone, whole))));
        const double peak = tone_analysis::peak_dbfs(tone, whole);
        QVERIFY2(peak > -10.5 && peak < -9.5, qPrintable(QString::number(peak)));

        for (bool from_end : {false, true}) {
            // Still rising 2 ms in, at full level 5 ms in.
            QVERIFY(envelope_at(tone, frequency, 0.5, from_end) < 0.1);
            const double at_2ms = envelope_at(tone, frequency, 2.0, from_end);
            QVERIFY2(at_2ms > 0.05 && at_2ms < 0.95, qPrintable(QString::number(at_2ms)));
            QVERIFY(std::abs(envelope_at(tone, frequency, 5.5, from_end) - 1.0) < 0.002);
        }

        // The click: what lies above 1 kHz around the edges. A hard-edged sine
        // of the same level has plenty there; the faded tone almost nothing.
        const double faded = tone_analysis::worst_click_dbfs(tone);
        const std::vector<std::int16_t> hard = hard_edged(frequency, milliseconds, 10362.0);
        const double edged = tone_analysis::worst_click_dbfs(hard);
        qInfo("above 1 kHz: %.1f dBFS faded, %.1f dBFS with hard edges", faded, edged);
        QVERIFY2(faded < -65.0, qPrintable(QString::number(faded)));
        QVERIFY2(edged > -65.0, qPrintable(QString::number(edged)));
    }

    // Shorter than two fades: it fades over its halves and keeps its length.
    void short_tone_fades_over_its_halves()
    {
        const std::vector<std::int16_t> tone = tone_samples(1000, 4);
        QCOMPARE(tone.size(), std::size_t(192));
        QCOMPARE(tone.front(), std::int16_t(0));
        QCOMPARE(tone.back(), std::int16_t(0));
        QVERIFY(tone_analysis::peak_dbfs(tone, {0, tone.size()}) < -10.0);
        QVERIFY(tone_samples(440, 0).empty());
    }

    // What reaches a device is the tone, sample for sample, however the
    // layer cuts it into pieces on its way.
    void file_device_receives_the_tone()
    {
        const QString raw = dir.filePath("tone.raw");
        QVERIFY(use_alsa_config(dir.filePath("file.conf"), file_output_config(raw)));
        for (auto [frequency, milliseconds] : {std::pair(150, 100), std::pair(50, 200)}) {
            QFile::remove(raw);
            const auto took = time_of_tone(frequency, milliseconds);
            QVERIFY(took >= std::chrono::milliseconds(milliseconds));
            QFile file(raw);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const std::vector<std::int16_t> expected = tone_samples(frequency, milliseconds);
            QCOMPARE(bytes.size(), qsizetype(expected.size() * 2));
            QVERIFY(std::memcmp(bytes.constData(), expected.data(), expected.size() * 2) == 0);
        }
    }

    // This must be the process's first tone without an output: the notice
    // comes once per run.
    void no_output_is_silent_and_reported_once()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        forget_reported_tone_trouble();
        FdCapture err(STDERR_FILENO);
        const auto first = time_of([] { play_tone(440, 120); });
        const QByteArray after_first = err.text();
        // Only ever a lower bound: the silent tone may not end early.
        QVERIFY2(first >= std::chrono::milliseconds(120),
                 qPrintable(QString::number(first.count())));
        QCOMPARE(count_lines(after_first), 1);
        QVERIFY2(after_first.startsWith("No audio output"), after_first.constData());
        QVERIFY2(!after_first.contains("ALSA"), after_first.constData());

        FdCapture err_again(STDERR_FILENO);
        const auto second = time_of([] { play_tone(440, 60); });
        QVERIFY(second >= std::chrono::milliseconds(60));
        QCOMPARE(err_again.text(), QByteArray());
    }

    void draw_goes_on_without_output()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        const auto board = shown<Board>();
        QVERIFY(board);
        forget_reported_tone_trouble();
        FdCapture err(STDERR_FILENO);
        const std::string written = board->press("Generate");
        QCOMPARE(std::count(written.begin(), written.end(), '\n'), 8);
        QVERIFY(written.rfind("Picks = [", 0) == 0);
        QCOMPARE(marked_numbers(&board->window).size(), std::size_t(6));
        board->press("Clear");
        QVERIFY(marked_numbers(&board->window).empty());
        // Both tones were silent; the user is told once, and of nothing else.
        QCOMPARE(err.text(), QByteArray("No audio output (no sound device): tones are silent.\n"));
    }

    void failing_output_throws()
    {
        QVERIFY(use_alsa_config(dir.filePath("failing.conf"), failing_output_config));
        FdCapture err(STDERR_FILENO);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, play_tone(150, 100));
        QCOMPARE(err.text(), QByteArray()); // ALSA itself says nothing
    }

    // A failed tone stops the action after the reset: nothing is drawn,
    // written or marked, the failure is reported, and the window goes on.
    void failing_output_stops_the_draw()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        const auto board = shown<Board>();
        QVERIFY(board);
        board->press("Generate");
        QCOMPARE(marked_numbers(&board->window).size(), std::size_t(6));

        QVERIFY(use_alsa_config(dir.filePath("failing.conf"), failing_output_config));
        FdCapture err(STDERR_FILENO);
        QCOMPARE(board->press("Generate"), std::string());
        const QByteArray reported = err.text();
        QVERIFY(marked_numbers(&board->window).empty());
        QCOMPARE(count_lines(reported), 1);
        QVERIFY2(reported.startsWith("Exception in handler gen_num: tone: "), reported.constData());

        // Once the output works again, so does the picker.
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        const std::string written = board->press("Generate");
        QCOMPARE(std::count(written.begin(), written.end(), '\n'), 8);
        QCOMPARE(marked_numbers(&board->window).size(), std::size_t(6));
    }
};

QTEST_MAIN(TestTone)
#include "tst_tone.moc"
