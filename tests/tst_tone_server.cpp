// SPDX-License-Identifier: GPL-3.0-or-later
// Tones through a real sound server, as users hear them: a private PipeWire
// with a null sink, ALSA's default routed to it by the pulse plugin, the
// sink's monitor recorded, and presses made with clicks on the lottery
// window's "Generate" and "Clear". The server is started, stopped, killed
// and started late by the test itself.

#include "lottery.h"
#include "lottery_support.h"
#include "sound_server.h"
#include "tone.h"
#include "tone_analysis.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using sound_test::Recorder;
using sound_test::SoundServer;

namespace {

enum class ServerState { running, stopped_before, stopped_during, killed, started_later };

struct Press {
    std::string out;
    QByteArray err;
    std::chrono::milliseconds took{};
};

// Clicks `key` and returns what it wrote and how long the click held the
// window.
Press press(Board& board, const QString& key)
{
    Press result;
    FdCapture err(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    result.out = board.press(key);
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    result.err = err.text();
    return result;
}

// A press lasts as long as its tone and at most the bound longer, whatever
// the server does.
bool within_bound(const Press& p, int milliseconds)
{
    return p.took >= std::chrono::milliseconds(milliseconds) &&
           p.took <= std::chrono::milliseconds(milliseconds + 250);
}

// What a user sees after a press: a draw of six for "Generate", a plain board
// and nothing written for "Clear".
void check_draw(Board& board, const QString& key, const Press& p)
{
    if (key == "Generate") {
        QCOMPARE(std::count(p.out.begin(), p.out.end(), '\n'), 8);
        QVERIFY2(p.out.rfind("Picks = [", 0) == 0, p.out.c_str());
        QCOMPARE(marked_numbers(&board.window).size(), std::size_t(6));
    } else {
        QCOMPARE(p.out, std::string());
        QVERIFY(marked_numbers(&board.window).empty());
    }
}

// The recording holds the tone: its frequency, its whole length, its level,
// and no click anywhere.
void check_heard(const std::vector<std::int16_t>& recorded, int frequency, int milliseconds)
{
    const std::vector<std::int16_t> sent = tone_samples(frequency, milliseconds);
    const tone_analysis::Span span = tone_analysis::loud_span(recorded);
    const std::size_t expected = tone_analysis::loud_span(sent).length();
    QVERIFY2(span.length() > 0, "nothing was heard at the sink");
    qInfo("heard %zu samples of %zu at %.2f Hz, peak %.1f dBFS, worst click %.1f dBFS",
          span.length(), expected, tone_analysis::frequency(recorded, span),
          tone_analysis::peak_dbfs(recorded, span), tone_analysis::worst_click_dbfs(recorded));
    QVERIFY2(span.length() + 2 >= expected && span.length() <= expected + 2,
             qPrintable(QString("%1 samples heard, %2 sent").arg(span.length()).arg(expected)));
    QVERIFY(std::abs(tone_analysis::frequency(recorded, span) - frequency) < 0.5);
    const double peak = tone_analysis::peak_dbfs(recorded, span);
    QVERIFY2(peak > -10.5 && peak < -9.5, qPrintable(QString::number(peak)));
    QVERIFY(tone_analysis::worst_click_dbfs(recorded) < -65.0);
}

// Waits until the recording in `path` holds sound; true if it did within a
// second.
bool wait_for_sound(const QString& path)
{
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
            for (qsizetype i = 0; i < bytes.size() / 2; ++i)
                if (std::abs(int(samples[i])) > 1000)
                    return true;
        }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// A worker that the server held is let go once the server answers again; it
// then has a stale tone to drop. Long enough for that, with room to spare.
void let_the_output_settle() { QTest::qWait(500); }

} // namespace

Q_DECLARE_METATYPE(ServerState)

class TestToneServer : public QObject {
    Q_OBJECT

    QTemporaryDir dir{QDir::tempPath() + "/kt-XXXXXX"}; // short: socket paths are limited
    int rows = 0;

    // A fresh server directory with ALSA routed to it the way Debian's pulse
    // route does it.
    QString prepare(const QString& name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        QFile route(path + "/pulse-default.conf");
        if (!route.open(QIODevice::WriteOnly) || route.write(sound_test::pulse_default_config) < 0)
            return {};
        route.close();
        if (!use_alsa_config(path + "/asound.conf",
                             sound_test::pulse_route_config(path + "/pulse-default.conf")))
            return {};
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void presses_data()
    {
        QTest::addColumn<ServerState>("state");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("milliseconds");
        const struct {
            ServerState state;
            const char* name;
        } states[] = {
            {ServerState::running, "running"},
            {ServerState::started_later, "started after the program"},
            {ServerState::stopped_before, "stopped before the tone"},
            {ServerState::stopped_during, "stopped during the tone"},
            {ServerState::killed, "killed after a tone"},
        };
        for (const auto& s : states) {
            QTest::addRow("%s, Generate", s.name) << s.state << "Generate" << 150 << 100;
            QTest::addRow("%s, Clear", s.name) << s.state << "Clear" << 50 << 200;
        }
    }

    void presses()
    {
        QFETCH(ServerState, state);
        QFETCH(QString, key);
        QFETCH(int, frequency);
        QFETCH(int, milliseconds);

        const QString path = prepare(QString("r%1").arg(++rows));
        QVERIFY(!path.isEmpty());
        SoundServer server(path);
        const auto shown_board = shown<Board>();
        QVERIFY(shown_board);
        Board& board = *shown_board;

        if (state == ServerState::started_later) {
            // The program has met no server yet: its tones are silent.
            const Press silent = press(board, key);
            QVERIFY2(within_bound(silent, milliseconds),
                     qPrintable(QString::number(silent.took.count())));
            QVERIFY2(silent.err.startsWith("No audio output ("), silent.err.constData());
            check_draw(board, key, silent);
            if (QTest::currentTestFailed())
                return;
        }
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        Recorder recorder(server, path + "/heard.raw");
        QVERIFY2(recorder.start(), "parec records nothing from the null sink's monitor");

        switch (state) {
        case ServerState::running:
        case ServerState::started_later: {
            const Press p = press(board, key);
            qInfo("press took %lld ms", static_cast<long long>(p.took.count()));
            QVERIFY2(within_bound(p, milliseconds), qPrintable(QString::number(p.took.count())));
            QCOMPARE(p.err, QByteArray());
            check_draw(board, key, p);
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(300); // the tone's last samples reach the monitor
            check_heard(recorder.stop(), frequency, milliseconds);
            if (QTest::currentTestFailed())
                return;
            return;
        }
        case ServerState::stopped_before:
        case ServerState::stopped_during: {
            std::atomic<bool> stopped_mid_tone = false;
            std::thread stopper;
            if (state == ServerState::stopped_before) {
                server.pause();
            } else {
                stopper = std::thread([&] {
                    stopped_mid_tone = wait_for_sound(path + "/heard.raw");
                    server.pause();
                });
            }
            const Press p = press(board, key);
            if (stopper.joinable())
                stopper.join();
            qInfo("press took %lld ms", static_cast<long long>(p.took.count()));
            QVERIFY(state == ServerState::stopped_before || stopped_mid_tone);
            QVERIFY2(within_bound(p, milliseconds), qPrintable(QString::number(p.took.count())));
            QCOMPARE(p.err.count('\n'), 1);
            QVERIFY2(p.err.startsWith("No audio output (the sound server does not answer)"),
                     p.err.constData());
            check_draw(board, key, p);
            if (QTest::currentTestFailed())
                return;

            // While the server hangs, later presses do not wait on it again
            // and say nothing new.
            const Press again = press(board, key);
            QVERIFY2(within_bound(again, milliseconds),
                     qPrintable(QString::number(again.took.count())));
            QCOMPARE(again.err, QByteArray());
            check_draw(board, key, again);
            if (QTest::currentTestFailed())
                return;

            // Once it answers, a tone that was skipped does not come late,
            // one that was cut ends faded, and the next press sounds again.
            server.resume();
            let_the_output_settle();
            const std::vector<std::int16_t> after = recorder.stop();
            const auto sounding =
                std::count_if(after.begin(), after.end(), [](std::int16_t s) { return s != 0; });
            if (state == ServerState::stopped_before) {
                QCOMPARE(sounding, 0);
            } else {
                // What the server held when it stopped still comes out when
                // it goes on (in bursts, as the server catches up); the rest
                // of the tone does not.
                const auto whole = tone_analysis::loud_span(tone_samples(frequency, milliseconds));
                qInfo("heard %lld of the tone's %zu samples", static_cast<long long>(sounding),
                      whole.length());
                QVERIFY2(sounding > 0, "the tone did not start before the server stopped");
                QVERIFY(std::size_t(sounding) < whole.length() * 9 / 10);
            }
            Recorder next(server, path + "/next.raw");
            QVERIFY(next.start());
            const Press back = press(board, key);
            QVERIFY2(within_bound(back, milliseconds),
                     qPrintable(QString::number(back.took.count())));
            QCOMPARE(back.err, QByteArray());
            QTest::qWait(300);
            check_heard(next.stop(), frequency, milliseconds);
            if (QTest::currentTestFailed())
                return;
            return;
        }
        case ServerState::killed: {
            const Press heard = press(board, key);
            QCOMPARE(heard.err, QByteArray());
            QTest::qWait(300);
            check_heard(recorder.stop(), frequency, milliseconds);
            if (QTest::currentTestFailed())
                return;

            server.kill_server();
            const Press p = press(board, key);
            qInfo("press took %lld ms", static_cast<long long>(p.took.count()));
            QVERIFY2(within_bound(p, milliseconds), qPrintable(QString::number(p.took.count())));
            QCOMPARE(p.err.count('\n'), 1);
            QVERIFY2(p.err.startsWith("No audio output (the sound server is not running)"),
                     p.err.constData());
            check_draw(board, key, p);
            if (QTest::currentTestFailed())
                return;
            return;
        }
        }
    }

    // The program ends while its worker is still held by a hung server: it
    // ends at once and cleanly, without waiting for the server.
    void program_ends_while_the_server_hangs()
    {
        const QString path = prepare("exit");
        QVERIFY(!path.isEmpty());
        SoundServer server(path);
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        server.pause();

        QProcess helper;
        const auto start = std::chrono::steady_clock::now();
        helper.start(QStringLiteral(KESTRUNE_TEST_HELPERS "/helper_tone_at_exit"), {});
        QVERIFY(helper.waitForStarted());
        QVERIFY2(helper.waitForFinished(5000), "the program hangs at its end");
        const auto took = std::chrono::steady_clock::now() - start;
        qInfo("ended after %lld ms",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        const QByteArray err = helper.readAllStandardError();
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY2(err.startsWith("No audio output (the sound server does not answer)"),
                 err.constData());
        QVERIFY(took < 2s);
        server.resume();
    }
};

QTEST_MAIN(TestToneServer)
#include "tst_tone_server.moc"
