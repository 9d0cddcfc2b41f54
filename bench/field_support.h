// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A field of a tool on screen with the keyboard focus, as a user has it
// before typing, and its idle figure.

#include "process_usage.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>

// Shows `window`, waits (up to 5 s) for the window system to make it the
// active window, and focuses `field`.
inline void show_and_focus(QWidget* window, QWidget* field)
{
    window->show();
    window->activateWindow();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!window->isActiveWindow() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    field->setFocus();
    QApplication::processEvents();
}

// Each iteration runs the event loop for 3 s with nobody touching anything
// (the cursor blinking), and reports the process's CPU time in that while
// as a percentage of a core (`cpu_percent`, and against the 1 % goal,
// `x_goal`).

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
