// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plotter's chart, read bar by bar. A sighted user reads every bar's
// height off the chart; a screen reader cannot see the bars. With the chart
// focused, Left and Right (Home and End) choose a bar, which a mark on the
// chart shows and a screen reader says ("bar 2 of 3: 4.0"); the pointer
// resting on a bar shows the same text as a tool tip. Focusing the chart
// says its title, its axes and its bars (a large chart its summary first).
// The mark is drawn over the widget after it paints and the tool tip is a
// window of its own: neither reaches an image the chart is saved to. Moving
// costs the same at any number of bars: the chart's picture is not drawn
// again, only the mark over it.

#include <QObject>
#include <QRect>
#include <QString>

#include <vector>

class QCustomPlot;

class ChartExplorer : public QObject {
    Q_OBJECT
public:
    explicit ChartExplorer(QCustomPlot* chart);

    // The bars the chart now shows, by their heights as typed, and what the
    // chart says of them in short; forgets the chosen bar. Also gives the
    // chart its description.
    void set_bars(std::vector<double> values, const QString& summary);

    // The chosen bar (from 0), or -1.
    int chosen() const { return current; }
    // What is said of a bar: "bar 2 of 3: 4.0".
    QString bar_text(int index) const;
    // Where a bar stands in the chart's pixels (at least a few pixels wide
    // and high, so that the narrowest bar's mark can be seen); empty for
    // no bar.
    QRect bar_rect(int index) const;
    // The bar under a point of the chart, or -1.
    int bar_at(const QPoint& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void paint_mark();

    QCustomPlot* chart;
    std::vector<double> values;
    int current = -1;
    bool painting = false;
};

// The chart's explorer, made on first use.
ChartExplorer* explorer_of(QCustomPlot* chart);
