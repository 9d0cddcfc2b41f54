// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the calculator's evaluator at its bounds: the largest results,
// texts refused by a bound, a megabyte of text, and deep nesting; and, each
// against a reference measured in the same run, the time of a long sum and
// the memory that the evaluation holds. Run:
//   tests/with-display build/bench/bench_evaluator
#include "calculator.h"
#include "evaluator.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace {

std::string repeated(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

std::string sum_of_ones(std::size_t bytes = 1'000'000)
{
    std::string text = "1";
    while (text.size() < bytes)
        text += "+1";
    return text;
}

// Evaluates the text and writes the outcome as the display would show it.
void evaluate(benchmark::State& state, const std::string& text)
{
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::string out = outcome_text(evaluate_expression(text));
        shown = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["shown_chars"] = static_cast<double>(shown);
}

// The whole " = " of a real calculator window: evaluation, text, display.
void press_equal(benchmark::State& state, const std::string& text)
{
    QWidget window(nullptr, Qt::Window);
    CalculatorGUI calc(&window);
    window.show();
    const QString expression = QString::fromStdString(text);
    for (auto _ : state) {
        state.PauseTiming();
        calc.set_expression(expression);
        state.ResumeTiming();
        calc.equal_press();
    }
    state.counters["shown_chars"] = static_cast<double>(calc.expression().size());
}

// As press_equal, and until the window has painted the new text.
void press_equal_and_paint(benchmark::State& state, const std::string& text)
{
    QWidget window(nullptr, Qt::Window);
    CalculatorGUI calc(&window);
    window.show();
    QApplication::processEvents();
    const QString expression = QString::fromStdString(text);
    for (auto _ : state) {
        state.PauseTiming();
        calc.set_expression(expression);
        window.repaint();
        state.ResumeTiming();
        calc.equal_press();
        window.repaint();
    }
    state.counters["shown_chars"] = static_cast<double>(calc.expression().size());
}

// Sums of ones of a growing length: the time grows with the length alone.
void sum_of_length(benchmark::State& state)
{
    const std::string text = sum_of_ones(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate_expression(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The sum of the integers of a text n+n+...+n read with strtol alone: the
// least that any evaluation of the text has to do.
long strtol_sum(const std::string& text)
{
    long sum = 0;
    const char* at = text.c_str();
    while (*at != '\0') {
        char* end = nullptr;
        sum += std::strtol(at, &end, 10);
        at = *end == '+' ? end + 1 : end;
    }
    return sum;
}

double seconds_of(const auto& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The 1 MB sum evaluated, against strtol reading the same text, the two
// taking turns so that both meet the same load of the machine; the fastest
// run of each counts. Goal: a ratio of at most 4.
void megabyte_sum_against_strtol(benchmark::State& state)
{
    // strtol reads twice as fast in the C library's own "C" locale as in the
    // user's that the application object set (C.UTF-8 here): the reference
    // at its fastest.
    const std::string user_locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const std::string text = sum_of_ones();
    const std::string expected = std::to_string(strtol_sum(text));
    double evaluator = std::numeric_limits<double>::infinity();
    double reference = evaluator;
    for (auto _ : state) {
        std::optional<Number> outcome;
        evaluator = std::min(evaluator, seconds_of([&] { outcome = evaluate_expression(text); }));
        long sum = 0;
        reference = std::min(reference, seconds_of([&] { sum = strtol_sum(text); }));
        benchmark::DoNotOptimize(sum);
        if (outcome_text(outcome) != expected)
            state.SkipWithError("the evaluator's sum is wrong");
    }
    state.counters["evaluator_ms"] = evaluator * 1e3;
    state.counters["strtol_ms"] = reference * 1e3;
    state.counters["ratio"] = evaluator / reference;
    std::setlocale(LC_ALL, user_locale.c_str());
}

// A field of /proc/self/status, in kilobytes.
long status_kilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// How much the peak of the resident memory grows while `action` runs, in
// bytes: memory that malloc keeps free is given back first, and the peak is
// reset to the present (Linux: /proc/self/clear_refs).
double resident_growth(const auto& action)
{
    malloc_trim(0);
    {
        std::ofstream clear_refs("/proc/self/clear_refs");
        clear_refs << "5";
        if (!clear_refs.flush())
            return -1;
    }
    const long before = status_kilobytes("VmRSS");
    action();
    return static_cast<double>(status_kilobytes("VmHWM") - before) * 1024;
}

// The resident memory that evaluating an 8 MB sum takes beside its text,
// per byte of the text, against a plain copy of the text measured the same
// way (one byte per byte).
void resident_memory_of_sum(benchmark::State& state)
{
    const std::string text = sum_of_ones(8'000'000);
    for (auto _ : state) {
        const double evaluator = resident_growth([&] {
            const std::optional<Number> outcome = evaluate_expression(text);
            benchmark::DoNotOptimize(outcome);
        });
        const double copy = resident_growth([&] {
            std::string duplicate = text;
            benchmark::DoNotOptimize(duplicate.data());
        });
        if (evaluator < 0 || copy <= 0) {
            state.SkipWithError("cannot measure the resident memory");
            break;
        }
        const double bytes = static_cast<double>(text.size());
        state.counters["bytes_per_input_byte"] = evaluator / bytes;
        state.counters["copy_bytes_per_input_byte"] = copy / bytes;
        state.counters["ratio"] = evaluator / copy;
    }
}

} // namespace

// Against references measured in the same run; each run twice.
BENCHMARK(megabyte_sum_against_strtol)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(2);
BENCHMARK(resident_memory_of_sum)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

// The largest results: one million digits, and the largest integer allowed.
BENCHMARK_CAPTURE(evaluate, two_to_3321928, std::string("2 ** 3321928"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(press_equal, display_two_to_3321928, std::string("2 ** 3321928"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(press_equal_and_paint, paint_two_to_3321928, std::string("2 ** 3321928"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(press_equal, display_largest_power_of_three, std::string("3 ** 2208000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, million_digit_literal, std::string(1'000'000, '7'))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, product_of_large_integers,
                  std::string("(3 ** 1000000) * (3 ** 1000000)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, floor_division_of_large_integers,
                  std::string("(3 ** 2000000) // (3 ** 1000000)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, quotient_of_large_integers,
                  std::string("(3 ** 2000000) / (3 ** 1999999)"))
    ->Unit(benchmark::kMillisecond);

// Refused by a bound.
BENCHMARK_CAPTURE(evaluate, nine_to_nine_to_nine, std::string("9 ** 9 ** 9"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, ten_to_ten_to_ten, std::string("10 ** 10 ** 10"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, tower_of_twos, std::string("2 ** 2 ** 2 ** 2 ** 2 ** 2"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, product_beyond_bound, std::string("(2 ** 1800000) * (2 ** 1800000)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, many_large_powers, repeated("7 ** 1000000 + ", 300) + "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, repeated_small_products, repeated("3*", 300000) + "3")
    ->Unit(benchmark::kMillisecond);

// A megabyte of text, and nesting far beyond the bound.
BENCHMARK_CAPTURE(evaluate, megabyte_sum, sum_of_ones())->Unit(benchmark::kMillisecond);
BENCHMARK(sum_of_length)
    ->RangeMultiplier(4)
    ->Range(1 << 14, 1 << 22)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(press_equal, display_megabyte_sum, sum_of_ones())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, nested_parentheses_100000,
                  repeated("(", 100000) + "1" + repeated(")", 100000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, signs_100000, repeated("-", 100000) + "1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluate, nested_parentheses_at_bound,
                  repeated("(", evaluator_bounds::max_nesting - 1) + "1" +
                      repeated(")", evaluator_bounds::max_nesting - 1))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
