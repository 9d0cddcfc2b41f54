// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The idle figure of a focused field: each iteration runs the event loop
// for 3 s with nobody touching anything (the cursor blinking), and reports
// the process's CPU time in that while as a percentage of a core
// (`cpu_percent`, and against the 1 % goal, `x_goal`).

#include "process_usage.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>

inline void measure_idle_cpu(benchmark::State& state)
{
    for (auto _ : state) {
        const double cpu_start = cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double percent = (cpu_seconds() - cpu_start) / wall * 100;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = percent;
        state.counters["x_goal"] = percent / 1.0;
    }
}
