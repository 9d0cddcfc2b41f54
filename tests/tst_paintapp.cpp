// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintapp.h"
#include "save_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

// A paint tool on a tool window, as the launcher opens it. Set up with
// shown<PaintTool>(): its tests type and click through the window, so the
// window must be active.
struct PaintTool {
    static constexpr bool needs_focus = true;
    QWidget window{nullptr, Qt::Window};
    PaintApp app{&window};
    explicit PaintTool(SetUpKey) {}

    QWindow* handle() { return window.windowHandle(); }
    QPoint at(QWidget* widget, QPoint position) { return widget->mapTo(&window, position); }
    QPoint on_canvas(QPoint position) { return at(app.canvas, position); }
};

// Fills in the file name of a save dialog and presses Return, or cancels,
// while the returned poller lives.
Poller answer_save_dialog(const QString& path)
{
    return when_shown<QFileDialog>([path](QFileDialog* dialog) {
        if (path.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // From the event loop: a failure is recorded and the test function
        // fails on it.
        if (!enter_file_name(dialog, path))
            QTest::qFail("the save dialog has no file name field", __FILE__, __LINE__);
    });
}

QList<Segment> segments_along(const QList<QPoint>& path, const QColor& color, int width)
{
    QList<Segment> expected;
    for (qsizetype i = 1; i < path.size(); ++i)
        expected.push_back({path[i - 1], path[i], color, width});
    return expected;
}

std::unique_ptr<PaintTool> shown_tool() { return shown<PaintTool>(); }

QPoint arrow_of(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo)
        .center();
}

} // namespace

class TestPaintApp : public QObject {
    Q_OBJECT

private slots:
    void starts_blank();
    void layout_and_enlarging();
    void strokes_data();
    void strokes();
    void drag_begun_elsewhere_draws_nothing_data();
    void drag_begun_elsewhere_draws_nothing();
    void other_buttons_do_nothing();
    void drawn_pixels_and_clear();
    void erase_and_color_chooser_data();
    void erase_and_color_chooser();
    void choice_from_list_data();
    void choice_from_list();
    void typed_text_does_not_act_data();
    void typed_text_does_not_act();
    void arrows_and_wheel_do_not_step();
    void set_pen_width_clamps_dot_data();
    void set_pen_width_clamps_dot();
    void save_data();
    void save();
    void save_cancelled();
    void save_from_smaller_window();
    void undo_and_redo_data();
    void undo_and_redo();
    void undo_keys_and_the_pen_width_field();
    void launcher_opens_paint_tool();
};

void TestPaintApp::starts_blank()
{
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    QCOMPARE(tool->window.windowTitle(), "Paint Application");
    QVERIFY(!tool->app.drawing);
    QVERIFY(!tool->app.last_x && !tool->app.last_y);
    QCOMPARE(tool->app.pen_color, "black");
    QCOMPARE(tool->app.pen_width, 2);
    QCOMPARE(tool->app.pen_width_combobox->currentText(), "2");
    QCOMPARE(tool->app.pen_width_combobox->count(), 5);
    QVERIFY(tool->app.pen_width_combobox->isEditable());
    QCOMPARE(tool->app.color_swatch_canvas->background(), QColor("black"));
    QVERIFY(tool->app.canvas->items().empty());
    QVERIFY(!tool->window.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(tool->window.cursor().shape(), Qt::ArrowCursor);
}

void TestPaintApp::layout_and_enlarging()
{
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    const int frame = app.canvas->border_width() + app.canvas->ring_width();
    QCOMPARE(app.canvas->sizeHint(), QSize(450 + 2 * frame, 300 + 2 * frame));
    QCOMPARE(app.canvas->drawing_area(), QRect(frame, frame, 450, 300));
    QCOMPARE(app.color_swatch_canvas->sizeHint(), QSize(20 + 2 * frame, 20 + 2 * frame));

    const QList<QWidget*> row = {
        app.pen_width_label, app.pen_width_combobox, app.color_button,       app.erase_button,
        app.clear_button,    app.color_swatch_label, app.color_swatch_canvas};
    const QStringList texts = {"Pen Width", "Pick Color",    "Erase",
                               "Clear",     "Color Swatch:", "Save As"};
    QCOMPARE(app.pen_width_label->text(), texts[0]);
    QCOMPARE(app.color_button->text(), texts[1]);
    QCOMPARE(app.erase_button->text(), texts[2]);
    QCOMPARE(app.clear_button->text(), texts[3]);
    QCOMPARE(app.color_swatch_label->text(), texts[4]);
    QCOMPARE(app.save_button->text(), texts[5]);

    auto check = [&](const char* when) {
        const QSize window = tool->window.size();
        qInfo("%s: window %dx%d", when, window.width(), window.height());
        QCOMPARE(app.canvas->size(), app.canvas->sizeHint());
        QCOMPARE(app.canvas->y(), 0);
        QVERIFY(qAbs(app.canvas->geometry().center().x() - window.width() / 2) <= 1);
        QCOMPARE(app.pen_width_label->x(), 0);
        for (qsizetype i = 1; i < row.size(); ++i)
            QCOMPARE(row[i]->x(), row[i - 1]->geometry().right() + 1);
        QCOMPARE(app.save_button->geometry().right(), window.width() - 1);
        const int row_middle = (app.canvas->height() + window.height()) / 2;
        for (QWidget* widget : row + QList<QWidget*>{app.save_button}) {
            QCOMPARE(widget->size(), widget->sizeHint());
            QVERIFY(qAbs(widget->geometry().center().y() - row_middle) <= 1);
        }
    };
    const QSize natural = tool->window.size();
    QCOMPARE(natural, tool->window.sizeHint());
    check("natural size");
    const int swatch_to_save = app.save_button->x() - app.color_swatch_canvas->geometry().right();

    tool->window.resize(natural + QSize(300, 120));
    QTRY_COMPARE(tool->window.size(), natural + QSize(300, 120));
    check("enlarged");
    QCOMPARE(app.save_button->x() - app.color_swatch_canvas->geometry().right(),
             swatch_to_save + 300);
}

// A stroke by real mouse events through the tool window: the press at the
// first point, one motion to each further point, the release where the last
// motion went.
void TestPaintApp::strokes_data()
{
    QTest::addColumn<QList<QPoint>>("path");

    QTest::newRow("click without motion") << QList<QPoint>{{100, 100}};
    QTest::newRow("one motion") << QList<QPoint>{{10, 10}, {60, 40}};
    QTest::newRow("four motions with a zigzag")
        << QList<QPoint>{{20, 20}, {80, 120}, {140, 20}, {200, 120}, {260, 20}};
    QTest::newRow("one-pixel steps") << QList<QPoint>{{50, 50}, {51, 50}, {51, 51}, {52, 52}};
    QTest::newRow("leaves the canvas and is released outside")
        << QList<QPoint>{{30, 30}, {10, 10}, {-40, -25}, {-60, -30}};
    QTest::newRow("leaves past the right and comes back")
        << QList<QPoint>{{400, 150}, {470, 160}, {650, 200}, {300, 200}};
}

void TestPaintApp::strokes()
{
    QFETCH(QList<QPoint>, path);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    tool->app.pen_color = "#123456";
    tool->app.pen_width = 7;

    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas(path[0]));
    QVERIFY(tool->app.drawing);
    QCOMPARE(tool->app.last_x, path[0].x());
    QCOMPARE(tool->app.last_y, path[0].y());
    for (qsizetype i = 1; i < path.size(); ++i)
        QTest::mouseMove(tool->handle(), tool->on_canvas(path[i]));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas(path.last()));
    QVERIFY(!tool->app.drawing);

    // Motion without a button after the release adds nothing.
    QTest::mouseMove(tool->handle(), tool->on_canvas(QPoint(5, 5)));

    const QList<Segment> expected = segments_along(path, QColor("#123456"), 7);
    const std::vector<Segment>& items = tool->app.canvas->items();
    QCOMPARE(qsizetype(items.size()), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Segment& item = items[size_t(i)];
        QCOMPARE(item.start, expected[i].start);
        QCOMPARE(item.end, expected[i].end);
        QCOMPARE(item.color, expected[i].color);
        QCOMPARE(item.width, expected[i].width);
    }
    QCOMPARE(tool->app.last_x, path.last().x());
    QCOMPARE(tool->app.last_y, path.last().y());
}

void TestPaintApp::drag_begun_elsewhere_draws_nothing_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("on the Clear button") << "clear";
    QTest::newRow("on the swatch") << "swatch";
    QTest::newRow("on the Pen Width label") << "label";
}

void TestPaintApp::drag_begun_elsewhere_draws_nothing()
{
    QFETCH(QString, start);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    QWidget* widget = start == "clear"    ? static_cast<QWidget*>(tool->app.clear_button)
                      : start == "swatch" ? static_cast<QWidget*>(tool->app.color_swatch_canvas)
                                          : static_cast<QWidget*>(tool->app.pen_width_label);
    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->at(widget, QPoint(3, 3)));
    QTest::mouseMove(tool->handle(), tool->on_canvas(QPoint(100, 100)));
    QTest::mouseMove(tool->handle(), tool->on_canvas(QPoint(200, 150)));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas(QPoint(200, 150)));
    QVERIFY(!tool->app.drawing);
    QVERIFY(tool->app.canvas->items().empty());
}

void TestPaintApp::other_buttons_do_nothing()
{
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(tool->handle(), button, {}, tool->on_canvas(QPoint(50, 50)));
        QVERIFY(!tool->app.drawing);
        QTest::mouseMove(tool->handle(), tool->on_canvas(QPoint(150, 80)));
        QTest::mouseRelease(tool->handle(), button, {}, tool->on_canvas(QPoint(150, 80)));
    }
    QVERIFY(tool->app.canvas->items().empty());
    QVERIFY(!tool->app.last_x);
}

void TestPaintApp::drawn_pixels_and_clear()
{
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    app.set_pen_width(10);
    app.pen_color = "red";
    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({100, 100}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({300, 100}));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({300, 100}));

    QImage shown = app.canvas->grab().toImage();
    QCOMPARE(shown.pixelColor(200, 100), QColor("red"));
    QCOMPARE(shown.pixelColor(200, 96), QColor("red"));
    QCOMPARE(shown.pixelColor(200, 90), QColor("white"));
    // Flat ends stop at the end points.
    QCOMPARE(shown.pixelColor(101, 100), QColor("red"));
    QCOMPARE(shown.pixelColor(97, 100), QColor("white"));
    QCOMPARE(shown.pixelColor(303, 100), QColor("white"));

    QTest::mouseClick(app.clear_button, Qt::LeftButton);
    QVERIFY(app.canvas->items().empty());
    shown = app.canvas->grab().toImage();
    QCOMPARE(shown.pixelColor(200, 100), QColor("white"));
    QCOMPARE(app.pen_color, "red");
    QCOMPARE(app.pen_width, 10);
    QCOMPARE(app.color_swatch_canvas->background(), QColor("black")); // set directly above
    QCOMPARE(tool->window.cursor().pixmap().size(), QSize(10, 10));

    // Clearing an empty canvas changes nothing; drawing goes on afterwards.
    QTest::mouseClick(app.clear_button, Qt::LeftButton);
    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({10, 10}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({20, 20}));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({20, 20}));
    QCOMPARE(app.canvas->items().size(), size_t(1));
}

// "Pick Color" opens the chooser preset to the pen colour; "Erase" first
// makes the pen white.
void TestPaintApp::erase_and_color_chooser_data()
{
    QTest::addColumn<bool>("erase_first");
    QTest::addColumn<QString>("choose"); // empty: cancel
    QTest::addColumn<QString>("expected");

    QTest::newRow("cancel keeps black") << false << ""
                                        << "black";
    QTest::newRow("choose a colour") << false << "#12ab9f"
                                     << "#12ab9f";
    QTest::newRow("after Erase, cancel keeps white") << true << ""
                                                     << "white";
    QTest::newRow("after Erase, choose red") << true << "#ff0000"
                                             << "#ff0000";
}

void TestPaintApp::erase_and_color_chooser()
{
    QFETCH(bool, erase_first);
    QFETCH(QString, choose);
    QFETCH(QString, expected);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    if (erase_first) {
        QTest::mouseClick(app.erase_button, Qt::LeftButton);
        QCOMPARE(app.pen_color, "white");
        QCOMPARE(app.color_swatch_canvas->background(), QColor("white"));
        QCOMPARE(app.color_swatch_canvas->grab().toImage().pixelColor(13, 13), QColor("white"));
    }
    const QColor initial(app.pen_color);

    QColor preset;
    bool owned = true;
    const Poller answering = when_shown<QColorDialog>([&](QColorDialog* dialog) {
        preset = dialog->currentColor();
        owned = dialog->parentWidget() != nullptr;
        if (choose.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setCurrentColor(QColor(choose));
            dialog->accept();
        }
    });
    QTest::mouseClick(app.color_button, Qt::LeftButton);
    QCOMPARE(preset, initial);
    QVERIFY(!owned);
    QCOMPARE(app.pen_color, expected);
    QCOMPARE(app.color_swatch_canvas->background(), QColor(expected));
    QCOMPARE(app.pen_width, 2);
    QVERIFY(!tool->window.testAttribute(Qt::WA_SetCursor));

    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({10, 10}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({20, 20}));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({20, 20}));
    QCOMPARE(app.canvas->items().back().color, QColor(expected));
}

// Each entry chosen from the open list, by mouse or by keyboard, sets the
// width and the dot pointer.
void TestPaintApp::choice_from_list_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("by_mouse");
    QTest::addColumn<int>("width");

    QTest::newRow("2 by mouse, the first choice") << 0 << true << 2;
    QTest::newRow("4 by mouse") << 1 << true << 4;
    QTest::newRow("6 by keyboard") << 2 << false << 6;
    QTest::newRow("8 by mouse") << 3 << true << 8;
    QTest::newRow("10 by keyboard") << 4 << false << 10;
}

void TestPaintApp::choice_from_list()
{
    QFETCH(int, row);
    QFETCH(bool, by_mouse);
    QFETCH(int, width);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    QComboBox* combo = tool->app.pen_width_combobox;
    QAbstractItemView* view = combo->view();

    QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->at(combo, arrow_of(combo)));
    QTRY_VERIFY(view->isVisible());
    QWindow* popup = view->window()->windowHandle();
    QVERIFY(popup);
    if (by_mouse) {
        const QPoint item = view->viewport()->mapTo(
            view->window(), view->visualRect(view->model()->index(row, 0)).center());
        QTest::mouseMove(popup, item);
        // The list ignores a release that follows its opening too closely.
        QTRY_VERIFY((QTest::mouseClick(popup, Qt::LeftButton, {}, item), !view->isVisible()));
    } else {
        for (int i = 0; i < row; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
    }
    QCOMPARE(combo->currentText(), QString::number(width));
    QCOMPARE(tool->app.pen_width, width);
    QVERIFY(tool->window.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(tool->window.cursor().pixmap().size(), QSize(width, width));
    QCOMPARE(tool->window.cursor().hotSpot(), QPoint(width / 2, width / 2));

    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({10, 10}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({20, 20}));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({20, 20}));
    QCOMPARE(tool->app.canvas->items().back().width, width);
}

// Typed text in the field, finished by Return or by leaving the field, is
// no choice, even where the combo box itself reports it as one.
void TestPaintApp::typed_text_does_not_act_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("reported_by_combo");

    QTest::newRow("6 then Return") << "6"
                                   << "return" << true;
    QTest::newRow("10 then Tab away") << "10"
                                      << "tab" << true;
    // The click presses Erase and leaves the keyboard in the field.
    QTest::newRow("8 then a click on Erase") << "8"
                                             << "click" << false;
    QTest::newRow("1 then Return, not completed to 10") << "1"
                                                        << "return" << false;
    QTest::newRow("7, not in the list, then Return") << "7"
                                                     << "return" << false;
}

void TestPaintApp::typed_text_does_not_act()
{
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(bool, reported_by_combo);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    QComboBox* combo = tool->app.pen_width_combobox;
    QLineEdit* field = combo->lineEdit();
    QSignalSpy reported(combo, &QComboBox::activated);

    QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->at(field, QPoint(5, 5)));
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    if (finish == "return")
        QTest::keyClick(field, Qt::Key_Return);
    else if (finish == "tab")
        QTest::keyClick(field, Qt::Key_Tab);
    else
        QTest::mouseClick(tool->handle(), Qt::LeftButton, {},
                          tool->at(tool->app.erase_button, QPoint(5, 5)));
    if (finish == "tab")
        QTRY_VERIFY(!field->hasFocus());
    else if (finish == "click")
        QVERIFY(field->hasFocus());

    QCOMPARE(reported.count() > 0, reported_by_combo);
    QCOMPARE(field->text(), typed);
    QCOMPARE(tool->app.pen_width, 2);
    QVERIFY(!tool->window.testAttribute(Qt::WA_SetCursor));

    // A later choice from the list still acts, also of the typed entry.
    QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->at(combo, arrow_of(combo)));
    QTRY_VERIFY(combo->view()->isVisible());
    const int row = combo->findText(typed);
    const int target = row >= 0 ? row : 1;
    const int from = combo->view()->currentIndex().row();
    for (int i = from; i < target; ++i)
        QTest::keyClick(combo->view(), Qt::Key_Down);
    for (int i = from; i > target; --i)
        QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    const int expected = combo->itemText(target).toInt();
    QCOMPARE(tool->app.pen_width, expected);
    QCOMPARE(tool->window.cursor().pixmap().size(), QSize(expected, expected));
}

// Stepping through the entries with the arrow keys or the wheel is no
// choice either: the arrow keys open the list, the wheel does nothing.
void TestPaintApp::arrows_and_wheel_do_not_step()
{
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    QComboBox* combo = tool->app.pen_width_combobox;
    QLineEdit* field = combo->lineEdit();
    QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->at(field, QPoint(5, 5)));
    QTRY_VERIFY(field->hasFocus());

    const QPoint middle = combo->rect().center();
    QWheelEvent wheel(middle, combo->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    QCOMPARE(combo->currentText(), "2");

    QTest::keyClick(field, Qt::Key_Down);
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(combo->currentText(), "2");
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(tool->app.pen_width, 2);
    QVERIFY(!tool->window.testAttribute(Qt::WA_SetCursor));
}

void TestPaintApp::set_pen_width_clamps_dot_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dot");
    QTest::newRow("above 16") << 40 << 16;
    QTest::newRow("16 itself") << 16 << 16;
    QTest::newRow("1 itself") << 1 << 1;
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
}

void TestPaintApp::set_pen_width_clamps_dot()
{
    QFETCH(int, width);
    QFETCH(int, dot);
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    tool->app.set_pen_width(width);
    QCOMPARE(tool->app.pen_width, width);
    QCOMPARE(tool->window.cursor().pixmap().size(), QSize(dot, dot));
    QCOMPARE(tool->app.pen_width_combobox->currentText(), "2");
}

// Saving through the real dialog: the file, its format, its pixels and the
// console line. A black line 4 pixels wide runs across the canvas at y 100.
void TestPaintApp::save_data()
{
    QTest::addColumn<QString>("typed");   // file name typed into the dialog
    QTest::addColumn<QString>("written"); // file expected, empty: none
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("png") << "drawing.png"
                         << "drawing.png" << QByteArray("png");
    QTest::newRow("no extension gets .png") << "sketch"
                                            << "sketch.png" << QByteArray("png");
    QTest::newRow("spaces in the path") << "my pictures/a drawing.png"
                                        << "my pictures/a drawing.png" << QByteArray("png");
    QTest::newRow("bmp") << "drawing.bmp"
                         << "drawing.bmp" << QByteArray("bmp");
    QTest::newRow("jpg") << "drawing.jpg"
                         << "drawing.jpg" << QByteArray("jpeg");
    QTest::newRow("jpeg") << "drawing.jpeg"
                          << "drawing.jpeg" << QByteArray("jpeg");
    QTest::newRow("unknown extension") << "drawing.xyz"
                                       << "" << QByteArray();
    // No file can be made in /proc, not even by root.
    QTest::newRow("unwritable place") << "/proc/drawing.png"
                                      << "" << QByteArray();
    QTest::newRow("missing folder") << "no such folder/drawing.png"
                                    << "" << QByteArray();
}

void TestPaintApp::save()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath("my pictures"));

    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    app.set_pen_width(4);
    QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({60, 100}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({200, 100}));
    QTest::mouseMove(tool->handle(), tool->on_canvas({380, 100}));
    QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({380, 100}));
    QVERIFY(QTest::qWaitForWindowExposed(&tool->window));
    QCoreApplication::processEvents();

    const QString path = QDir::isAbsolutePath(typed) ? typed : folder.filePath(typed);
    SaveDialogs dialogs(path);
    QByteArray out, err;
    {
        FdCapture error(2);
        FdCapture output(1);
        dialogs.run([&] { QTest::mouseClick(app.save_button, Qt::LeftButton); });
        out = output.text();
        err = error.text();
    }
    QCOMPARE(dialogs.save_dialogs, 1);
    // The tool's state is untouched by saving.
    QCOMPARE(app.canvas->items().size(), size_t(2));
    QCOMPARE(app.pen_width, 4);
    QCOMPARE(tool->window.cursor().pixmap().size(), QSize(4, 4));

    if (written.isEmpty()) {
        QCOMPARE(out, QByteArray());
        // Told on standard error and in an error box, with the same reason.
        const QString problem = told_failure(err, dialogs.boxes, "save_as", path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(path));
        // The window stays usable: the pen still draws.
        QTest::mousePress(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({10, 10}));
        QTest::mouseMove(tool->handle(), tool->on_canvas({20, 20}));
        QTest::mouseRelease(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({20, 20}));
        QCOMPARE(app.canvas->items().size(), size_t(3));
        return;
    }
    const QString file = folder.filePath(written);
    QCOMPARE(out, "Drawing saved to: " + file.toUtf8() + "\n");
    QCOMPARE(err, QByteArray());
    QCOMPARE(dialogs.boxes.size(), 0); // success shows nothing in the window
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), app.canvas->sizeHint());

    // Where the line lies the image is black, and the rest of the drawing
    // area is white (JPEG only close to both).
    const int tolerance = format == "jpeg" ? 60 : 0;
    auto near = [tolerance](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
               qAbs(a.blue() - b.blue()) <= tolerance;
    };
    for (int x : {65, 120, 200, 300, 375})
        QVERIFY2(near(image.pixelColor(x, 99), Qt::black), qPrintable(QString::number(x)));
    // JPEG blurs sharp edges within its 8 x 8 blocks; look past them.
    const int blur = format == "jpeg" ? 8 : 0;
    const QRect area = app.canvas->drawing_area().adjusted(blur, blur, -blur, -blur);
    const QRect line_band =
        QRect(60, 98, 320, 4).adjusted(-2 - blur, -2 - blur, 2 + blur, 2 + blur);
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!line_band.contains(x, y) && !near(image.pixelColor(x, y), Qt::white))
                ++wrong;
    QCOMPARE(wrong, 0);
}

void TestPaintApp::save_cancelled()
{
    QTemporaryDir folder;
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    const Poller answering = answer_save_dialog(QString());
    QByteArray out;
    {
        FdCapture output(1);
        QTest::mouseClick(tool->app.save_button, Qt::LeftButton);
        out = output.text();
    }
    QCOMPARE(out, QByteArray());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(tool->window.isVisible());
}

// A window made smaller than its natural size still saves an image of the
// canvas's requested size, and the canvas is cut off, not scaled.
void TestPaintApp::save_from_smaller_window()
{
    QTemporaryDir folder;
    const auto tool = shown<PaintTool>();
    QVERIFY(tool);
    const QSize requested = tool->app.canvas->sizeHint();
    tool->window.resize(300, 200);
    QTRY_COMPARE(tool->window.size(), QSize(300, 200));
    QVERIFY(tool->app.canvas->width() <= 300);
    QCOMPARE(tool->app.canvas->sizeHint(), requested);

    const QString path = folder.filePath("small window.png");
    const Poller answering = answer_save_dialog(path);
    QByteArray out;
    {
        FdCapture output(1);
        QTest::mouseClick(tool->app.save_button, Qt::LeftButton);
        out = output.text();
    }
    QCOMPARE(out, "Drawing saved to: " + path.toUtf8() + "\n");
    QCOMPARE(QImage(path).size(), requested);
}

// Three strokes the history tests draw, each a black line 4 px wide across
// the canvas at its own height, in two motions.
constexpr int stroke_rows[] = {50, 120, 190};

void draw_stroke(PaintTool& tool, int row)
{
    QTest::mousePress(tool.handle(), Qt::LeftButton, {}, tool.on_canvas({40, row}));
    QTest::mouseMove(tool.handle(), tool.on_canvas({200, row}));
    QTest::mouseMove(tool.handle(), tool.on_canvas({400, row}));
    QTest::mouseRelease(tool.handle(), Qt::LeftButton, {}, tool.on_canvas({400, row}));
}

// Which of the three strokes an image of the canvas (at scale 1, in canvas
// coordinates) shows, as their numbers; "?" for a stroke half there.
QString strokes_shown(const QImage& image)
{
    QString shown;
    for (int i = 0; i < 3; ++i) {
        int black = 0;
        for (int x = 50; x < 390; x += 10)
            black += image.pixel(x, stroke_rows[i]) == qRgb(0, 0, 0);
        if (black == 34)
            shown += QString::number(i + 1);
        else if (black > 0)
            shown += '?';
    }
    return shown;
}

// Steps of a user, one a character: 1, 2, 3 draw that stroke; k clicks the
// canvas without moving; c presses "Clear"; z is Ctrl+Z, Z is Ctrl+Shift+Z,
// y is Ctrl+Y. What the canvas shows afterwards, on the screen and in a
// saved file: the numbers of the strokes there.
void TestPaintApp::undo_and_redo_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Ctrl+Z takes back the last stroke") << "12z"
                                                       << "1";
    QTest::newRow("back to nothing, one at a time") << "12zz"
                                                    << "";
    QTest::newRow("Ctrl+Y restores the latest taken back") << "12zzy"
                                                           << "1";
    QTest::newRow("Ctrl+Shift+Z restores it too") << "12zZ"
                                                  << "12";
    QTest::newRow("restores all, in order") << "123zzzyyy"
                                            << "123";
    QTest::newRow("Ctrl+Z with nothing drawn does nothing") << "z"
                                                            << "";
    QTest::newRow("more Ctrl+Z than strokes") << "1zzz"
                                              << "";
    QTest::newRow("Ctrl+Y with nothing taken back does nothing") << "12y"
                                                                 << "12";
    QTest::newRow("a new stroke drops what was taken back") << "12z3y"
                                                            << "13";
    QTest::newRow("a click without motion is no stroke") << "12kz"
                                                         << "1";
    QTest::newRow("Clear is taken back") << "12cz"
                                         << "12";
    QTest::newRow("Clear is restored") << "12czy"
                                       << "";
    QTest::newRow("a stroke after Clear, then both taken back") << "12c3zz"
                                                                << "12";
    QTest::newRow("Clear of an empty canvas is no step") << "1zcy"
                                                         << "1";
}

void TestPaintApp::undo_and_redo()
{
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    const auto tool = shown_tool();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    app.set_pen_width(4);
    for (QChar step : steps) {
        switch (step.toLatin1()) {
        case '1':
        case '2':
        case '3':
            draw_stroke(*tool, stroke_rows[step.digitValue() - 1]);
            break;
        case 'k':
            QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->on_canvas({300, 250}));
            break;
        case 'c':
            QTest::mouseClick(tool->handle(), Qt::LeftButton, {},
                              tool->at(app.clear_button, app.clear_button->rect().center()));
            break;
        case 'z':
            QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier);
            break;
        case 'Z':
            QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case 'y':
            QTest::keyClick(tool->handle(), Qt::Key_Y, Qt::ControlModifier);
            break;
        }
    }
    // Two items a stroke, nothing else.
    QCOMPARE(qsizetype(app.canvas->items().size()), 2 * shown.size());
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), shown);
    // The pen is as it was.
    QCOMPARE(app.pen_color, "black");
    QCOMPARE(app.pen_width, 4);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("history.png");
    SaveDialogs dialogs(path);
    const QByteArray out = capture_stdout(
        [&] { dialogs.run([&] { QTest::mouseClick(app.save_button, Qt::LeftButton); }); });
    QCOMPARE(out, "Drawing saved to: " + path.toUtf8() + "\n");
    QCOMPARE(strokes_shown(QImage(path).convertToFormat(QImage::Format_RGB32)), shown);
}

// With the keyboard focus in the pen width field, Ctrl+Z first takes back
// what was typed there, then strokes, and Ctrl+Shift+Z restores in the same
// order; after a choice from the list (which leaves the focus there, with
// no typing to take back) the keys act on the drawing at once.
void TestPaintApp::undo_keys_and_the_pen_width_field()
{
    const auto tool = shown_tool();
    QVERIFY(tool);
    PaintApp& app = tool->app;
    QComboBox* combo = app.pen_width_combobox;
    QLineEdit* field = combo->lineEdit();
    draw_stroke(*tool, stroke_rows[0]);
    draw_stroke(*tool, stroke_rows[1]);

    // A choice of "4" from the list: the focus stays in the field.
    QTest::mouseClick(tool->handle(), Qt::LeftButton, {}, tool->at(combo, arrow_of(combo)));
    QTRY_VERIFY(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(app.pen_width, 4);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), "1");
    QCOMPARE(field->text(), "4");

    // Typing in the field: Ctrl+Z takes back the typing, then the stroke.
    QTest::keyClick(tool->handle(), Qt::Key_End);
    QTest::keyClick(tool->handle(), Qt::Key_0);
    QCOMPARE(field->text(), "40");
    QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), "4");
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), "1");
    QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), "");
    QCOMPARE(field->text(), "4");
    // Ctrl+Shift+Z, the platform's key to restore typing: the field first,
    // then the drawing.
    QVERIFY(QKeySequence::keyBindings(QKeySequence::Redo)
                .contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), "40");
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), "");
    QTest::keyClick(tool->handle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(strokes_shown(app.canvas->grab().toImage()), "1");
    QCOMPARE(field->text(), "40");
    QCOMPARE(app.pen_width, 4); // typing is no choice
}

void TestPaintApp::launcher_opens_paint_tool()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(launcher->main_window.paint_button, Qt::LeftButton);
        QWidget* paint = visible_window("Paint Application");
        QVERIFY(paint);
        QCOMPARE(paint->parentWidget(), launcher->root.data());
        QVERIFY(paint->isModal());
        auto* canvas = paint->findChild<PaintCanvas*>();
        QVERIFY(canvas);
        QVERIFY(canvas->items().empty());
        // Draw something, then close; the next window starts blank.
        QVERIFY(QTest::qWaitForWindowExposed(paint));
        QTest::mousePress(paint->windowHandle(), Qt::LeftButton, {},
                          canvas->mapTo(paint, QPoint(9, 9)));
        QTest::mouseMove(paint->windowHandle(), canvas->mapTo(paint, QPoint(90, 90)));
        QTest::mouseRelease(paint->windowHandle(), Qt::LeftButton, {},
                            canvas->mapTo(paint, QPoint(90, 90)));
        QCOMPARE(canvas->items().size(), size_t(1));
        QPointer<QWidget> closed = paint;
        paint->close();
        QTRY_VERIFY(closed.isNull());
    }
}

QTEST_MAIN(TestPaintApp)
#include "tst_paintapp.moc"
