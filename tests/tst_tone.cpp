// The tone layer on machines without sound and with an output that fails,
// and what the lottery does then.

#include "lottery.h"
#include "lottery_support.h"
#include "tone.h"

#include <QTemporaryDir>
#include <QtTest>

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

int count_lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int marked_keys(QWidget* window)
{
    int marked = 0;
    for (int n = 1; n <= 42; ++n)
        marked += shown_background(key_with_text(window, QString::number(n))) == QColor("#ff5555");
    return marked;
}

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
        const std::string after_first = err.text().toStdString();
        // Only ever a lower bound: the silent tone may not end early.
        QVERIFY2(first >= std::chrono::milliseconds(120),
                 qPrintable(QString::number(first.count())));
        QCOMPARE(count_lines(after_first), 1);
        QVERIFY2(after_first.find("No audio output") == 0, after_first.c_str());
        QVERIFY2(after_first.find("ALSA") == std::string::npos, after_first.c_str());

        FdCapture err_again(STDERR_FILENO);
        const auto second = time_of([] { play_tone(440, 60); });
        QVERIFY(second >= std::chrono::milliseconds(60));
        QCOMPARE(err_again.text().toStdString(), std::string());
    }

    void draw_goes_on_without_output()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        QWidget window;
        LotteryPickerGUI tool(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FdCapture out(STDOUT_FILENO);
        FdCapture err(STDERR_FILENO);
        QTest::mouseClick(key_with_text(&window, "Generate"), Qt::LeftButton);
        const std::string written = out.text().toStdString();
        QCOMPARE(count_lines(written), 8);
        QVERIFY(written.rfind("Picks = [", 0) == 0);
        QCOMPARE(marked_keys(&window), 6);
        QTest::mouseClick(key_with_text(&window, "Clear"), Qt::LeftButton);
        QCOMPARE(marked_keys(&window), 0);
        QCOMPARE(err.text().toStdString(), std::string());
    }

    void failing_output_throws()
    {
        QVERIFY(use_alsa_config(dir.filePath("failing.conf"), failing_output_config));
        FdCapture err(STDERR_FILENO);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, play_tone(150, 100));
        QCOMPARE(err.text().toStdString(), std::string()); // ALSA itself says nothing
    }

    // A failed tone stops the action after the reset: nothing is drawn,
    // written or marked, the failure is reported, and the window goes on.
    void failing_output_stops_the_draw()
    {
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        QWidget window;
        LotteryPickerGUI tool(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            FdCapture out(STDOUT_FILENO);
            QTest::mouseClick(key_with_text(&window, "Generate"), Qt::LeftButton);
        }
        QCOMPARE(marked_keys(&window), 6);

        QVERIFY(use_alsa_config(dir.filePath("failing.conf"), failing_output_config));
        FdCapture out(STDOUT_FILENO);
        FdCapture err(STDERR_FILENO);
        QTest::mouseClick(key_with_text(&window, "Generate"), Qt::LeftButton);
        const std::string reported = err.text().toStdString();
        QCOMPARE(out.text().toStdString(), std::string());
        QCOMPARE(marked_keys(&window), 0);
        QCOMPARE(count_lines(reported), 1);
        QVERIFY2(reported.rfind("Exception in handler gen_num: tone: ", 0) == 0, reported.c_str());

        // Once the output works again, so does the picker.
        QVERIFY(use_alsa_config(dir.filePath("none.conf"), no_output_config));
        FdCapture out_again(STDOUT_FILENO);
        QTest::mouseClick(key_with_text(&window, "Generate"), Qt::LeftButton);
        QCOMPARE(count_lines(out_again.text().toStdString()), 8);
        QCOMPARE(marked_keys(&window), 6);
    }
};

QTEST_MAIN(TestTone)
#include "tst_tone.moc"
