// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's axis-range arithmetic, apart from the window: which value
// range shows a list of heights within what QCustomPlot's axes accept. It is
// pure arithmetic on doubles, tested without a widget, and the one place to
// change what heights the chart can show.
#pragma once

#include <qcustomplot.h>

#include <optional>
#include <vector>

// Share of the data span left free at an open end of an axis.
constexpr double range_margin = 0.05;

// The value range that shows every bar from 0 to its height, with a little
// room at the open ends, as much of it as the largest range leaves. Heights
// of both signs that together span more than the largest range get exactly
// that, with 0 where it lies between them: the tallest bars then reach the
// frame. No value when the chart cannot show these heights.
std::optional<QCPRange> value_range(const std::vector<double>& values);
