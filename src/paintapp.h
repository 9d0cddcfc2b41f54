#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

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
// image; the cache is rebuilt from the list only when it has been lost.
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
    void delete_all();
    const std::vector<Segment>& items() const { return segments; }

    // Paints every item anew into the cache; used when the cache is gone.
    void rebuild_cache();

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
    void paint_into_cache(const Segment& segment);

    QSize area;
    QColor fill;
    int border;
    int ring;
    std::vector<Segment> segments;
    QImage cache;
};

// The paint tool: a canvas for freehand strokes with the left mouse button,
// a pen colour (chooser and eraser), five pen widths with a matching dot
// pointer, clearing, and saving what the canvas shows on the screen.
class PaintApp {
public:
    explicit PaintApp(QWidget* root);

    void create_pen_width_combobox();
    void create_action_buttons();
    void create_color_swatch();

    // Mouse notifications from the canvas, with the pointer in canvas
    // coordinates.
    void start_drawing(const QPoint& event);
    void stop_drawing(const QPoint& event);
    void draw(const QPoint& event);

    void change_color(const QString& new_color);
    void pick_color();
    void select_pen_width();
    void set_pen_width(int width);
    void clear_canvas();
    void save_as();
    void update_color_swatch();
    void update_cursor();

    QWidget* root;
    bool drawing = false;
    std::optional<int> last_x;
    std::optional<int> last_y;
    QString pen_color = "black";
    int pen_width = 2;

    PaintCanvas* canvas = nullptr;
    QLabel* pen_width_label = nullptr;
    QComboBox* pen_width_combobox = nullptr;
    QPushButton* color_button = nullptr;
    QPushButton* erase_button = nullptr;
    QPushButton* clear_button = nullptr;
    QPushButton* save_button = nullptr;
    QLabel* color_swatch_label = nullptr;
    PaintCanvas* color_swatch_canvas = nullptr;

private:
    QHBoxLayout* left_group = nullptr;  // packed against the left side
    QHBoxLayout* right_group = nullptr; // packed against the right side
    // Set while the combo box's field finishes an edit (Return, focus-out):
    // the combo box then reports typed text that matches an entry as if it
    // had been chosen, and that must not act.
    bool typed_commit = false;
};
