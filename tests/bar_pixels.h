// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a chart of bars narrower than a pixel must look like, worked out here
// from the axes alone, pixel by pixel: a bar is the device pixel column that
// its centre falls in, blue over every row from the one that 0 falls in to
// the one that its height falls in. Inside the frame, every other pixel is
// not blue. Nothing of the plotter's own drawing code is used for it.

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <utility>

// Whether the bars of `bars` are narrower than one device pixel at `ratio`
// device pixels per chart pixel.
inline bool bars_are_narrow(const QCPBars* bars, double ratio)
{
    if (bars->data()->isEmpty())
        return false;
    const double key = bars->data()->constBegin()->key;
    const double half = bars->width() / 2;
    return ratio * std::fabs(bars->keyAxis()->coordToPixel(key + half) -
                             bars->keyAxis()->coordToPixel(key - half)) <
           1;
}

// Where `picture`, the chart drawn at `ratio` device pixels per chart pixel,
// differs from the narrow bars of `bars` inside the frame: the first pixel
// that does, or an empty text. Tick marks (dark pixels) may hide a bar's
// pixel; only the one-pixel lines of the frame itself are left out.
inline QString narrow_bar_mismatch(const QImage& picture, const QCPBars* bars, double ratio)
{
    const QCPAxis* keys = bars->keyAxis();
    const QCPAxis* values = bars->valueAxis();
    auto row_of = [&](double value) {
        return static_cast<int>(
            std::floor(std::clamp(ratio * values->coordToPixel(value), -1e6, 1e6)));
    };
    // Per device column, the first and last blue row.
    QMap<int, std::pair<int, int>> columns;
    const int zero_row = row_of(0);
    for (auto bar = bars->data()->constBegin(); bar != bars->data()->constEnd(); ++bar) {
        const int column = static_cast<int>(std::floor(ratio * keys->coordToPixel(bar->key)));
        const int end_row = row_of(bar->value);
        const int first = std::min(zero_row, end_row);
        const int last = std::max(zero_row, end_row);
        auto found = columns.find(column);
        if (found == columns.end())
            columns.insert(column, {first, last});
        else
            *found = {std::min(found->first, first), std::max(found->second, last)};
    }
    const QRect frame = keys->axisRect()->rect();
    const int left = static_cast<int>(std::ceil(ratio * (frame.left() + 1)));
    const int right = static_cast<int>(std::floor(ratio * frame.right())) - 1;
    const int top = static_cast<int>(std::ceil(ratio * (frame.top() + 1)));
    const int bottom = static_cast<int>(std::floor(ratio * frame.bottom())) - 1;
    const QColor blue("blue");
    for (int x = left; x <= right; ++x) {
        const auto column = columns.constFind(x);
        for (int y = top; y <= bottom; ++y) {
            const QColor colour = picture.pixelColor(x, y);
            const bool expected =
                column != columns.constEnd() && y >= column->first && y <= column->second;
            const bool is_blue = colour == blue;
            if (expected == is_blue || (expected && colour.lightness() < 100))
                continue;
            return QString("device pixel (%1, %2) is %3 where %4")
                .arg(x)
                .arg(y)
                .arg(colour.name(),
                     expected ? QString("a bar should be")
                              : QString("no bar should be (column %1: rows %2 to %3)")
                                    .arg(x)
                                    .arg(column == columns.constEnd() ? -1 : column->first)
                                    .arg(column == columns.constEnd() ? -1 : column->second));
        }
    }
    return QString();
}
