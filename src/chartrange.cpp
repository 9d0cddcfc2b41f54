// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's axis-range arithmetic, apart from the window: which value
// range shows a list of heights within what QCustomPlot's axes accept. It is
// pure arithmetic on doubles, tested without a widget, and the one place to
// change what heights the chart can show.
#include "chartrange.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest bound and the largest size of an axis range that QCustomPlot
// accepts: both must stay below QCPRange::maxRange, 1e250.
const double largest_range = std::nextafter(QCPRange::maxRange, 0.0);

// The heights from the lowest to the highest, 0 included; nothing for an
// infinite or NaN height, or one beyond +-1e250 that no range reaches.
std::optional<QCPRange> height_extent(const std::vector<double>& values)
{
    QCPRange extent(0.0, 0.0);
    for (double value : values) {
        if (!(std::fabs(value) <= QCPRange::maxRange))
            return std::nullopt;
        extent.lower = std::min(extent.lower, value);
        extent.upper = std::max(extent.upper, value);
    }
    return extent;
}

// For heights that are all zero, or too close to zero for the chart's ticks:
// a unit range on the sides where bars are.
QCPRange unit_range(const QCPRange& extent)
{
    if (extent.lower == 0 && extent.upper == 0)
        return {-range_margin, range_margin};
    return {extent.lower < 0 ? -1.0 : 0.0, extent.upper > 0 ? 1.0 : 0.0};
}

} // namespace

std::optional<QCPRange> value_range(const std::vector<double>& values)
{
    std::optional<QCPRange> range = height_extent(values);
    if (!range)
        return std::nullopt;
    if (!(range->size() > 1e-200))
        range = unit_range(*range);
    const double span = range->size(); // at most 2e250: no overflow
    if (span >= largest_range) {
        *range *= largest_range / span;
    } else {
        const int open_ends = (range->lower < 0 ? 1 : 0) + (range->upper > 0 ? 1 : 0);
        const double margin = std::min(range_margin * span, (largest_range - span) / open_ends);
        if (range->lower < 0)
            range->lower -= margin;
        if (range->upper > 0)
            range->upper += margin;
    }
    // Rounding may leave the range a step too large for the chart.
    for (int step = 0; step < 4 && !QCPRange::validRange(*range); ++step)
        *range = QCPRange(std::nextafter(range->lower, 0.0), std::nextafter(range->upper, 0.0));
    if (!QCPRange::validRange(*range))
        return std::nullopt;
    return range;
}
