// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of drawing on the paint tool's canvas as the drawing grows:
// adding one segment and showing it, repainting the whole canvas, painting
// every segment anew from the list, taking back and restoring a stroke, and
// the memory that each segment takes.
//
// Run on a display (the canvas is shown), e.g.
//   xvfb-run -a build/bench/bench_paint
#include "paintcanvas.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <random>

namespace {

constexpr int pen = 10;

enum class Strokes { short_steps, long_lines };

// Segments as the pointer leaves them: a freehand walk in short steps, or
// long lines from one edge of the canvas to the other (and beyond).
class StrokeMaker {
public:
    explicit StrokeMaker(Strokes kind) : kind(kind) {}

    Segment next()
    {
        static const QColor colors[] = {QColor("black"), QColor("#ff0000"), QColor("#0000ff"),
                                        QColor("white")};
        const QColor& color = colors[(count++ / 50) % 4];
        if (kind == Strokes::short_steps) {
            std::uniform_int_distribution<int> step(-4, 4);
            QPoint next(std::clamp(at.x() + step(random), -10, 470),
                        std::clamp(at.y() + step(random), -10, 320));
            const Segment segment{at, next, color, pen};
            at = next;
            return segment;
        }
        std::uniform_int_distribution<int> y(-20, 325);
        return {QPoint(-20, y(random)), QPoint(480, y(random)), color, pen};
    }

private:
    Strokes kind;
    std::mt19937 random{12345};
    QPoint at{225, 150};
    int count = 0;
};

struct ShownCanvas {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>(nullptr, Qt::Window);
    PaintCanvas* canvas = new PaintCanvas(QSize(450, 300), QColor("white"), window.get());
    StrokeMaker maker;

    ShownCanvas(Strokes kind, long items) : maker(kind)
    {
        canvas->resize(canvas->sizeHint());
        window->resize(canvas->sizeHint());
        window->show();
        for (long i = 0; i < items; ++i)
            canvas->add_line(maker.next());
        canvas->repaint();
        QApplication::processEvents();
    }
};

Strokes kind_of(const benchmark::State& state)
{
    return state.range(1) == 0 ? Strokes::short_steps : Strokes::long_lines;
}

// One motion notification: a new item, and its pixels on the screen.
void add_segment_and_show(benchmark::State& state)
{
    ShownCanvas shown(kind_of(state), state.range(0));
    for (auto _ : state) {
        const QRect touched = shown.canvas->add_line(shown.maker.next());
        shown.canvas->repaint(touched);
    }
    state.counters["items"] = double(shown.canvas->items().size());
}

void full_repaint(benchmark::State& state)
{
    ShownCanvas shown(kind_of(state), state.range(0));
    for (auto _ : state)
        shown.canvas->repaint();
}

// Painting every item anew from the list, as when the cached image is lost.
void repaint_all_from_list(benchmark::State& state)
{
    ShownCanvas shown(kind_of(state), state.range(0));
    for (auto _ : state) {
        shown.canvas->rebuild_cache();
        shown.canvas->repaint();
    }
}

// Ctrl+Z and Ctrl+Y on a stroke of 50 segments drawn last: taking it back
// paints every remaining item anew, restoring it paints only its own.
void undo_and_redo_stroke(benchmark::State& state)
{
    ShownCanvas shown(kind_of(state), state.range(0));
    shown.canvas->begin_stroke();
    for (int i = 0; i < 50; ++i)
        shown.canvas->add_line(shown.maker.next());
    shown.canvas->end_stroke();
    for (auto _ : state) {
        shown.canvas->undo();
        shown.canvas->repaint();
        shown.canvas->redo();
        shown.canvas->repaint();
    }
}

// Heap bytes taken per item, from the allocator's own count.
void memory_per_segment(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QWidget window;
        const size_t before = mallinfo2().uordblks;
        auto* canvas = new PaintCanvas(QSize(450, 300), QColor("white"), &window);
        const size_t empty = mallinfo2().uordblks;
        StrokeMaker maker(kind_of(state));
        for (long i = 0; i < state.range(0); ++i)
            canvas->add_line(maker.next());
        const size_t full = mallinfo2().uordblks;
        state.counters["bytes_per_segment"] = double(full - empty) / double(state.range(0));
        state.counters["canvas_bytes"] = double(empty - before);
        state.ResumeTiming();
    }
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"items", "long"});
    for (long items : {1000L, 10000L, 100000L})
        for (long kind : {0L, 1L})
            benchmark->Args({items, kind});
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(add_segment_and_show)->Apply(sizes);
BENCHMARK(full_repaint)->Apply(sizes);
BENCHMARK(repaint_all_from_list)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(undo_and_redo_stroke)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(memory_per_segment)->Apply(sizes)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
