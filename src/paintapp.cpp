// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintapp.h"

#include "accessibility.h"
#include "eventfilter.h"
#include "handlers.h"
#include "keystyle.h"
#include "savedialog.h"
#include "savefile.h"
#include "values.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr QSize drawing_area_size(450, 300);
constexpr QSize swatch_area_size(20, 20);
constexpr int pen_width_characters = 5;
constexpr int smallest_dot = 1;
constexpr int largest_dot = 16;

// A round dot pointer of the given diameter, centred on the hot spot.
QCursor dot_cursor(int diameter)
{
    QPixmap dot(diameter, diameter);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    if (diameter <= 2) {
        painter.fillRect(dot.rect(), Qt::black);
    } else {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    }
    painter.end();
    return QCursor(dot, diameter / 2, diameter / 2);
}

// Keeps the pen-width combo box from stepping through its entries by the
// arrow keys or the mouse wheel, which it would report as choices: the
// arrow keys open the list instead, and the wheel does nothing.
void keep_to_list_choices(QComboBox* combo)
{
    filter_events(combo, [combo](QEvent* event) {
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown) {
                combo->showPopup();
                return true;
            }
        }
        return false;
    });
}

// The pen colour in words for the swatch's description: a name as it
// stands, a chosen colour also by its three parts, which a screen reader
// reads more usefully than hexadecimal digits.
QString colour_description(const QString& pen_color)
{
    const QColor colour(pen_color);
    if (pen_color.startsWith('#') && colour.isValid())
        return QStringLiteral("The pen colour is %1: red %2, green %3, blue %4 of 255")
            .arg(pen_color)
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue());
    return "The pen colour is " + pen_color;
}

// The image format that a path's extension names, or nothing.
QByteArray format_of(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    if (suffix.isEmpty())
        return {};
    const QList<QByteArray> known = QImageWriter::supportedImageFormats();
    return known.contains(suffix) ? suffix : QByteArray();
}

// The drawing as a file holds it: the canvas's own rendering, with the
// image's resolution recorded so that a logical pixel is 1/96 inch.
QImage drawing_image(PaintCanvas* canvas, bool focused)
{
    QImage image = canvas->rendered(focused);
    constexpr double logical_dots_per_metre = 96 / 0.0254;
    const int dots_per_metre = qRound(logical_dots_per_metre * image.devicePixelRatio());
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    return image;
}

} // namespace

PaintApp::PaintApp(QWidget* root) : root(root)
{
    root->setWindowTitle("Paint Application");

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window opens at the size its contents ask for, and the user may
    // make it larger or smaller; when smaller, widgets are cut off, never
    // scaled.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    canvas = new PaintCanvas(drawing_area_size, QColor("white"), root);
    set_accessible_role(canvas, QAccessible::Canvas);
    canvas->setAccessibleName("Drawing area");
    describe_canvas();
    // Reached by Tab, so that its name and purpose can be read; a click to
    // draw gives it no focus, so its focus ring never shows in a drawing.
    canvas->setFocusPolicy(Qt::TabFocus);
    column->addWidget(canvas, 0, Qt::AlignTop | Qt::AlignHCenter);

    // The control row: a group packed from the left edge, a group packed
    // from the right edge, and all free width between the two.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    left_group = new QHBoxLayout;
    left_group->setSpacing(0);
    right_group = new QHBoxLayout;
    right_group->setSpacing(0);
    row->addLayout(left_group);
    row->addStretch(1);
    row->addLayout(right_group);
    column->addLayout(row, 1);

    create_pen_width_combobox();
    create_action_buttons();
    create_color_swatch();
    create_history_keys();
    focus_buttons_by_tab_only(root);

    QObject::connect(canvas, &PaintCanvas::left_pressed, root, [this](QPoint position) {
        run_handler("start_drawing", [&] { start_drawing(position); });
    });
    QObject::connect(canvas, &PaintCanvas::left_released, root, [this](QPoint position) {
        run_handler("stop_drawing", [&] { stop_drawing(position); });
    });
    QObject::connect(canvas, &PaintCanvas::left_moved, root,
                     [this](QPoint position) { run_handler("draw", [&] { draw(position); }); });
}

void PaintApp::create_pen_width_combobox()
{
    pen_width_label = new QLabel("Pen Width", root);
    left_group->addWidget(pen_width_label, 0, Qt::AlignVCenter);

    pen_width_combobox = new QComboBox(root);
    // The field is made here so that our handler of its finished edits runs
    // before the combo box's own, which reports typed text matching an entry
    // as a choice.
    auto* field = new QLineEdit(pen_width_combobox);
    QObject::connect(field, &QLineEdit::editingFinished, root, [this] { typed_commit = true; });
    pen_width_combobox->setLineEdit(field);
    field->setAccessibleName("Pen Width"); // the label names the combo box, not its field
    QObject::connect(field, &QLineEdit::editingFinished, root, [this] { typed_commit = false; });
    // No inline completion ("1" would become "10"), and typed text never
    // becomes an entry of the list.
    pen_width_combobox->setCompleter(nullptr);
    pen_width_combobox->setInsertPolicy(QComboBox::NoInsert);
    pen_width_combobox->addItems({"2", "4", "6", "8", "10"});
    pen_width_combobox->setCurrentIndex(0);
    pen_width_combobox->setMinimumContentsLength(pen_width_characters);
    pen_width_combobox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pen_width_combobox->setIconSize(QSize(0, 0)); // the entries have no icons to make room for
    keep_to_list_choices(pen_width_combobox);
    left_group->addWidget(pen_width_combobox, 0, Qt::AlignVCenter);
    // Names the combo box for a screen reader, which otherwise hears only
    // its value.
    pen_width_label->setBuddy(pen_width_combobox);

    QObject::connect(pen_width_combobox, &QComboBox::activated, root, [this] {
        if (typed_commit)
            return;
        run_handler("select_pen_width", [this] { select_pen_width(); });
    });
}

void PaintApp::create_action_buttons()
{
    auto add_button = [this](const char* text, QHBoxLayout* group) {
        auto* button = new QPushButton(text, root);
        group->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    color_button = add_button("Pick Color", left_group);
    color_button->setAccessibleDescription(colour_description(pen_color));
    erase_button = add_button("Erase", left_group);
    clear_button = add_button("Clear", left_group);
    save_button = add_button("Save As", right_group);

    on_click(color_button, root, "pick_color", [this] { pick_color(); });
    on_click(erase_button, root, "change_color", [this] { change_color("white"); });
    on_click(clear_button, root, "clear_canvas", [this] { clear_canvas(); });
    on_click(save_button, root, "save_as", [this] { save_as(); });
}

void PaintApp::create_color_swatch()
{
    color_swatch_label = new QLabel("Color Swatch:", root);
    left_group->addWidget(color_swatch_label, 0, Qt::AlignVCenter);
    color_swatch_canvas = new PaintCanvas(swatch_area_size, QColor(pen_color), root);
    color_swatch_canvas->setAccessibleName("Pen colour");
    color_swatch_canvas->setAccessibleDescription(colour_description(pen_color));
    left_group->addWidget(color_swatch_canvas, 0, Qt::AlignVCenter);
}

void PaintApp::create_history_keys()
{
    auto add_key = [this](const QKeySequence& keys, const char* name, void (PaintApp::*action)()) {
        auto* shortcut = new QShortcut(keys, root);
        QObject::connect(shortcut, &QShortcut::activated, root,
                         handler(name, [this, action] { (this->*action)(); }));
    };
    add_key(QKeySequence(Qt::CTRL | Qt::Key_Z), "undo", &PaintApp::undo);
    add_key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo", &PaintApp::redo);
    add_key(QKeySequence(Qt::CTRL | Qt::Key_Y), "redo", &PaintApp::redo);

    // The pen width field keeps these keys for its own text while it has
    // typing to take back or restore (by the platform's keys for that);
    // otherwise they reach the drawing, also while the field has the
    // keyboard focus (as it has after a choice from the list). The combo box
    // hands its field the keys it gets, so both are watched.
    QLineEdit* field = pen_width_combobox->lineEdit();
    for (QObject* target :
         {static_cast<QObject*>(pen_width_combobox), static_cast<QObject*>(field)})
        filter_events(target, [field](QEvent* event) {
            if (event->type() != QEvent::ShortcutOverride)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            const QKeyCombination pressed = key->keyCombination();
            if (pressed != QKeyCombination(Qt::CTRL, Qt::Key_Z) &&
                pressed != QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z) &&
                pressed != QKeyCombination(Qt::CTRL, Qt::Key_Y))
                return false;
            const bool for_the_field =
                (key->matches(QKeySequence::Undo) && field->isUndoAvailable()) ||
                (key->matches(QKeySequence::Redo) && field->isRedoAvailable());
            // Taken here without being accepted, the key goes to the
            // window's shortcut instead of the field.
            return !for_the_field;
        });
}

void PaintApp::start_drawing(const QPoint& event)
{
    canvas->begin_stroke();
    drawing = true;
    last_x = event.x();
    last_y = event.y();
}

void PaintApp::stop_drawing(const QPoint&)
{
    drawing = false;
    canvas->end_stroke();
    describe_canvas();
}

// Whether anything is drawn is part of what a screen reader says of the
// drawing area, as a look tells it.
void PaintApp::describe_canvas()
{
    canvas->setAccessibleDescription(
        QString(canvas->items().empty() ? "Empty" : "Drawn on") +
        "; 450 by 300 pixels; hold the left mouse button down and move the pointer to draw");
}

void PaintApp::draw(const QPoint& event)
{
    if (!drawing || !last_x || !last_y)
        return;
    canvas->add_line({QPoint(*last_x, *last_y), event, QColor(pen_color), pen_width});
    last_x = event.x();
    last_y = event.y();
}

void PaintApp::change_color(const QString& new_color)
{
    pen_color = new_color;
    update_color_swatch();
}

void PaintApp::pick_color()
{
    // The dialog runs its own event loop, in which the launcher may be
    // closed and this tool destroyed with it.
    const QPointer<QWidget> window(root);
    keep_no_settings(); // the dialog's custom colours stay in this run
    const QColor chosen = QColorDialog::getColor(QColor(pen_color));
    if (!window || !chosen.isValid())
        return;
    pen_color = chosen.name();
    // The focus comes back to "Pick Color", whose description a screen
    // reader then says: the new colour is heard once.
    update_color_swatch(false);
}

void PaintApp::select_pen_width()
{
    bool converted = false;
    const int selected_width = pen_width_combobox->currentText().trimmed().toInt(&converted);
    if (!converted)
        throw std::runtime_error("pen width is not a whole number: " +
                                 pen_width_combobox->currentText().toStdString());
    set_pen_width(selected_width);
}

void PaintApp::set_pen_width(int width)
{
    pen_width = width;
    update_cursor();
}

void PaintApp::clear_canvas()
{
    canvas->delete_all();
    describe_canvas();
    announce(root, "The drawing area is clear");
}

void PaintApp::undo()
{
    // A stroke under way is finished first: the keys act between strokes.
    if (!drawing)
        canvas->undo();
    describe_canvas();
}

void PaintApp::redo()
{
    if (!drawing)
        canvas->redo();
    describe_canvas();
}

void PaintApp::save_as()
{
    const QPointer<QWidget> window(root);
    // The canvas as the user saw it when asking to save: a click on "Save As"
    // leaves the keyboard focus, and with it the lit ring, on the canvas.
    const bool focused = canvas->hasFocus();
    const QString file_path = ask_png_save_path();
    if (!window || file_path.isEmpty())
        return; // cancelled, or the tool was closed meanwhile

    // The canvas renders itself rather than being read from the screen:
    // the screen shows whatever lies over the window or beyond its edges
    // (another window, the closing dialog, black off the screen, nothing at
    // all on Wayland), and the file would hold that in place of the drawing.
    const QImage image = drawing_image(canvas, focused);

    // Through a temporary file beside the target: the line below is written
    // only once the whole image is on disk, and a failed save leaves an
    // existing file of that name as it was. A failure is told in a box too.
    const bool saved = write_or_tell("save_as", [&] {
        const QByteArray format = format_of(file_path);
        if (format.isEmpty())
            throw SaveError(file_path, "format", "its extension names no image format");
        save_image(file_path, image, format);
    });
    if (saved) {
        write_console_line({"Drawing saved to: " + file_path.toStdString()});
        announce(root, "Drawing saved to: " + file_path);
    }
}

void PaintApp::update_color_swatch(bool heard)
{
    color_swatch_canvas->set_background(QColor(pen_color));
    set_accessible_description(color_swatch_canvas, colour_description(pen_color));
    set_accessible_description(color_button, colour_description(pen_color));
    if (heard)
        announce(root, colour_description(pen_color));
}

void PaintApp::update_cursor()
{
    const int cursor_size = std::clamp(pen_width, smallest_dot, largest_dot);
    root->setCursor(dot_cursor(cursor_size));
}
