// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Builds the bar graph plotter on its tool window, as attach_tool does for
// the other tools.
//
// The plotter alone needs the chart component (QCustomPlot, with Qt's print
// support), which is larger than the rest of the program. The program
// carries the plotter as a module of its own (kestrune-plotter.so) and loads
// it when the plotter is first opened, so that the launcher starts as soon as
// a plain Qt window does. A program that has the plotter linked in (the tests
// and benchmarks) builds it directly. Throws std::runtime_error when the
// module cannot be loaded.
void attach_plotter(QWidget* window);

// The plotter's entry point in its module: attach_tool for the plotter.
extern "C" void kestrune_attach_plotter(QWidget* window);
