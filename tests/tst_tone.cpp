// SPDX-License-Identifier: GPL-3.0-or-later
// The tone layer on machines without sound and with an output that fails,
// and what the lottery does then.

#include "lottery.h"
#include "lottery_support.h"
#include "tone.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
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

int count_lines(const QByteArray& text) { return static_cast<int>(text.count('\n')); }

} // namespace

class TestTone : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // This must be the process's first tone without an output: the notice
    // comes once per run.
    void no_output_is_silent_and_reported_once()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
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
        Board board;
        FdCapture err(STDERR_FILENO);
        const std::string written = board.press("Generate");
        QCOMPARE(std::count(written.begin(), written.end(), '\n'), 8);
        QVERIFY(written.rfind("Picks = [", 0) == 0);
        QCOMPARE(marked_numbers(&board.window).size(), std::size_t(6));
        board.press("Clear");
        QVERIFY(marked_numbers(&board.window).empty());
        QCOMPARE(err.text(), QByteArray());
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
        Board board;
        board.press("Generate");
        QCOMPARE(marked_numbers(&board.window).size(), std::size_t(6));

        QVERIFY(use_alsa_config(dir.filePath("failing.conf"), failing_output_config));
        FdCapture err(STDERR_FILENO);
        QCOMPARE(board.press("Generate"), std::string());
        const QByteArray reported = err.text();
        QVERIFY(marked_numbers(&board.window).empty());
        QCOMPARE(count_lines(reported), 1);
        QVERIFY2(reported.startsWith("Exception in handler gen_num: tone: "), reported.constData());

        // Once the output works again, so does the picker.
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        const std::string written = board.press("Generate");
        QCOMPARE(std::count(written.begin(), written.end(), '\n'), 8);
        QCOMPARE(marked_numbers(&board.window).size(), std::size_t(6));
    }
};

QTEST_MAIN(TestTone)
#include "tst_tone.moc"
