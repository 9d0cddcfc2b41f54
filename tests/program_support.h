// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for tests that start the real program as a child process.

#include <QDeadlineTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <csignal>

// True once the program catches SIGTERM: it installs that handler after the
// launcher is built and shown, so this is the moment it is up.
inline bool catches_sigterm(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Waits until the program is up (see catches_sigterm): only then does it
// take input as a user gives it. A click that comes while the launcher is
// visible but the program has not yet reached its event loop can leave the
// toolkit with the wrong idea of the mouse button, and later clicks then do
// nothing. False if the program ended or did not come up within timeout_ms.
[[nodiscard]] inline bool wait_until_up(const QProcess& program, int timeout_ms = 30000)
{
    return QTest::qWaitFor(
               [&] {
                   return program.state() != QProcess::Running ||
                          catches_sigterm(program.processId());
               },
               timeout_ms) &&
           program.state() == QProcess::Running;
}

// xdotool's arguments for `repeat` clicks at `at` inside the X11 window
// `window`. The pointer moves there from beside the point, so that the
// program sees it arrive (a press with no motion before it, at the place
// where the pointer already stood, may not reach the button).
inline QStringList click_arguments(const QString& window, QPoint at, int repeat = 1)
{
    return {"mousemove",
            "--window",
            window,
            QString::number(at.x() + 4),
            QString::number(at.y() + 4),
            "mousemove",
            "--window",
            window,
            QString::number(at.x()),
            QString::number(at.y()),
            "click",
            "--repeat",
            QString::number(repeat),
            "--delay",
            "5",
            "1"};
}

inline QString failure_text(QProcess& program)
{
    return QString("exit status %1 (%2); stderr:\n%3")
        .arg(program.exitCode())
        .arg(program.exitStatus() == QProcess::CrashExit ? "crashed" : "normal")
        .arg(QString::fromLocal8Bit(program.readAllStandardError()));
}

// Waits until the program is up (see catches_sigterm), gives its event loop a
// moment, ends it with SIGTERM and checks that it ended normally with status
// 0. Gives what went wrong, or nothing.
[[nodiscard]] inline QString starts_and_ends_cleanly(QProcess& program)
{
    if (!program.waitForStarted())
        return "the program did not start: " + program.errorString();
    const bool up = wait_until_up(program);
    if (program.state() != QProcess::Running)
        return "the program ended while starting: " + failure_text(program);
    if (!up)
        return "the launcher did not come up in 30 s";
    // The event loop runs: the launcher paints and the program stays up.
    QTest::qWait(300);
    if (program.state() != QProcess::Running)
        return "the program ended by itself: " + failure_text(program);

    // A session ending sends SIGTERM; the program closes its launcher and
    // ends as after its close button.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(20000))
        return "the program did not end on SIGTERM";
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return failure_text(program);
    return {};
}
