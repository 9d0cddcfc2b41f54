// SPDX-License-Identifier: GPL-3.0-or-later
// Console lines when standard output is a pipe that nobody reads: the
// windows never wait for the reader, lines wait in memory up to a limit, and
// once the reader reads, every line arrives in order, byte for byte.

#include "console.h"
#include "lottery.h"
#include "mainwindow.h"
#include "program_support.h"
#include "support.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int generate_tone_ms = 100;
constexpr int clear_tone_ms = 200;
// A generous bound that a click takes when nothing waits on the reader.
constexpr int click_slack_ms = 250;

QString helper() { return QStringLiteral(KESTRUNE_TEST_HELPERS "/helper_console_flood"); }

qint64 now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads whatever is in `fd` (non-blocking) into `into` until `done` says so
// or the time is up.
bool read_until(int fd, QByteArray& into, const std::function<bool()>& done, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    char buffer[65536];
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 50) <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, got);
        else if (got == 0 && !(in.revents & POLLIN))
            QThread::msleep(10); // no writer at the moment
    }
    return true;
}

// A named pipe whose reading end this process holds open without reading,
// until the test reads it.
struct UnreadFifo {
    QTemporaryDir dir;
    QString path;
    int read_end = -1;

    UnreadFifo()
    {
        path = dir.filePath("out.fifo");
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("cannot make a named pipe");
        read_end = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        if (read_end < 0)
            qFatal("cannot open the named pipe");
    }
    ~UnreadFifo() { ::close(read_end); }
};

// The text of line i as helper_console_flood writes it.
QByteArray flood_line(long i, long bytes)
{
    QByteArray line = "line " + QByteArray::number(qlonglong(i)) + " ";
    line += QByteArray(int(bytes - 1 - line.size()), char('a' + i % 26));
    return line + '\n';
}

// The numbers whose keys show the marked background, in ascending order.
std::vector<int> marked_numbers(QWidget* board)
{
    std::vector<int> marked;
    for (auto* key : board->findChildren<QPushButton*>()) {
        bool number = false;
        const int n = key->text().toInt(&number);
        if (number && key->grab().toImage().pixelColor(3, 3) == QColor("#ff5555"))
            marked.push_back(n);
    }
    std::sort(marked.begin(), marked.end());
    return marked;
}

QPushButton* key_with_text(QWidget* window, const QString& text)
{
    for (auto* key : window->findChildren<QPushButton*>())
        if (key->text() == text)
            return key;
    return nullptr;
}

// The eight lines of one draw, from its picks in draw order and the board.
QByteArray draw_report(const std::vector<int>& picks, const LotteryPickerGUI& tool)
{
    auto position = [&](int n) {
        const auto& [row, column] = tool.num_dict.at(n);
        return "(" + QByteArray::number(row) + ", " + QByteArray::number(column) + ")";
    };
    QByteArray report = "Picks = [";
    for (std::size_t i = 0; i < picks.size(); ++i)
        report += (i ? ", " : "") + QByteArray::number(picks[i]);
    report += "]\nDictionary = {";
    for (int n = 1; n <= 42; ++n)
        report += (n > 1 ? ", " : "") + QByteArray::number(n) + ": " + position(n);
    report += "}\n";
    for (int pick : picks)
        report += "Picked number:  " + QByteArray::number(pick) +
                  " \t Position in form:  " + position(pick) + "\n";
    return report;
}

// The picks of each "Picks = [...]" line, in order.
std::vector<std::vector<int>> picks_in(const QByteArray& text)
{
    static const QRegularExpression picks_line(R"(^Picks = \[([0-9, ]*)\]$)",
                                               QRegularExpression::MultilineOption);
    std::vector<std::vector<int>> all;
    auto it = picks_line.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        std::vector<int> picks;
        for (const QString& n : it.next().captured(1).split(", "))
            picks.push_back(n.toInt());
        all.push_back(picks);
    }
    return all;
}

// The id of the visible window with exactly this title, or 0.
xcb_window_t find_window(const QString& title, bool wait)
{
    QStringList arguments{"search"};
    if (wait)
        arguments << "--sync";
    arguments << "--onlyvisible"
              << "--name"
              << "^" + QRegularExpression::escape(title) + "$";
    QProcess find;
    find.start("xdotool", arguments);
    if (!find.waitForFinished(20000)) {
        find.kill();
        find.waitForFinished();
        return 0;
    }
    return find.readAllStandardOutput().split('\n').value(0).trimmed().toUInt();
}

bool click_window(xcb_window_t window, QPoint at, int repeat = 1)
{
    QProcess click;
    click.start("xdotool", click_arguments(QString::number(window), at, repeat));
    return click.waitForFinished(30000) && click.exitCode() == 0;
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase();
    void lottery_draws_with_unread_pipe();
    void queue_limit_then_every_line_arrives();
    void line_longer_than_limit_reaches_reader();
    void exit_waits_a_bounded_time();
    void program_with_unread_fifo_stays_responsive();
};

void TestConsole::initTestCase()
{
    // Tones play into a raw file through ALSA's null device, which does not
    // block: the tone layer itself makes each call last the tone's length.
    QVERIFY(dir.isValid());
    const QString config = dir.filePath("asound.conf");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pcm.!default { type file; slave.pcm \"null\"; file \"" +
               QFile::encodeName(dir.filePath("tone.raw")) +
               "\"; format \"raw\" }\npcm.null { type null }\n");
    file.close();
    QCOMPARE(::setenv("ALSA_CONFIG_PATH", QFile::encodeName(config).constData(), 1), 0);
}

// Far more draws than the pipe holds: each returns without waiting on the
// reader, the board still answers, and the reader that starts late gets
// every line. The tones are silent and take no time (their pacing is
// tst_lottery's); a click's budget stays what it is with a real tone.
void TestConsole::lottery_draws_with_unread_pipe()
{
    constexpr int draws = 150;
    QWidget window(nullptr, Qt::Window);
    LotteryPickerGUI tool(&window, [](int, int) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPushButton* generate = key_with_text(&window, "Generate");
    QPushButton* clear = key_with_text(&window, "Clear");
    QVERIFY(generate && clear);

    int ends[2];
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    const int read_end = ends[0];
    const int pipe_capacity = ::fcntl(read_end, F_GETPIPE_SZ);
    QVERIFY(pipe_capacity > 0);
    ::fcntl(read_end, F_SETFL, O_NONBLOCK);

    // Reads nothing until told to, or until a click has been stuck for
    // seconds: then the test fails instead of hanging.
    std::atomic<bool> reading{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> rescued{false};
    std::atomic<qint64> click_started{-1};
    QByteArray received;
    std::mutex received_mutex;
    std::thread reader([&] {
        char buffer[65536];
        while (!stop) {
            const qint64 started = click_started;
            if (!reading && started >= 0 && now_ms() - started > 3000) {
                rescued = true;
                reading = true;
            }
            if (!reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd in{read_end, POLLIN, 0};
            if (::poll(&in, 1, 20) <= 0)
                continue;
            const ssize_t got = ::read(read_end, buffer, sizeof buffer);
            if (got > 0) {
                std::lock_guard lock(received_mutex);
                received.append(buffer, got);
            }
        }
    });

    std::fflush(stdout);
    const int saved_stdout = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);

    // Nothing here may write to the test's own output: it is the pipe now.
    std::vector<std::vector<int>> marks;
    qint64 slowest_draw = 0;
    for (int i = 0; i < draws; ++i) {
        QElapsedTimer clock;
        clock.start();
        click_started = now_ms();
        QTest::mouseClick(generate, Qt::LeftButton);
        click_started = -1;
        slowest_draw = std::max(slowest_draw, clock.elapsed());
        marks.push_back(marked_numbers(&window));
    }
    // The board still answers while the lines wait for the reader.
    QElapsedTimer clock;
    clock.start();
    click_started = now_ms();
    QTest::mouseClick(clear, Qt::LeftButton);
    click_started = -1;
    const qint64 clear_time = clock.elapsed();
    const bool cleared = marked_numbers(&window).empty();

    // Now the reader reads: all eight lines of every draw arrive.
    reading = true;
    auto line_count = [&] {
        std::lock_guard lock(received_mutex);
        return received.count('\n');
    };
    QDeadlineTimer deadline(30000);
    while (line_count() < 8 * draws && !deadline.hasExpired())
        QThread::msleep(20);
    // Once the console has written every line it took and the reader has
    // emptied the pipe, anything beyond the expected lines has arrived.
    console_drain(std::chrono::seconds(30));
    QDeadlineTimer emptied(30000);
    int unread = 0;
    while (::ioctl(read_end, FIONREAD, &unread) == 0 && unread > 0 && !emptied.hasExpired())
        QThread::msleep(10);
    stop = true; // the reader appends what it read last before it ends
    reader.join();
    std::fflush(stdout);
    ::dup2(saved_stdout, STDOUT_FILENO);
    ::close(saved_stdout);
    ::close(read_end);

    QVERIFY2(!rescued, "a click waited on standard output until the reader read");
    QVERIFY2(slowest_draw < generate_tone_ms + click_slack_ms,
             qPrintable(QString("slowest draw took %1 ms").arg(slowest_draw)));
    QVERIFY2(clear_time < clear_tone_ms + click_slack_ms,
             qPrintable(QString("clear took %1 ms").arg(clear_time)));
    QVERIFY(cleared);
    QVERIFY2(received.size() > 3 * pipe_capacity / 2,
             "the draws should have written far more than the pipe holds");

    // In order, byte for byte: draw i's report names the numbers that the
    // board marked after draw i.
    const std::vector<std::vector<int>> picks = picks_in(received);
    QCOMPARE(int(picks.size()), draws);
    QByteArray expected;
    for (int i = 0; i < draws; ++i) {
        std::vector<int> sorted = picks[std::size_t(i)];
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, marks[std::size_t(i)]);
        expected += draw_report(picks[std::size_t(i)], tool);
    }
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
}

// Lines beyond the limit are dropped, with one report of how many; the
// lines kept arrive whole and in order once the reader reads.
void TestConsole::queue_limit_then_every_line_arrives()
{
    constexpr long line_bytes = 1 << 20;
    constexpr long kept = long(console_queue_limit / line_bytes);
    constexpr long lines = kept + 16;
    UnreadFifo fifo;
    QProcess process;
    process.setStandardOutputFile(fifo.path);
    process.setReadChannel(QProcess::StandardError);
    process.start(helper(), {"wait", QString::number(lines), QString::number(line_bytes)});
    QVERIFY(process.waitForStarted(30000));

    // All lines are taken at once although nobody reads.
    QByteArray errors;
    QDeadlineTimer deadline(20000);
    while (!errors.contains("written\n") && !deadline.hasExpired() &&
           process.state() == QProcess::Running)
        if (process.waitForReadyRead(100))
            errors += process.readAllStandardError();
    if (!errors.contains("written\n")) {
        process.kill();
        process.waitForFinished();
        QFAIL("writing the lines waited on the reader");
    }

    // Then the reader reads; the helper ends once it is told to.
    QByteArray received;
    const qint64 expected_size = kept * line_bytes;
    std::thread reader([&] {
        read_until(
            fifo.read_end, received, [&] { return received.size() >= expected_size; }, 60000);
    });
    process.write("end\n");
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    reader.join();
    if (!finished)
        process.kill();
    QVERIFY(finished);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    errors += process.readAllStandardError();
    QCOMPARE(QString::fromUtf8(errors),
             QString("written\nStandard output is not being read: %1 console lines were "
                     "dropped.\n")
                 .arg(lines - kept));

    QCOMPARE(received.size(), expected_size);
    for (long i = 0; i < kept; ++i) {
        const QByteArray line = flood_line(i, line_bytes);
        if (received.mid(qsizetype(i * line_bytes), line_bytes) != line)
            QFAIL(qPrintable(QString("line %1 differs").arg(i)));
    }
}

// The limit is on what piles up behind a slow reader: one line longer than
// it (a plot of millions of values) still goes out whole.
void TestConsole::line_longer_than_limit_reaches_reader()
{
    const long line_bytes = long(console_queue_limit) + (1 << 20);
    UnreadFifo fifo;
    QByteArray received;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read_until(
            fifo.read_end, received, [&] { return done || received.size() >= line_bytes; }, 60000);
    });
    QProcess process;
    process.setStandardOutputFile(fifo.path);
    process.start(helper(), {"exit", "1", QString::number(line_bytes)});
    const bool finished = process.waitForStarted(30000) && process.waitForFinished(60000);
    done = !finished;
    reader.join();
    if (!finished)
        process.kill();
    QVERIFY(finished);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray("written\n"));
    QCOMPARE(received.size(), qsizetype(line_bytes));
    QVERIFY(received == flood_line(0, line_bytes));
}

// A reader that never reads holds the end of the program only a bounded
// time; it still ends with status 0 and says what was not written.
void TestConsole::exit_waits_a_bounded_time()
{
    UnreadFifo fifo;
    QProcess process;
    process.setStandardOutputFile(fifo.path);
    QElapsedTimer clock;
    clock.start();
    process.start(helper(), {"exit", "8", QString::number(128 * 1024)});
    QVERIFY(process.waitForStarted(30000));
    const bool finished = process.waitForFinished(int(console_exit_wait.count()) + 8000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(finished, "the program did not end while its output was not read");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // It did give the reader its time first.
    QVERIFY2(clock.elapsed() >= console_exit_wait.count() - 100,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(process.readAllStandardError(),
             QByteArray("written\nStandard output is not being read: 8 console lines were not "
                        "written before the program ended.\n"));
    // What the pipe took is the start of the first line.
    QByteArray received;
    read_until(
        fifo.read_end, received, [&] { return received.size() >= 65536; }, 2000);
    QVERIFY(received.size() > 0);
    QVERIFY(flood_line(0, 128 * 1024).startsWith(received));
}

// The real program with its output in a named pipe that nobody reads: a
// hundred and fifty lottery draws later its windows still close, and
// "Exit" ends it with status 0.
void TestConsole::program_with_unread_fifo_stays_responsive()
{
    constexpr int clicks = 150;
    // Where the real program puts its buttons: the same layouts here.
    QPoint lottery_point;
    QPoint generate_point;
    QPoint exit_point;
    {
        auto* root = new QWidget;
        MainWindow launcher(root);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        lottery_point =
            launcher.lottery_button->mapTo(root, launcher.lottery_button->rect().center());
        exit_point = launcher.exit_button->mapTo(root, launcher.exit_button->rect().center());
        QWidget board(nullptr, Qt::Window);
        LotteryPickerGUI tool(&board);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QPushButton* generate = key_with_text(&board, "Generate");
        QVERIFY(generate);
        generate_point = generate->mapTo(&board, generate->rect().center());
        delete root;
    }

    UnreadFifo fifo;
    QProcess program;
    program.setStandardOutputFile(fifo.path);
    program.start(KESTRUNE_PROGRAM, {});
    QVERIFY(program.waitForStarted(30000));
    auto stop_program = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    const xcb_window_t launcher = find_window("Kestrune 2 Apps by Zolvane", true);
    QVERIFY2(launcher, "the launcher window did not appear");
    QVERIFY2(wait_until_up(program), "the program did not come up");
    QVERIFY(click_window(launcher, lottery_point));
    const xcb_window_t board = find_window("Zolvane Lottery Number Picker", true);
    QVERIFY2(board, "the lottery window did not appear");
    // The first draw: its first line reaches the pipe.
    QVERIFY(click_window(board, generate_point));
    QByteArray received;
    QVERIFY2(read_until(
                 fifo.read_end, received, [&] { return received.contains('\n'); }, 20000),
             "the first draw wrote nothing");
    QVERIFY(received.startsWith("Picks = ["));

    // The clicks queue up behind each draw's tone; the close request comes
    // after them all.
    QVERIFY(click_window(board, generate_point, clicks - 1));
    QVERIFY(press_close_button(board));
    // Generous: a stuck program never closes it, however long one waits,
    // while a loaded machine may take twice the tones' time to get through.
    QVERIFY2(QTest::qWaitFor([] { return !find_window("Zolvane Lottery Number Picker", false); },
                             3 * clicks * generate_tone_ms + 30000),
             "the lottery window did not close: the program is stuck");

    QVERIFY(click_window(launcher, exit_point));
    QVERIFY2(program.waitForFinished(int(console_exit_wait.count()) + 10000),
             "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains("console lines were not written before the program ended"),
             errors.constData());

    // The pipe holds the first draws' lines, whole and in order: the program
    // has ended, so what it holds is there to read.
    read_until(
        fifo.read_end, received,
        [&] {
            int unread = 0;
            return ::ioctl(fifo.read_end, FIONREAD, &unread) == 0 && unread == 0;
        },
        10000);
    QVERIFY(received.size() >= 60000);
    QVERIFY(received.startsWith("Picks = ["));
    QVERIFY(picks_in(received).size() >= 60);
}

QTEST_MAIN(TestConsole)

#include "tst_console.moc"
