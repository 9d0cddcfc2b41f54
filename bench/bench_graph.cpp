// SPDX-License-Identifier: GPL-3.0-or-later
// How long the plotter takes for a long list: "Plot Graph" with 100,000 plain
// decimals (reading, the two console lines, drawing), and how usable the
// window stays afterwards (a redraw, as on every resize, and a keystroke in
// the long input field). Needs a display: run it through tests/with-display.

#include "graph.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

namespace {

constexpr int value_count = 100'000;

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

// The console lines of a plot go to /dev/null; the benchmark's report keeps
// standard output.
class QuietStdout {
public:
    QuietStdout() : saved(::dup(STDOUT_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout()
    {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }

private:
    int saved;
};

struct ShownPlotter {
    QWidget window{nullptr, Qt::Window};
    CSVPlotterApp tool{&window};

    explicit ShownPlotter(const QString& text)
    {
        window.show();
        QApplication::processEvents();
        tool.data_values_entry->setText(text);
    }
};

void plot_100000(benchmark::State& state)
{
    ShownPlotter plotter(plain_decimals(value_count));
    for (auto _ : state) {
        QuietStdout quiet;
        plotter.tool.plot_graph();
    }
    state.counters["replot_ms"] = plotter.tool.canvas->replotTime();
    state.counters["bars"] = plotter.tool.canvas->plottable(0)->interface1D()->dataCount();
}

void redraw_after_100000(benchmark::State& state)
{
    ShownPlotter plotter(plain_decimals(value_count));
    {
        QuietStdout quiet;
        plotter.tool.plot_graph();
    }
    for (auto _ : state)
        plotter.tool.canvas->replot(QCustomPlot::rpImmediateRefresh);
}

void keystroke_in_long_field(benchmark::State& state)
{
    ShownPlotter plotter(plain_decimals(value_count));
    QLineEdit* entry = plotter.tool.data_values_entry;
    entry->setFocus();
    entry->end(false);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0");
        QApplication::sendEvent(entry, &press);
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(entry, &erase);
        QApplication::processEvents(); // the repaint
    }
}

} // namespace

BENCHMARK(plot_100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(redraw_after_100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(keystroke_in_long_field)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
