// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

// One line item of a drawing: a straight line between two points in canvas
// coordinates, with flat ends, in one colour and width.
struct Segment {
    QPoint start;
    QPoint end;
    QColor color;
    int width;
};

// A drawing surface: a white drawing area inside a border and a focus ring,
// holding a list of line items. Coordinates are the widget's own pixels, so
// the drawing area starts at inset() on both axes and an item lying under
// the frame or beyond the widget is simply not shown there.
//
// The list of items is the drawing. To keep the cost of one new item
// independent of how many there are, every item is painted once into a
// cached image of the drawing area, and the widget only copies from that
// image; the cache is rebuilt from the list only when it has been lost or
// the canvas moves to a screen of another scale. The cache has the screen's
// device pixels, so a stroke is as sharp as the screen can show it.
class PaintCanvas : public QWidget {
    Q_OBJECT
public:
    PaintCanvas(QSize area, const QColor& background, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int border_width() const { return border; }
    int ring_width() const { return ring; }
    int inset() const { return border + ring; }
    QRect drawing_area() const { return QRect(QPoint(inset(), inset()), area); }

    void set_background(const QColor& color);
    QColor background() const { return fill; }

    // Adds an item and schedules the repaint of the pixels it touches;
    // returns that rectangle (empty when the item lies off the drawing area).
    QRect add_line(const Segment& segment);
    // Deletes every item; the clearing can be undone like a stroke.
    void delete_all();

    // The history of the drawing: each stroke (the items added between
    // begin_stroke and end_stroke, at least one) and each clearing of a
    // canvas that held items is one edit. undo takes back the latest edit
    // still in effect, redo restores the latest one taken back; a new edit
    // drops those that were taken back. Each returns whether it changed the
    // drawing, and repaints the canvas when it did.
    void begin_stroke();
    void end_stroke();
    bool undo();
    bool redo();
    const std::vector<Segment>& items() const { return segments; }

    // Paints every item anew into the cache; used when the cache is gone.
    void rebuild_cache();

    // The canvas as the screen shows it when nothing lies over it and the
    // window gives it its requested size: the frame, the focus ring (lit when
    // `focused`) and the drawing, at the device pixel ratio of its screen.
    // This is what a saved drawing holds, whatever covers the window or
    // however much of it is off the screen. The focus is the caller's to
    // give: while a save dialog is open or just closing, the canvas does not
    // have it, though it shows it again once the window is active.
    QImage rendered(bool focused);

signals:
    void left_pressed(QPoint position);
    void left_moved(QPoint position);
    void left_released(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Paints the part `exposed` of the canvas at its requested size.
    void paint(QPainter& painter, const QRect& exposed, bool focused) const;
    void paint_into_cache(const Segment& segment);
    QSize cache_size(qreal ratio) const;

    // One edit of the history. A stroke in effect is its count of items at
    // the end of the list; taken back, it holds those items. A clearing in
    // effect holds the items it deleted; taken back, it holds nothing.
    struct Edit {
        enum Kind { stroke, clearing } kind;
        std::size_t count = 0;
        std::vector<Segment> held;
    };
    void record(Edit edit);

    QSize area;
    QColor fill;
    int border;
    int ring;
    std::vector<Segment> segments;
    QImage cache;
    std::vector<Edit> done;                  // edits in effect, the latest last
    std::vector<Edit> undone;                // edits taken back, the latest last
    std::optional<std::size_t> stroke_start; // where the open stroke's items begin
};
