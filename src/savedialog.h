// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QString;

// The save dialog of the plotter and the paint tool: asks for the path of a
// new image file. A name typed without an extension gets ".png"; the file
// type filters are "PNG files" (*.png) then "All files" (*.*). Returns an
// empty string when the user cancels.
//
// The dialog has no owner window of the calling tool: it is modal over the
// whole program, tool windows that hold the modal grab included.
QString ask_png_save_path();

// Runs `write`, the writing of the file a user named. When it fails with a
// SaveError, the failure is reported on standard error as the failure of the
// action `handler` (as run_handler reports any failure), and then an error
// box titled "Error" tells the user which file was not saved and why; the
// failure goes no further. Returns whether the file was written.
bool write_or_tell(const char* handler, const std::function<void()>& write);
