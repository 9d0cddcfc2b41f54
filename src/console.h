// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The console writer: takes finished console lines and puts them on
// standard output in order, without ever making the caller wait for a
// reader. Lines go out at once while the reader keeps up. When standard
// output is a pipe or terminal that is not being read, a thread of its own
// waits in the write while the lines queue up in memory, up to
// console_queue_limit bytes; lines beyond that are dropped, and one line on
// stderr says how many once a line is taken again (or at exit). A single
// line longer than the limit is taken when nothing else waits.
//
// A regular file never keeps a writer waiting for a reader, so while nothing
// is queued its lines are written at once by the caller itself; a failure
// (a full disk) then surfaces in the call.

// Bytes of lines that may wait for a slow reader.
constexpr std::size_t console_queue_limit = std::size_t(64) << 20;

// Takes one line. Throws std::runtime_error when standard output exists but
// cannot be written: a pipe whose reader has gone, or a write of an earlier
// line that failed in the background (reported once, with the number of
// lines lost). A closed standard output drops the line silently.
void console_write(std::string line);

// Waits at most `bound` for the queued lines to be written, then reports on
// stderr the lines that were dropped or are still unwritten. Called once the
// program's windows are gone; the program ends whatever the reader does.
void console_drain(std::chrono::milliseconds bound);

// How long the program waits at exit for a slow reader.
constexpr std::chrono::milliseconds console_exit_wait{2000};

// Called once at program start: a closed pipe must fail a write instead of
// killing the program, and a process started without standard output drops
// its console lines instead of writing them into whatever file takes fd 1.
// At exit, lines still queued for a slow reader get a bounded wait.
void prepare_standard_output();
