// SPDX-License-Identifier: GPL-3.0-or-later
// The lottery number picker: its board, the tones of its two keys, the
// console report of a draw, the marks on the board, and the sampler.

#include "lottery.h"
#include "lottery_support.h"
#include "tone.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

namespace {

const QColor plain_colour("#ced1dc");
const QColor panel_colour("#595e6d");

int row_of(int n) { return (n - 1) / 10 + 1; }
int column_of(int n) { return (n - 1) % 10 + 1; }

// What a tone left in the raw sample file.
struct Recorded {
    std::size_t samples = 0;
    double frequency = 0.0; // from the spacing of upward zero crossings
    int peak = 0;
    bool whole_samples = false;
};

Recorded read_tone(const QString& path)
{
    Recorded recorded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return recorded;
    const QByteArray bytes = file.readAll();
    recorded.whole_samples = bytes.size() % 2 == 0;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    recorded.samples = samples.size();
    std::vector<std::size_t> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(i);
        recorded.peak = std::max(recorded.peak, std::abs(int(samples[i])));
    }
    if (crossings.size() >= 2) {
        const double period =
            double(crossings.back() - crossings.front()) / double(crossings.size() - 1);
        recorded.frequency = tone_sample_rate / period;
    }
    return recorded;
}

std::vector<int> parse_picks(const std::string& line)
{
    static const QRegularExpression form(
        R"(^Picks = \[(\d+), (\d+), (\d+), (\d+), (\d+), (\d+)\]$)");
    const auto match = form.match(QString::fromStdString(line));
    std::vector<int> picks;
    if (match.hasMatch())
        for (int i = 1; i <= 6; ++i)
            picks.push_back(match.captured(i).toInt());
    return picks;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        lines.push_back(text.substr(start)); // an unfinished last line
    return lines;
}

std::vector<int> sorted(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

// A board whose window has the keyboard, as a user's has once it opened.
struct FocusedBoard : Board {
    static constexpr bool needs_focus = true;
    using Board::Board;
};

class TestLottery : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tone_path;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        tone_path = dir.filePath("tone.raw");
        QVERIFY(use_alsa_config(dir.filePath("asound.conf"), file_output_config(tone_path)));
    }

    void board_layout()
    {
        const auto board = shown<Board>();
        QVERIFY(board);
        QCOMPARE(board->window.windowTitle(), QString("Zolvane Lottery Number Picker"));
        QCOMPARE(board->window.size(), QSize(850, 200));
        QCOMPARE(board->window.findChildren<QPushButton*>().size(), 44);

        const QSize key_size = board->key("1")->size();
        auto check_grid = [&] {
            for (int n = 1; n <= 42; ++n) {
                QPushButton* key = board->key(QString::number(n));
                QVERIFY2(key, qPrintable(QString("no key %1").arg(n)));
                QCOMPARE(key->geometry(), QRect(QPoint((column_of(n) - 1) * key_size.width(),
                                                       (row_of(n) - 1) * key_size.height()),
                                                key_size));
                QCOMPARE(key->font().family(), QString("Arial"));
                QCOMPARE(key->font().pointSize(), 12);
                QVERIFY(key->font().bold());
                QCOMPARE(shown_background(key), plain_colour);
            }
            QCOMPARE(board->key("Generate")->geometry(),
                     QRect(QPoint(2 * key_size.width(), 4 * key_size.height()), key_size));
            QCOMPARE(board->key("Clear")->geometry(),
                     QRect(QPoint(3 * key_size.width(), 4 * key_size.height()), key_size));
        };
        check_grid();
        // The key style's size: seven average characters wide, one line high.
        const QFontMetrics metrics(board->key("1")->font());
        QVERIFY(key_size.width() >= 7 * metrics.averageCharWidth());
        QVERIFY(key_size.height() >= metrics.height());

        // The window can be resized; the board stays in the top-left corner
        // and the rest of the window shows the panel background.
        board->window.resize(1100, 400);
        QTRY_COMPARE(board->window.size(), QSize(1100, 400));
        check_grid();
        const QImage shown = board->window.grab().toImage();
        QCOMPARE(shown.pixelColor(1090, 390), panel_colour);
        QCOMPARE(shown.pixelColor(10 * key_size.width() + 5, 5), panel_colour);
        QCOMPARE(shown.pixelColor(4 * key_size.width() + 5, 4 * key_size.height() + 5),
                 panel_colour); // row 5 beyond "Clear" is empty
    }

    void positions_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("1 opens row 1") << 1 << 1 << 1;
        QTest::newRow("10 ends row 1") << 10 << 1 << 10;
        QTest::newRow("11 opens row 2") << 11 << 2 << 1;
        QTest::newRow("17 inside row 2") << 17 << 2 << 7;
        QTest::newRow("40 ends row 4") << 40 << 4 << 10;
        QTest::newRow("41 opens row 5") << 41 << 5 << 1;
        QTest::newRow("42 last number") << 42 << 5 << 2;
    }

    void positions()
    {
        QFETCH(int, number);
        QFETCH(int, row);
        QFETCH(int, column);
        const auto board = shown<Board>();
        QVERIFY(board);
        QCOMPARE(board->tool.num_dict.at(number), std::pair(row, column));
        QCOMPARE(board->tool.num_list.size(), std::size_t(42));
        QCOMPARE(board->tool.num_list.at(std::size_t(number - 1)), number);
        QCOMPARE(board->tool.num_dict.size(), std::size_t(42));
    }

    void tone_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("Generate: 150 Hz for 100 ms") << "Generate" << 150 << 100;
        QTest::newRow("Clear: 50 Hz for 200 ms") << "Clear" << 50 << 200;
    }

    void tone()
    {
        QFETCH(QString, key);
        QFETCH(int, frequency);
        QFETCH(int, milliseconds);
        const auto board = shown<Board>();
        QVERIFY(board);
        QFile::remove(tone_path);
        const auto start = std::chrono::steady_clock::now();
        board->press(key);
        // The press lasts at least as long as its tone (a lower bound only,
        // which no slow machine can break).
        QVERIFY(std::chrono::steady_clock::now() - start >=
                std::chrono::milliseconds(milliseconds));
        QVERIFY(QFile::exists(tone_path));
        const Recorded recorded = read_tone(tone_path);
        QVERIFY(recorded.whole_samples);
        QCOMPARE(recorded.samples, std::size_t(milliseconds) * tone_sample_rate / 1000);
        QVERIFY2(std::abs(recorded.frequency - frequency) < 0.5,
                 qPrintable(QString("measured %1 Hz").arg(recorded.frequency)));
        QVERIFY(recorded.peak > 8000); // a tone to hear, not silence
    }

    void draw_report()
    {
        const std::string dictionary_line =
            "Dictionary = {"
            "1: (1, 1), 2: (1, 2), 3: (1, 3), 4: (1, 4), 5: (1, 5), "
            "6: (1, 6), 7: (1, 7), 8: (1, 8), 9: (1, 9), 10: (1, 10), "
            "11: (2, 1), 12: (2, 2), 13: (2, 3), 14: (2, 4), 15: (2, 5), "
            "16: (2, 6), 17: (2, 7), 18: (2, 8), 19: (2, 9), 20: (2, 10), "
            "21: (3, 1), 22: (3, 2), 23: (3, 3), 24: (3, 4), 25: (3, 5), "
            "26: (3, 6), 27: (3, 7), 28: (3, 8), 29: (3, 9), 30: (3, 10), "
            "31: (4, 1), 32: (4, 2), 33: (4, 3), 34: (4, 4), 35: (4, 5), "
            "36: (4, 6), 37: (4, 7), 38: (4, 8), 39: (4, 9), 40: (4, 10), "
            "41: (5, 1), 42: (5, 2)}";
        const auto board = shown<Board>();
        QVERIFY(board);
        bool some_unsorted = false;
        for (int draw = 0; draw < 4; ++draw) {
            const std::string output = board->press("Generate");
            QVERIFY2(!output.empty() && output.back() == '\n', output.c_str());
            const std::vector<std::string> lines = split_lines(output);
            QCOMPARE(lines.size(), std::size_t(8));
            const std::vector<int> picks = parse_picks(lines[0]);
            QVERIFY2(picks.size() == 6, lines[0].c_str());
            QCOMPARE(std::set<int>(picks.begin(), picks.end()).size(), std::size_t(6));
            for (int pick : picks)
                QVERIFY(pick >= 1 && pick <= 42);
            some_unsorted = some_unsorted || picks != sorted(picks);
            QCOMPARE(lines[1], dictionary_line);
            for (std::size_t i = 0; i < 6; ++i) {
                const int n = picks[i];
                const std::string expected =
                    "Picked number:  " + std::to_string(n) + " \t Position in form:  (" +
                    std::to_string(row_of(n)) + ", " + std::to_string(column_of(n)) + ")";
                QCOMPARE(lines[2 + i], expected);
            }
        }
        // Draw order is kept: four sorted draws in a row happen once in 720^4.
        QVERIFY(some_unsorted);
    }

    void marks()
    {
        const auto board = shown<Board>();
        QVERIFY(board);
        QVERIFY(marked_numbers(&board->window).empty());

        const std::vector<int> first = parse_picks(split_lines(board->press("Generate")).at(0));
        QCOMPARE(first.size(), std::size_t(6));
        QCOMPARE(marked_numbers(&board->window), sorted(first));
        for (int n = 1; n <= 42; ++n)
            QCOMPARE(board->key(QString::number(n))->text(), QString::number(n));

        // A new draw takes the old marks away: exactly the new picks show.
        std::vector<int> second;
        do {
            second = parse_picks(split_lines(board->press("Generate")).at(0));
            QCOMPARE(second.size(), std::size_t(6));
            QCOMPARE(marked_numbers(&board->window), sorted(second));
        } while (sorted(second) == sorted(first)); // until the marks really change

        // Number keys, marked or not, do nothing.
        const int unmarked =
            *std::find_if(board->tool.num_list.begin(), board->tool.num_list.end(), [&](int n) {
                return std::find(second.begin(), second.end(), n) == second.end();
            });
        for (int n : {second.front(), unmarked}) {
            QCOMPARE(board->press(QString::number(n)), std::string());
            QCOMPARE(marked_numbers(&board->window), sorted(second));
        }

        // "Clear" unmarks all and writes nothing; on a plain board too.
        QCOMPARE(board->press("Clear"), std::string());
        QVERIFY(marked_numbers(&board->window).empty());
        QCOMPARE(board->press("Clear"), std::string());
        QVERIFY(marked_numbers(&board->window).empty());

        // Drawing and clearing leave the pool and the positions alone.
        std::vector<int> pool(42);
        std::iota(pool.begin(), pool.end(), 1);
        QCOMPARE(board->tool.num_list, pool);
        for (int n = 1; n <= 42; ++n)
            QCOMPARE(board->tool.num_dict.at(n), std::pair(row_of(n), column_of(n)));
    }

    // A click presses a key and leaves the keyboard where Tab put it: with
    // the focus on "Clear", a click on "Generate" draws, and Space then
    // presses "Clear", not "Generate" again.
    void clicked_key_leaves_the_focus_where_it_was()
    {
        const auto board = shown<FocusedBoard>();
        QVERIFY(board);
        QWindow* window = board->window.windowHandle();
        for (int step = 0; step < 50 && QApplication::focusWidget() != board->key("Clear"); ++step)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), board->key("Clear"));

        FdCapture out(STDOUT_FILENO);
        click_through_window(board->key("Generate"));
        QCOMPARE(marked_numbers(&board->window).size(), std::size_t(6));
        QCOMPARE(QApplication::focusWidget(), board->key("Clear"));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(marked_numbers(&board->window).empty());
        QCOMPARE(split_lines(out.text().toStdString()).size(), std::size_t(8));
    }

    // Counts over many draws, each checked against a bound seven standard
    // deviations wide: a fair draw falls outside one of them about once in
    // 10^9 runs, while a biased or order-keeping draw misses by far.
    void sampler_is_uniform_and_ordered()
    {
        constexpr int draws = 200000;
        std::vector<int> pool(42);
        std::iota(pool.begin(), pool.end(), 1);
        std::vector<long> in_draw(43, 0);
        std::vector<std::vector<long>> at_position(6, std::vector<long>(43, 0));
        long sorted_draws = 0;
        for (int d = 0; d < draws; ++d) {
            const std::vector<int> picks = draw_distinct(pool, 6);
            QCOMPARE(picks.size(), std::size_t(6));
            bool seen[43] = {};
            for (std::size_t i = 0; i < 6; ++i) {
                const int n = picks[i];
                QVERIFY(n >= 1 && n <= 42);
                QVERIFY2(!seen[n], "a number drawn twice");
                seen[n] = true;
                ++in_draw[n];
                ++at_position[i][n];
            }
            sorted_draws += std::is_sorted(picks.begin(), picks.end()) ? 1 : 0;
        }
        auto within = [](long count, double trials, double p) {
            const double mean = trials * p;
            const double sigma = std::sqrt(trials * p * (1 - p));
            return std::abs(double(count) - mean) <= 7 * sigma;
        };
        for (int n = 1; n <= 42; ++n) {
            QVERIFY2(within(in_draw[n], draws, 6.0 / 42),
                     qPrintable(QString("%1 drawn %2 times").arg(n).arg(in_draw[n])));
            for (std::size_t i = 0; i < 6; ++i)
                QVERIFY2(within(at_position[i][n], draws, 1.0 / 42),
                         qPrintable(QString("%1 drawn %2 times at place %3")
                                        .arg(n)
                                        .arg(at_position[i][n])
                                        .arg(i + 1)));
        }
        // One ordering in 720 of six distinct numbers is ascending.
        QVERIFY2(within(sorted_draws, draws, 1.0 / 720),
                 qPrintable(QString("%1 sorted draws").arg(sorted_draws)));
    }

    void draws_differ_between_runs()
    {
        auto run = [] {
            QProcess helper;
            helper.start(QStringLiteral(KESTRUNE_TEST_HELPERS "/helper_lottery_draw"), {});
            if (!helper.waitForFinished(60000) || helper.exitCode() != 0)
                return QByteArray();
            return helper.readAllStandardOutput();
        };
        const QByteArray first = run();
        const QByteArray second = run();
        QVERIFY2(first.count('\n') == 4, first.constData());
        QVERIFY2(second.count('\n') == 4, second.constData());
        // Four draws agreeing by chance: about once in 10^38.
        QVERIFY(first != second);
    }

    void launcher_opens_the_picker()
    {
        const auto launcher = shown<Launcher>();
        QVERIFY(launcher);
        QPushButton* lottery_button = launcher->main_window.lottery_button;
        QTest::mouseClick(lottery_button, Qt::LeftButton);
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        QCOMPARE(modal->windowTitle(), QString("Zolvane Lottery Number Picker"));
        QCOMPARE(modal->parentWidget(), launcher->root.data());
        QVERIFY(key_with_text(modal, "Generate"));
        // Closed and opened again, the board starts plain.
        QVERIFY(QTest::qWaitForWindowExposed(modal));
        FdCapture out(STDOUT_FILENO);
        QTest::mouseClick(key_with_text(modal, "Generate"), Qt::LeftButton);
        QCOMPARE(marked_numbers(modal).size(), std::size_t(6));
        QPointer<QWidget> closed = modal;
        modal->close();
        QTRY_VERIFY(closed.isNull());
        QTest::mouseClick(lottery_button, Qt::LeftButton);
        modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        QVERIFY(QTest::qWaitForWindowExposed(modal));
        QVERIFY(marked_numbers(modal).empty());
        out.text();

        // Each window takes its tool with it (the sanitizer build checks
        // that nothing leaks or is touched after it is freed).
        for (int round = 0; round < 10; ++round) {
            closed = QApplication::activeModalWidget();
            QVERIFY(closed);
            closed->close();
            QTRY_VERIFY(closed.isNull());
            QVERIFY(!QApplication::activeModalWidget());
            QTest::mouseClick(lottery_button, Qt::LeftButton);
        }
    }
};

QTEST_MAIN(TestLottery)
#include "tst_lottery.moc"
