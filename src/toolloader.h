// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Build each tool on its tool window, as attach_tool does.
//
// The program carries the tools as modules of its own and loads them when a
// tool is first opened, so that the launcher starts as soon as a plain Qt
// window does: the tools, with the exact numbers (GMP, MPFR) and the tone
// (ALSA), in kestrune-tools.so; the plotter, with its chart component
// (QCustomPlot and Qt's print support, larger than the rest of the program),
// in kestrune-plotter.so, which takes the values and console lines from the
// tools' module and so loads it first. A program that has the tools linked
// in (the tests and benchmarks) builds them directly. Each throws
// std::runtime_error when the module cannot be loaded.
void attach_form(QWidget* window);
void attach_calculator(QWidget* window);
void attach_lottery(QWidget* window);
void attach_plotter(QWidget* window);
void attach_paint(QWidget* window);

// The tools' entry points in their modules: attach_tool for each tool.
extern "C" {
void kestrune_attach_form(QWidget* window);
void kestrune_attach_calculator(QWidget* window);
void kestrune_attach_lottery(QWidget* window);
void kestrune_attach_plotter(QWidget* window);
void kestrune_attach_paint(QWidget* window);
}
