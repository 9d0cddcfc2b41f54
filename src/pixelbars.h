// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's bars, drawn as far as a pixel can show them. QCustomPlot's
// own bars draw one rectangle per bar, even a thousand to a pixel: a million
// values cost seconds on every resize, and the PDF grows by every bar. Where
// bars are narrower than a device pixel (a screen pixel, an image pixel, a
// unit of the PDF page), one pixel column shows only the lowest and highest
// of the bars that fall in it, so one rectangle per column gives the same
// picture as all of them; wider bars stay one rectangle each.
#pragma once

#include <qcustomplot.h>

class QCPAxis;

class PixelBars : public QCPBars {
    Q_OBJECT
public:
    PixelBars(QCPAxis* key_axis, QCPAxis* value_axis);

    // Draws every narrow bar as a rectangle of its own instead of one
    // rectangle per pixel column: the plain way, against which the columns
    // are checked. The pixels are the same either way.
    void set_every_bar(bool every_bar) { draw_every_bar = every_bar; }

protected:
    void draw(QCPPainter* painter) override;

private:
    bool draw_every_bar = false;
};
