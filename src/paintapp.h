// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paintcanvas.h"

#include <QPoint>
#include <QString>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The paint tool: a canvas for freehand strokes with the left mouse button,
// a pen colour (chooser and eraser), five pen widths with a matching dot
// pointer, clearing, and saving the drawing as the canvas shows it.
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
    void update_color_swatch(bool heard = true);
    void describe_canvas();
    void update_cursor();
    // Ctrl+Z takes back the latest stroke or clearing; Ctrl+Shift+Z and
    // Ctrl+Y restore what was taken back.
    void undo();
    void redo();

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
    void create_history_keys();
    // Set while the combo box's field finishes an edit (Return, focus-out):
    // the combo box then reports typed text that matches an entry as if it
    // had been chosen, and that must not act.
    bool typed_commit = false;
};
