// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's bars, drawn as far as a pixel can show them: see pixelbars.h.
#include "pixelbars.h"

#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// A device coordinate as a whole pixel number, kept far inside int's range:
// a height of 1e250 lies some 1e250 pixels off the chart, and the clip cuts
// everything beyond the chart anyway.
int pixel_of(double coordinate)
{
    return static_cast<int>(std::floor(std::clamp(coordinate, -1e7, 1e7)));
}

} // namespace

PixelBars::PixelBars(QCPAxis* key_axis, QCPAxis* value_axis) : QCPBars(key_axis, value_axis) {}

void PixelBars::set_bars(const QVector<QCPBarsData>& bars)
{
    mDataContainer->set(bars, true);
    const int count = mDataContainer->size();
    const auto blocks = static_cast<std::size_t>(count / block);
    block_lowest.assign(blocks, 0);
    block_highest.assign(blocks, 0);
    const QCPBarsData* const first = count > 0 ? &*mDataContainer->constBegin() : nullptr;
    for (std::size_t b = 0; b < blocks; ++b) {
        const QCPBarsData* const start = first + b * block;
        double lowest = start->value;
        double highest = start->value;
        for (int i = 1; i < block; ++i) {
            lowest = std::min(lowest, start[i].value);
            highest = std::max(highest, start[i].value);
        }
        block_lowest[b] = lowest;
        block_highest[b] = highest;
    }
    summarised = first;
    summarised_count = count;
}

bool PixelBars::summary_fits() const
{
    return !mDataContainer->isEmpty() && summarised == &*mDataContainer->constBegin() &&
           summarised_count == mDataContainer->size();
}

std::pair<double, double> PixelBars::value_range(int from, int to) const
{
    const QCPBarsData* const bars = &*mDataContainer->constBegin();
    double lowest = bars[from].value;
    double highest = lowest;
    auto take = [&](double low, double high) {
        lowest = std::min(lowest, low);
        highest = std::max(highest, high);
    };
    int at = from + 1;
    if (summary_fits()) {
        // Bar by bar up to a block's start, then block by block while whole
        // blocks fit, then bar by bar again.
        for (; at < to && at % block != 0; ++at)
            take(bars[at].value, bars[at].value);
        for (; to - at >= block; at += block)
            take(block_lowest[static_cast<std::size_t>(at / block)],
                 block_highest[static_cast<std::size_t>(at / block)]);
    }
    for (; at < to; ++at)
        take(bars[at].value, bars[at].value);
    return {lowest, highest};
}

void PixelBars::draw(QCPPainter* painter)
{
    QCPAxis* key_axis = mKeyAxis.data();
    QCPAxis* value_axis = mValueAxis.data();
    if (!key_axis || !value_axis || key_axis->orientation() != Qt::Horizontal ||
        mDataContainer->isEmpty() || mBarsGroup || mWidthType != wtPlotCoords) {
        QCPBars::draw(painter);
        return;
    }
    QCPBarsDataContainer::const_iterator begin;
    QCPBarsDataContainer::const_iterator end;
    getVisibleDataBounds(begin, end);
    if (begin == end)
        return;

    painter->save();
    // Without antialiasing a rectangle on whole device pixels fills exactly
    // those pixels (and QCustomPlot's half-pixel shift for antialiasing goes).
    painter->setAntialiasing(false);
    const QTransform device = painter->deviceTransform();
    if (!device.isAffine() || device.isRotating()) {
        painter->restore();
        QCPBars::draw(painter);
        return;
    }
    auto device_x = [&](double key) {
        return device.map(QPointF(key_axis->coordToPixel(key), 0)).x();
    };
    auto device_y = [&](double value) {
        return device.map(QPointF(0, value_axis->coordToPixel(value))).y();
    };
    const double first_key = begin->key;
    const double bar_pixels =
        std::fabs(device_x(first_key + mWidth / 2) - device_x(first_key - mWidth / 2));
    if (bar_pixels >= 1) {
        painter->restore();
        QCPBars::draw(painter); // wide enough: one rectangle per bar, as always
        return;
    }

    // A narrow bar is the pixel column its centre falls in, over the rows
    // from the one its top falls in to the one its foot falls in (0 and the
    // height inclusive, so that a bar of height 0 is still a line). Every bar
    // of a column reaches the row of 0, so the bars of one column together
    // cover the rows from the lowest to the highest value among them.
    const QTransform to_logical = device.inverted();
    auto fill_column = [&](int column, double lowest, double highest) {
        const double top = device_y(std::max(highest, 0.0));
        const double foot = device_y(std::min(lowest, 0.0));
        const int first_row = pixel_of(std::min(top, foot));
        const int last_row = pixel_of(std::max(top, foot));
        const QRectF pixels(column, first_row, 1, last_row - first_row + 1);
        painter->fillRect(to_logical.mapRect(pixels), mBrush);
    };
    auto column_of = [&](const QCPBarsData& bar) { return pixel_of(device_x(bar.key)); };

    if (draw_every_bar) {
        for (auto it = begin; it != end; ++it)
            fill_column(column_of(*it), it->value, it->value);
    } else {
        // The keys ascend, and so do their columns on an axis that is not
        // reversed (they descend on one that is): the bars of one column
        // are a run, found by bisection.
        const auto first = mDataContainer->constBegin();
        for (auto run = begin; run != end;) {
            const int column = column_of(*run);
            const auto run_end = std::partition_point(
                run, end, [&](const QCPBarsData& bar) { return column_of(bar) == column; });
            const auto [lowest, highest] =
                value_range(static_cast<int>(run - first), static_cast<int>(run_end - first));
            fill_column(column, lowest, highest);
            run = run_end;
        }
    }
    painter->restore();
}
