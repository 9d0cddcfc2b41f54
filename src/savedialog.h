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
// whole program, tool windows that hold the modal grab included. It shows
// each file's icon and type by its name and never reads a file, and it
// keeps nothing (history, last folder, view) from one run of the program to
// the next.
QString ask_png_save_path();

// Keeps the toolkit's dialogs from reading or writing any settings file
// (the file dialog's history, last folder and view; the colour dialog's
// custom colours). Called before such a dialog is first made.
void keep_no_settings();

// Runs `write`, the writing of the file a user named. When it fails with a
// SaveError, the failure is reported on standard error as the failure of the
// action `handler` (as run_handler reports any failure), and then an error
// box titled "Error" tells the user which file was not saved and why; the
// failure goes no further. Returns whether the file was written.
bool write_or_tell(const char* handler, const std::function<void()>& write);
