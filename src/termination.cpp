// SPDX-License-Identifier: GPL-3.0-or-later
#include "termination.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int request_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int)
{
    // The signal may come between a call of the interrupted code and its
    // look at errno; the write below must not change what it sees.
    const int saved_errno = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(request_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

void close_on_termination_request(QWidget* root)
{
    if (request_pipe[0] < 0 && ::pipe2(request_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without a pipe the default action stays: still an end
    auto* notifier = new QSocketNotifier(request_pipe[0], QSocketNotifier::Read, root);
    QObject::connect(notifier, &QSocketNotifier::activated, root, [root] {
        char bytes[16];
        while (::read(request_pipe[0], bytes, sizeof bytes) > 0) {
        }
        root->close();
    });

    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal_number, &action, nullptr);
}
