// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// A desktop session ends its programs with SIGTERM (SIGINT from a terminal,
// SIGHUP when the terminal goes). Left to the default, they kill the process
// mid-flight; here each one closes the launcher as its close button does, so
// the program ends through its normal path with exit status 0.
//
// The signal handler only writes a byte to a pipe; the event loop reads it.
// A request that arrives before the loop runs waits in the pipe.
void close_on_termination_request(QWidget* root);
