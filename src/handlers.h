// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QObject>

#include <cstdio>
#include <exception>
#include <utility>

// The report on standard error of a failure that ended the action `name`.
inline void report_failure(const char* name, const char* what) noexcept
{
    std::fprintf(stderr, "Exception in handler %s: %s\n", name, what);
    std::fflush(stderr);
}

// Every user action of every tool runs through run_handler. A failure that
// escapes an action ends only that action: it is reported on standard error
// with the action's name, and the window it came from stays open and usable.
// No exception ever unwinds through the toolkit's event loop.
template <class Action> void run_handler(const char* name, Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
    } catch (const std::exception& failure) {
        report_failure(name, failure.what());
    } catch (...) {
        report_failure(name, "unknown failure");
    }
}

// Wraps an action into a slot that runs it through run_handler.
template <class Action> auto handler(const char* name, Action action)
{
    return [name, action = std::move(action)]() mutable { run_handler(name, action); };
}

// Runs `action` through run_handler, under the handler name `name`, whenever
// `button` is clicked, for as long as `receiver` lives. Every button of every
// tool is connected this way, so the name stands once, beside its action.
template <class Action>
void on_click(QAbstractButton* button, QObject* receiver, const char* name, Action action)
{
    QObject::connect(button, &QAbstractButton::clicked, receiver, handler(name, std::move(action)));
}
