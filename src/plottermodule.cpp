// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's entry point, with C linkage, so that the program can find it
// in the plotter's module by name (toolloader.h).
#include "graph.h"
#include "toolloader.h"
#include "toolwindow.h"

extern "C" __attribute__((visibility("default"))) void kestrune_attach_plotter(QWidget* window)
{
    attach_tool<CSVPlotterApp>(window);
}
