// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;

// The save dialog of the plotter and the paint tool: asks for the path of a
// new image file. A name typed without an extension gets ".png"; the file
// type filters are "PNG files" (*.png) then "All files" (*.*). Returns an
// empty string when the user cancels.
//
// The dialog has no owner window of the calling tool: it is modal over the
// whole program, tool windows that hold the modal grab included.
QString ask_png_save_path();
