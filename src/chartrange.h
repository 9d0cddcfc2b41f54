// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's axis-range arithmetic, apart from the window: which value
// range shows a list of heights within what QCustomPlot's axes accept. It is
// pure arithmetic on doubles, tested without a widget, and the one place to
// change what heights the chart can show.
#pragma once

#include <qcustomplot.h>

#include <QSharedPointer>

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

// QCustomPlot's axes reach only +-1e250, and their ticks need a range of
// more than 1e-200. Heights beyond that, or all of them within +-1e-200 (and
// not all 0), are drawn on a scaled axis: each height divided by a power of
// ten, so that the largest comes to between 1 and 10, with tick labels that
// give the true values.
// The exponent of that power of ten for these heights: 0 when they need no
// scaling (or some height is not finite, which no axis shows).
int value_exponent(const std::vector<double>& values);

// The heights divided by 10 to the power `exponent`: what the bars are drawn
// with.
std::vector<double> scaled_values(const std::vector<double>& values, int exponent);

// A value axis ticker whose labels are the ticks times 10 to the power
// `exponent`; QCustomPlot's own ticker where `exponent` is 0.
QSharedPointer<QCPAxisTicker> value_ticker(int exponent);
