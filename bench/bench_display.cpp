// SPDX-License-Identifier: GPL-3.0-or-later
// How the calculator's display (a LongLineEdit) keeps up with long texts,
// each figure beside its reference of the same run:
//   keypad_key, typed_key    one key on a display of 10k to 1M characters,
//                            painted; median and worst, and the median as a
//                            ratio to the 16 ms frame budget (`x_frame`)
//   keypad_key_long          the same keypad keys on 1M to 100M characters,
//                            against 2 ms (`x_goal`), the frame budget and
//                            the same keys on 1,000 characters (`x_short`)
//   equals                   " = " on 2**3321928 up to the painted frame, as
//                            a ratio to GMP's own mpz_pow_ui + mpz_get_str for
//                            the same number (`x_gmp`)
//   result_memory            resident memory gained by showing that
//                            million-digit result, less the result's own text
//                            (2 bytes a character), against 10 MB (`x_goal`)
//   idle_cpu                 a core's share used in 3 s while a 10 MB text
//                            sits in the focused display, cursor blinking,
//                            against 1 % (`x_goal`)
// The `qlineedit_*` benchmarks do the same with a QLineEdit as the display
// (as before the LongLineEdit). Every benchmark runs twice: accessibility
// off and on (`/accessible:1`: the platform's accessibility active, as while
// a screen reader runs, and each change read as the AT-SPI bridge reads it).
// Needs a display: run it through tests/with-display.

#include "accessibility.h"
#include "accessibility_switch.h"
#include "accessiblefactory.h"
#include "calculator.h"
#include "evaluator.h"
#include "field_support.h"
#include "longlineedit.h"
#include "process_usage.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frame_budget = 0.016;
constexpr double megabyte = 1 << 20;
const QString power = QStringLiteral("2**3321928");

QString digits(int count)
{
    QString text;
    text.reserve(count);
    while (text.size() < count)
        text += QStringLiteral("1234567890");
    text.truncate(count);
    return text;
}

// The display as it is, or a QLineEdit as it was, set the way the
// calculator sets its text: the insertion point keeps its place.
template <class Edit> void set_display(Edit* edit, const QString& text)
{
    const int position = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(std::min(position, static_cast<int>(text.size())));
}

// A calculator window on screen, its display focused.
struct ShownCalculator {
    QWidget window{nullptr, Qt::Window};
    CalculatorGUI gui{&window};
    LongLineEdit* display = gui.expression_field;

    ShownCalculator() { show_and_focus(&window, display); }

    QPushButton* key(const QString& text)
    {
        for (QPushButton* key : window.findChildren<QPushButton*>())
            if (key->text() == text)
                return key;
        return nullptr;
    }
};

// The old display: a QLineEdit of the same font and size in the same place.
struct ShownLineEdit {
    QWidget window{nullptr, Qt::Window};
    QLineEdit* display = new QLineEdit(&window);

    ShownLineEdit()
    {
        ShownCalculator model;
        display->setFont(model.display->font());
        display->setGeometry(model.display->geometry());
        display->setMaxLength(INT_MAX);
        window.resize(model.window.size());
        show_and_focus(&window, display);
    }
};

// Times each iteration and reports the median, the worst, and the median
// against a reference.
class Samples {
public:
    Samples(benchmark::State& state, const char* name, double reference)
        : state(state), name(name), reference(reference)
    {
    }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;
    void set_reference(double seconds_of_reference) { reference = seconds_of_reference; }

    ~Samples()
    {
        if (seconds.empty())
            return;
        std::sort(seconds.begin(), seconds.end());
        const double median = seconds[seconds.size() / 2];
        state.counters["median_ms"] = median * 1e3;
        state.counters["worst_ms"] = seconds.back() * 1e3;
        state.counters[name] = median / reference;
    }

    template <class Step> void time(Step step)
    {
        const auto start = Clock::now();
        step();
        const double taken = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(taken);
        seconds.push_back(taken);
    }

private:
    benchmark::State& state;
    std::string name;
    double reference;
    std::vector<double> seconds;
};

// GMP's own time for 2**3321928 in decimal.
double gmp_seconds_once()
{
    const auto start = Clock::now();
    mpz_t base;
    mpz_t result;
    mpz_init_set_ui(base, 2);
    mpz_init(result);
    mpz_pow_ui(result, base, 3321928);
    char* text = mpz_get_str(nullptr, 10, result);
    benchmark::DoNotOptimize(text[0]);
    void (*release)(void*, size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(text, std::char_traits<char>::length(text) + 1);
    mpz_clear(result);
    mpz_clear(base);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The medians of GMP's times, taken one before each iteration so that both
// meet the same load of the machine.
class GmpReference {
public:
    void measure() { seconds.push_back(gmp_seconds_once()); }
    double median()
    {
        std::sort(seconds.begin(), seconds.end());
        return seconds.empty() ? 1 : seconds[seconds.size() / 2];
    }

private:
    std::vector<double> seconds;
};

// One keypad key after another on a display of range(0) characters: " 7 "
// then "C", so the length stays; each painted before the next.
void keypad_key(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownCalculator calc;
    calc.gui.set_expression(digits(static_cast<int>(state.range(0))));
    calc.display->end(false);
    calc.display->repaint();
    QPushButton* keys[] = {calc.key(" 7 "), calc.key("C")};
    Samples samples(state, "x_frame", frame_budget);
    int at = 0;
    for (auto _ : state) {
        samples.time([&] {
            keys[at++ % 2]->click();
            calc.display->repaint();
        });
    }
}

// The keypad keys on the longest texts: their cost against 2 ms and a frame,
// and against the same keys on a display of 1,000 characters in a second
// calculator, taken in turns with them so that both meet the same load
// (`x_short`: 1 when a key costs the same at any length). The text is
// checked afterwards: each " 7 " and "C" pair leaves it as it was, and the
// insertion point where it stood.
void keypad_key_long(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    const QString text = digits(static_cast<int>(state.range(0)));
    ShownCalculator reference;
    reference.gui.set_expression(digits(1000));
    reference.display->end(false);
    ShownCalculator calc; // the active window, its display focused
    calc.gui.set_expression(text);
    calc.display->setCursorPosition(3);
    QPushButton* keys[] = {calc.key(" 7 "), calc.key("C")};
    QPushButton* reference_keys[] = {reference.key(" 7 "), reference.key("C")};
    // One pair of keys on each before the timing: with a second calculator
    // open, the first key on the long display pays once for what the last
    // setup left (some 14 ms at 10M characters).
    for (QPushButton* key : {keys[0], keys[1], reference_keys[0], reference_keys[1]})
        key->click();
    calc.display->repaint();
    reference.display->repaint();
    std::vector<double> reference_seconds;
    {
        Samples samples(state, "x_goal", 0.002);
        int at = 0;
        for (auto _ : state) {
            samples.time([&] {
                keys[at % 2]->click();
                calc.display->repaint();
            });
            const auto start = Clock::now();
            reference_keys[at % 2]->click();
            reference.display->repaint();
            reference_seconds.push_back(
                std::chrono::duration<double>(Clock::now() - start).count());
            ++at;
        }
    }
    if (calc.gui.expression() != text || calc.display->cursorPosition() != 3) {
        state.SkipWithError("the keys left another text or moved the insertion point");
        return;
    }
    std::sort(reference_seconds.begin(), reference_seconds.end());
    const double short_ms = reference_seconds[reference_seconds.size() / 2] * 1e3;
    state.counters["x_frame"] = state.counters["median_ms"] / (frame_budget * 1e3);
    state.counters["short_ms"] = short_ms;
    state.counters["x_short"] = state.counters["median_ms"] / short_ms;
}

// The same with a QLineEdit as the display.
void qlineedit_keypad_key(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownLineEdit old;
    const QString text = digits(static_cast<int>(state.range(0)));
    set_display(old.display, text);
    old.display->end(false);
    old.display->repaint();
    Samples samples(state, "x_frame", frame_budget);
    int at = 0;
    for (auto _ : state) {
        samples.time([&] {
            set_display(old.display, at++ % 2 == 0 ? old.display->text() + "7" : text);
            old.display->repaint();
        });
    }
}

// A key typed into the focused display at the end of its text, then
// Backspace; each painted before the next.
template <class Edit> void type_keys(benchmark::State& state, Edit* display)
{
    display->end(false);
    display->repaint();
    Samples samples(state, "x_frame", frame_budget);
    int at = 0;
    for (auto _ : state) {
        samples.time([&] {
            if (at++ % 2 == 0) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
                QApplication::sendEvent(display, &key);
            } else {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QApplication::sendEvent(display, &key);
            }
            display->repaint();
        });
    }
}

void typed_key(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownCalculator calc;
    calc.gui.set_expression(digits(static_cast<int>(state.range(0))));
    type_keys(state, calc.display);
}

void qlineedit_typed_key(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownLineEdit old;
    set_display(old.display, digits(static_cast<int>(state.range(0))));
    type_keys(state, old.display);
}

// " = " on 2**3321928, from the click to the painted display.
void equals(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(0) != 0);
    ShownCalculator calc;
    QPushButton* equals_key = calc.key(" = ");
    GmpReference gmp;
    Samples samples(state, "x_gmp", 1);
    for (auto _ : state) {
        gmp.measure();
        calc.gui.set_expression(power);
        calc.display->repaint();
        samples.time([&] {
            equals_key->click();
            calc.display->repaint();
        });
    }
    samples.set_reference(gmp.median());
    state.counters["gmp_ms"] = gmp.median() * 1e3;
    state.counters["digits"] = static_cast<double>(calc.gui.expression().size());
}

// What " = " did with a QLineEdit as the display.
void qlineedit_equals(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(0) != 0);
    ShownLineEdit old;
    GmpReference gmp;
    Samples samples(state, "x_gmp", 1);
    for (auto _ : state) {
        gmp.measure();
        set_display(old.display, power);
        old.display->repaint();
        samples.time([&] {
            const std::string text = old.display->text().toStdString();
            set_display(old.display,
                        QString::fromStdString(outcome_text(evaluate_expression(text))));
            old.display->repaint();
        });
    }
    samples.set_reference(gmp.median());
    state.counters["gmp_ms"] = gmp.median() * 1e3;
}

// Resident memory that showing the million-digit result adds, above the
// result's own text.
template <class Shown, class Show> void measure_memory(benchmark::State& state, Show show)
{
    const BridgeAccessibility accessibility(state.range(0) != 0);
    for (auto _ : state) {
        Shown shown;
        QApplication::processEvents();
        malloc_trim(0); // memory freed before counts as not resident
        const double before = resident_bytes();
        const qsizetype characters = show(shown);
        QApplication::processEvents();
        const double above = resident_bytes() - before - static_cast<double>(characters) * 2;
        state.counters["MB_above_text"] = above / megabyte;
        state.counters["x_goal"] = above / (10 * megabyte);
        state.counters["digits"] = static_cast<double>(characters);
    }
}

void result_memory(benchmark::State& state)
{
    measure_memory<ShownCalculator>(state, [](ShownCalculator& calc) {
        calc.gui.set_expression(power);
        calc.key(" = ")->click();
        calc.display->repaint();
        return calc.gui.expression().size();
    });
}

void qlineedit_result_memory(benchmark::State& state)
{
    measure_memory<ShownLineEdit>(state, [](ShownLineEdit& old) {
        set_display(old.display,
                    QString::fromStdString(outcome_text(evaluate_expression(power.toStdString()))));
        old.display->repaint();
        return old.display->text().size();
    });
}

// A core's share used while the focused display holds range(0) characters
// and nobody touches it: 3 s of the event loop, the cursor blinking.
template <class Shown> void measure_idle(benchmark::State& state, Shown& shown)
{
    set_display(shown.display, digits(static_cast<int>(state.range(0))));
    shown.display->end(false);
    QApplication::processEvents();
    if (!shown.display->hasFocus()) {
        state.SkipWithError("the display did not get the keyboard focus");
        return;
    }
    measure_idle_cpu(state);
}

void idle_cpu(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownCalculator calc;
    measure_idle(state, calc);
}

void qlineedit_idle_cpu(benchmark::State& state)
{
    const BridgeAccessibility accessibility(state.range(1) != 0);
    ShownLineEdit old;
    measure_idle(state, old);
}

void lengths(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"characters", "accessible"});
    for (const int accessible : {0, 1})
        for (const int count : {10'000, 100'000, 1'000'000})
            benchmark->Args({count, accessible});
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

void accessible_off_on(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"accessible"})->Arg(0)->Arg(1);
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

// Memory first, before the other benchmarks have grown the heap.
BENCHMARK(result_memory)->Apply(accessible_off_on)->Iterations(1);
BENCHMARK(qlineedit_result_memory)->Apply(accessible_off_on)->Iterations(1);
BENCHMARK(keypad_key)->Apply(lengths)->Iterations(100);
BENCHMARK(keypad_key_long)
    ->ArgNames({"characters", "accessible"})
    ->ArgsProduct({{1'000'000, 10'000'000, 100'000'000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(typed_key)->Apply(lengths)->Iterations(100);
BENCHMARK(qlineedit_keypad_key)->Apply(lengths)->Iterations(10);
BENCHMARK(qlineedit_typed_key)->Apply(lengths)->Iterations(10);
BENCHMARK(equals)->Apply(accessible_off_on)->Iterations(5);
BENCHMARK(qlineedit_equals)->Apply(accessible_off_on)->Iterations(3);
BENCHMARK(idle_cpu)
    ->ArgNames({"characters", "accessible"})
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(qlineedit_idle_cpu)
    ->ArgNames({"characters", "accessible"})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    install_accessibility();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
