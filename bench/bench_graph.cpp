// SPDX-License-Identifier: GPL-3.0-or-later
// How long the plotter takes for long lists, at 1,000 to 1,000,000 plain
// decimals: "Plot Graph" (reading, the two console lines, drawing) with
// standard output /dev/null, a pipe that is read and a regular file, a resize
// step of the window after it (the window lays out and repaints, the chart
// redraws at its new size), the chart's own part of that step, and a
// keystroke in the long input field. Each time is also given as a ratio
// to a strtod loop over the same numbers, measured in the same run
// (`x_strtod`), and each benchmark runs twice: with the accessibility
// interfaces off and on (`/accessible:1`: as while a screen reader runs,
// every widget reports its changes and something reads them). Needs a
// display: run it through tests/with-display.

#include "accessibility_switch.h"
#include "console.h"
#include "graph.h"
#include "longlineedit.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QString plain_decimals(int count)
{
    std::mt19937 generator(20261224);
    std::uniform_int_distribution<int> thousandths(-100'000, 1'000'000);
    QStringList pieces;
    pieces.reserve(count);
    for (int i = 0; i < count; ++i)
        pieces.append(QString::number(thousandths(generator) / 1000.0, 'f', 3));
    return pieces.join(',');
}

// The list of `count` numbers, made once per count.
const QString& decimals(int count)
{
    static std::map<int, QString> made;
    auto [it, fresh] = made.try_emplace(count);
    if (fresh)
        it->second = plain_decimals(count);
    return it->second;
}

// The reference: strtod over the same numbers, comma by comma, in the C
// locale that the benchmark runs in. Its best time of five, in seconds.
double strtod_seconds(int count)
{
    static std::map<int, double> measured;
    if (auto it = measured.find(count); it != measured.end())
        return it->second;
    const std::string text = decimals(count).toStdString();
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        double sum = 0;
        const char* at = text.c_str();
        for (;;) {
            char* end = nullptr;
            sum += std::strtod(at, &end);
            if (*end != ',')
                break;
            at = end + 1;
        }
        benchmark::DoNotOptimize(sum);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    measured[count] = best;
    return best;
}

// Standard output pointed at `fd` while it lives; the benchmark's report
// keeps the real one.
class RedirectedStdout {
public:
    explicit RedirectedStdout(int fd) : saved(::dup(STDOUT_FILENO)) { ::dup2(fd, STDOUT_FILENO); }
    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;
    ~RedirectedStdout()
    {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }

private:
    int saved;
};

// The console lines of a plot go to /dev/null.
class QuietStdout {
public:
    QuietStdout() : null(::open("/dev/null", O_WRONLY)), redirected(null) {}
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;
    ~QuietStdout() { ::close(null); }

private:
    int null;
    RedirectedStdout redirected;
};

// Where a user's console lines go: a pipe that another program reads as
// fast as they come (a thread here that reads and drops them), or a
// regular file, emptied before each plot.
class ConsoleTarget {
public:
    enum Kind { pipe = 0, file = 1 };

    explicit ConsoleTarget(Kind kind) : kind(kind)
    {
        if (kind == pipe) {
            int ends[2];
            if (::pipe(ends) != 0)
                std::abort();
            fd = ends[1];
            read_end = ends[0];
            reader = std::thread([this] {
                static char buffer[1 << 16];
                while (::read(read_end, buffer, sizeof buffer) > 0) {
                }
            });
        } else {
            char path[] = "/tmp/bench_graph_consoleXXXXXX";
            fd = ::mkstemp(path);
            if (fd < 0)
                std::abort();
            ::unlink(path);
        }
    }
    ConsoleTarget(const ConsoleTarget&) = delete;
    ConsoleTarget& operator=(const ConsoleTarget&) = delete;
    ~ConsoleTarget()
    {
        ::close(fd);
        if (reader.joinable())
            reader.join();
        if (read_end >= 0)
            ::close(read_end);
    }

    // Before each plot: nothing left from the last one.
    void empty()
    {
        console_drain(std::chrono::seconds(30));
        if (kind == file) {
            if (::ftruncate(fd, 0) != 0)
                std::abort();
            ::lseek(fd, 0, SEEK_SET);
        }
    }

    const Kind kind;
    int fd = -1;

private:
    int read_end = -1;
    std::thread reader;
};

// What a screen reader's bridge does with each change a widget reports: it
// asks for the object and reads its name, description and value.
void read_like_a_screen_reader(QAccessibleEvent* event)
{
    QAccessibleInterface* object = event->accessibleInterface();
    if (!object)
        return;
    benchmark::DoNotOptimize(object->text(QAccessible::Name).size());
    benchmark::DoNotOptimize(object->text(QAccessible::Description).size());
    benchmark::DoNotOptimize(object->text(QAccessible::Value).size());
}

// Accessibility on or off for one benchmark, as its second argument says.
struct Accessibility : AccessibilitySwitch {
    explicit Accessibility(const benchmark::State& state)
        : AccessibilitySwitch(state.range(1) != 0, read_like_a_screen_reader)
    {
    }
};

struct ShownPlotter {
    QWidget window{nullptr, Qt::Window};
    CSVPlotterApp tool{&window};

    explicit ShownPlotter(int count)
    {
        window.resize(600, 700); // room for the chart's full size
        window.show();
        QApplication::processEvents();
        tool.data_values_entry->setText(decimals(count));
        QApplication::processEvents();
    }

    void plot()
    {
        const QuietStdout quiet;
        tool.plot_graph();
    }

    void plot_to(const ConsoleTarget& target)
    {
        const RedirectedStdout redirected(target.fd);
        tool.plot_graph();
    }
};

// Times each iteration itself, and reports the mean as a ratio to the
// strtod loop over the same numbers.
class Timed {
public:
    explicit Timed(benchmark::State& state) : state(state) {}
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    ~Timed()
    {
        if (state.iterations() > 0) {
            const double mean = total / static_cast<double>(state.iterations());
            state.counters["x_strtod"] = mean / strtod_seconds(static_cast<int>(state.range(0)));
            state.counters["strtod_ms"] = strtod_seconds(static_cast<int>(state.range(0))) * 1e3;
        }
    }

    template <class Step> void iteration(Step step)
    {
        const auto start = Clock::now();
        step();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }

private:
    benchmark::State& state;
    double total = 0;
};

void plot(benchmark::State& state)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    strtod_seconds(static_cast<int>(state.range(0)));
    Timed timed(state);
    for (auto _ : state)
        timed.iteration([&] { plotter.plot(); });
    state.counters["bars"] = plotter.tool.canvas->plottable(0)->interface1D()->dataCount();
}

// "Plot Graph" with standard output a pipe that is being read, or a regular
// file: the caller's part of writing the lines (the file is written by the
// plot itself, the pipe by the console's own thread, waited for outside
// the time).
void plot_to(benchmark::State& state, ConsoleTarget::Kind kind)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    ConsoleTarget target(kind);
    strtod_seconds(static_cast<int>(state.range(0)));
    Timed timed(state);
    for (auto _ : state) {
        target.empty();
        timed.iteration([&] { plotter.plot_to(target); });
    }
    target.empty();
    state.counters["bars"] = plotter.tool.canvas->plottable(0)->interface1D()->dataCount();
}

void plot_to_pipe(benchmark::State& state) { plot_to(state, ConsoleTarget::pipe); }
void plot_to_file(benchmark::State& state) { plot_to(state, ConsoleTarget::file); }

// One step of a user's resize: the window one pixel taller or shorter, at a
// height that leaves the chart less than its full height, so that the chart
// follows; laid out and painted in full before the step ends.
void resize_window(benchmark::State& state)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    plotter.plot();
    strtod_seconds(static_cast<int>(state.range(0)));
    Timed timed(state);
    int step = 0;
    for (auto _ : state) {
        timed.iteration([&] {
            const QSize size(600, step++ % 2 == 0 ? 579 : 580);
            plotter.window.resize(size);
            while (plotter.window.size() != size)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            plotter.window.repaint();
        });
    }
    state.counters["chart_height"] = plotter.tool.canvas_widget->height();
}

// The chart's part of a resize step: its widget at a new width, redrawn and
// painted.
void resize_chart(benchmark::State& state)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    plotter.plot();
    strtod_seconds(static_cast<int>(state.range(0)));
    QWidget* chart = plotter.tool.canvas_widget;
    const QSize full = chart->size();
    Timed timed(state);
    int step = 0;
    for (auto _ : state) {
        timed.iteration([&] {
            chart->resize(full - QSize(step++ % 2, 0));
            chart->repaint();
        });
    }
}

void keystroke_in_long_field(benchmark::State& state)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    strtod_seconds(static_cast<int>(state.range(0)));
    LongLineEdit* entry = plotter.tool.data_values_entry;
    entry->setFocus();
    entry->end(false);
    Timed timed(state);
    for (auto _ : state) {
        timed.iteration([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
            QApplication::sendEvent(entry, &press);
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(entry, &erase);
            QApplication::processEvents(); // the repaint
        });
    }
}

// One step from bar to bar with the chart focused (Right, or Left at the
// last bar), the chart painted with its mark, and the step announced: a
// frame's work (16 ms) at any number of bars, reported as `x_frame`.
void bar_step(benchmark::State& state)
{
    const Accessibility accessibility(state);
    ShownPlotter plotter(static_cast<int>(state.range(0)));
    plotter.plot();
    strtod_seconds(static_cast<int>(state.range(0)));
    QWidget* chart = plotter.tool.canvas_widget;
    chart->setFocus();
    QApplication::processEvents();
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, step++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left,
                        Qt::NoModifier);
        QApplication::sendEvent(chart, &press);
        chart->repaint();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        state.counters["x_frame"] = total / static_cast<double>(state.iterations()) / 0.016;
}

// Every count, accessibility off and on; fewer iterations for longer lists.
void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"values", "accessible"});
    for (const int accessible : {0, 1})
        for (const int count : {1'000, 10'000, 100'000, 1'000'000})
            benchmark->Args({count, accessible});
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(plot)->Apply(sizes)->Iterations(5);
BENCHMARK(plot_to_pipe)->Apply(sizes)->Iterations(5);
BENCHMARK(plot_to_file)->Apply(sizes)->Iterations(5);
BENCHMARK(resize_window)->Apply(sizes)->Iterations(10);
BENCHMARK(resize_chart)->Apply(sizes)->Iterations(20);
BENCHMARK(keystroke_in_long_field)->Apply(sizes)->Iterations(5);
BENCHMARK(bar_step)->Apply(sizes)->Iterations(20);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // the reference's strtod reads a decimal point
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
