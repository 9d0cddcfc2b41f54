// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's bars, drawn as far as a pixel can show them. QCustomPlot's
// own bars draw one rectangle per bar, even a thousand to a pixel: a million
// values cost seconds on every resize, and the PDF grows by every bar. Where
// bars are narrower than a device pixel (a screen pixel, an image pixel, a
// unit of the PDF page), one pixel column shows only the lowest and highest
// of the bars that fall in it, so one rectangle per column gives the same
// picture as all of them; wider bars stay one rectangle each. The lowest and
// highest of every block of bars are kept beside the data, so that a column
// of thousands of bars is read from its blocks rather than bar by bar: a
// redraw (a resize step) at a million bars costs about what it costs at a
// thousand.
#pragma once

#include <qcustomplot.h>

#include <utility>
#include <vector>

class QCPAxis;

class PixelBars : public QCPBars {
    Q_OBJECT
public:
    PixelBars(QCPAxis* key_axis, QCPAxis* value_axis);

    // Draws every narrow bar as a rectangle of its own instead of one
    // rectangle per pixel column: the plain way, against which the columns
    // are checked. The pixels are the same either way.
    void set_every_bar(bool every_bar) { draw_every_bar = every_bar; }

    // Replaces the bars, in ascending key order, and summarises them by
    // blocks. Bars set another way (setData, data()->set or add) are drawn
    // by reading every bar, as long as their count or storage differs from
    // the summarised ones: change them through here.
    void set_bars(const QVector<QCPBarsData>& bars);

protected:
    void draw(QCPPainter* painter) override;

private:
    // The lowest and highest value of the bars from index `from` to `to`
    // (not included), `from` < `to`.
    std::pair<double, double> value_range(int from, int to) const;
    bool summary_fits() const;

    bool draw_every_bar = false;
    // The lowest and highest value of each whole block of `block` bars, and
    // the storage and count of the bars they were made from.
    static constexpr int block = 64;
    std::vector<double> block_lowest;
    std::vector<double> block_highest;
    const QCPBarsData* summarised = nullptr;
    int summarised_count = 0;
};
