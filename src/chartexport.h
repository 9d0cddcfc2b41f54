// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's image files, apart from the window: how the chart becomes a
// PNG, JPEG, BMP or PDF file, and how a failure to write one is reported.
#pragma once

class QCustomPlot;
class QString;

// Writes the chart at its current size in the format the extension names
// (.png, .jpg/.jpeg, .bmp, .pdf), through a temporary file that replaces the
// target only when all of it has been written. Throws std::runtime_error
// when the chart has no room, the extension names no format, or a step of
// the writing fails.
void save_figure(QCustomPlot* plot, const QString& path);
