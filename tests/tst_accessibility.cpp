// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader and a keyboard-only user get from every window: each
// control's accessible role, name, description and label, the Tab order,
// the announcements of results, the modal lock against every way of
// pressing a launcher button, and a focus mark that can be seen.

#include "accessibility.h"
#include "accessiblefactory.h"
#include "chartexport.h"
#include "longlineedit.h"
#include "lottery_support.h"
#include "mainwindow.h"
#include "support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qcustomplot.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The program's windows, opened as the user opens them: through the launcher.

// The tool windows that are open under the launcher.
QList<QWidget*> tool_windows(const Launcher& launcher)
{
    QList<QWidget*> windows;
    for (QWidget* child : launcher.root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && !child->isHidden())
            windows << child;
    return windows;
}

// Opens a window by its launcher button ("launcher" is the launcher itself)
// and waits until it can take the keyboard.
QWidget* open_window(Launcher& launcher, const QString& which)
{
    QWidget* window = launcher.root;
    if (which != "launcher") {
        const MainWindow& main_window = launcher.main_window;
        QPushButton* button = which == "form"         ? main_window.form_button
                              : which == "calculator" ? main_window.calculator_button
                              : which == "lottery"    ? main_window.lottery_button
                              : which == "plotter"    ? main_window.graph_button
                                                      : main_window.paint_button;
        button->click();
        const QList<QWidget*> windows = tool_windows(launcher);
        if (windows.isEmpty())
            return nullptr;
        window = windows.last();
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// The launcher, shown, with one of its windows opened through it as by
// open_window(); the window is null if either did not come.
struct OpenWindow {
    std::unique_ptr<Launcher> launcher;
    QWidget* window = nullptr;
};

OpenWindow opened(const QString& which)
{
    OpenWindow open{shown<Launcher>()};
    if (open.launcher)
        open.window = open_window(*open.launcher, which);
    if (!open.window)
        qWarning("the window \"%s\" did not open", qPrintable(which));
    return open;
}

// A widget of a window by a short description: "window", "text:T" (the
// button showing T), "object:N" (object name N) or "class:C:i" (the i-th
// widget of class C, in the order they were made).
QWidget* locate(QWidget* window, const QString& where)
{
    const QString kind = where.section(':', 0, 0);
    const QString what = where.section(':', 1);
    if (kind == "window")
        return window;
    if (kind == "text") {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->text() == what)
                return button;
        return nullptr;
    }
    if (kind == "object")
        return window->findChild<QWidget*>(what);
    const QString class_name = what.section(':', 0, 0);
    const int index = what.section(':', 1).toInt();
    int seen = 0;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->inherits(qPrintable(class_name)) && seen++ == index)
            return widget;
    return nullptr;
}

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The text of the label that names an object, or nothing.
QString label_of(QAccessibleInterface* iface)
{
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// What a screen reader says an object is: its name, or for a combo box,
// whose name is its current value, the label that names it.
QString spoken_name(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    if (!iface)
        return "(no accessible interface)";
    if (iface->role() == QAccessible::ComboBox)
        return label_of(iface);
    return iface->text(QAccessible::Name);
}

// ---------------------------------------------------------------------------
// What a screen reader hears of what the program announces. Orca speaks an
// object of role notification when it becomes showing, wherever the focus
// is, with the name it has at that moment; so does this record.

std::vector<QString> heard;

void listen(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::ObjectShow)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface && iface->role() == QAccessible::Notification)
        heard.push_back(iface->text(QAccessible::Name));
}

// The texts that a screen reader speaks.
QStringList spoken()
{
    QStringList texts;
    for (const QString& text : heard)
        if (!text.isEmpty())
            texts << text;
    return texts;
}

// What a screen reader reads of a text: the piece that `boundary` delimits
// "before", "at" or "after" the offset.
QString read_piece(QAccessibleTextInterface* text, const QString& which, int offset,
                   QAccessible::TextBoundaryType boundary, int* start, int* end)
{
    if (which == "before")
        return text->textBeforeOffset(offset, boundary, start, end);
    if (which == "at")
        return text->textAtOffset(offset, boundary, start, end);
    return text->textAfterOffset(offset, boundary, start, end);
}

// A field of each kind that the program makes, alone in a window with the
// same font and width: the form's QLineEdit and the long field.
struct TwoFields {
    QWidget window{nullptr, Qt::Window};
    QLineEdit* line = new QLineEdit(&window);
    LongLineEdit* long_field = new LongLineEdit(&window);

    explicit TwoFields(SetUpKey)
    {
        window.setWindowTitle("fields");
        QFont font("DejaVu Sans", 12);
        font.setHintingPreference(QFont::PreferFullHinting);
        int y = 10;
        for (QWidget* field : {static_cast<QWidget*>(line), static_cast<QWidget*>(long_field)}) {
            field->setFont(font);
            field->setGeometry(10, y, 300, field->sizeHint().height());
            y += 50;
        }
        window.resize(320, 110);
    }

    QWidget* of(const QString& kind) const
    {
        return kind == "form field" ? static_cast<QWidget*>(line) : long_field;
    }
};

// Gives a field of either kind its text, as the program does, with the
// insertion point at `cursor`.
void set_field_text(QWidget* field, const QString& text, int cursor)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(text);
        line->setCursorPosition(cursor);
    } else {
        auto* long_field = static_cast<LongLineEdit*>(field);
        long_field->setText(text);
        long_field->setCursorPosition(cursor);
    }
}

QString field_text(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return static_cast<LongLineEdit*>(field)->text();
}

// Where a field's text begins, in the field's pixels, as its painting shows
// it: the first column of ink (darker than the frame), less the first
// character's left bearing.
std::optional<int> painted_text_origin(QWidget* field, const QString& text)
{
    const QImage picture = field->grab().toImage();
    for (int x = 3; x < picture.width() - 3; ++x)
        for (int y = 3; y < picture.height() - 3; ++y)
            if (qGray(picture.pixel(x, y)) < 96)
                return x - QFontMetrics(field->font()).leftBearing(text.at(0));
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The keyboard.

// Moves the focus with Tab until it reaches the control a screen reader
// names `name`; fails after a full round.
bool tab_to(const QString& name)
{
    for (int i = 0; i < 100; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return false;
        if (spoken_name(focus) == name)
            return true;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return false;
}

// Tabs to a key and presses Space on it, as a keyboard user does.
bool press_key(const QString& name)
{
    if (!tab_to(name))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    return true;
}

// ---------------------------------------------------------------------------
// Contrast, as WCAG defines it: relative luminance of sRGB colours.

double luminance(QColor colour)
{
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What the screen shows where the widget stands.
QImage screenshot(QWidget* widget)
{
    // Painted now and on the screen before the screen is read back: the
    // window's repaint is synchronous and reaches the display server before
    // the read on the same connection.
    widget->window()->repaint();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage();
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void controls_data();
    void controls();
    void every_reachable_control_is_named_data();
    void every_reachable_control_is_named();

    void results_are_heard_data();
    void results_are_heard();
    void lottery_draw_is_heard_in_draw_order();
    void announcement_changes_no_control();

    void text_field_pieces_data();
    void text_field_pieces();
    void long_text_pieces_data();
    void long_text_pieces();
    void field_points_data();
    void field_points();
    void field_edits_data();
    void field_edits();
    void text_field_selection_and_runs_are_whole();
    void refused_address_takes_the_focus();
    void canvas_tells_whether_anything_is_drawn();
    void chart_read_bar_by_bar_data();
    void chart_read_bar_by_bar();
    void chart_description_data();
    void chart_description();
    void choice_box_value_is_its_text();

    void launcher_actions_do_nothing_while_a_modal_tool_is_open_data();
    void launcher_actions_do_nothing_while_a_modal_tool_is_open();

    void tab_order_data();
    void tab_order();
    void comment_takes_a_pasted_tab();

    void focus_mark_contrast_data();
    void focus_mark_contrast();
};

void TestAccessibility::initTestCase()
{
    // The lottery's tones go to a null device: nothing sounds on the machine
    // and no sound server's plugin is loaded into the test.
    static QTemporaryDir sound_dir;
    QVERIFY(sound_dir.isValid());
    QVERIFY(use_alsa_config(sound_dir.filePath("null.conf"), "pcm.!default { type null }\n"));
    install_accessibility();
    // As when a screen reader runs: widgets report their changes, which
    // come here instead of going to the AT-SPI bus. Only the platform's
    // accessibility, which the bus turns on, can say that one runs.
    QAccessible::installUpdateHandler(listen);
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY2(platform, "the platform has no accessibility");
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::init() { heard.clear(); }

void TestAccessibility::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("label");

    auto row = [](const QString& window, const QString& what, const QString& where,
                  QAccessible::Role role, const QString& name, const QString& description = {},
                  const QString& label = {}) {
        QTest::newRow(qPrintable(window + ": " + what))
            << window << where << int(role) << name << description << label;
    };

    row("launcher", "window", "window", QAccessible::Window, "Kestrune 2 Apps by Zolvane");
    for (const char* text : {"Fill a form", "Calculator", "Lottery Number Picker",
                             "Bar Graph Plotter", "Paint App", "Exit"})
        row("launcher", text, QString("text:") + text, QAccessible::Button, text);

    row("calculator", "window", "window", QAccessible::Window, "Zolvane Calculator");
    row("calculator", "display", "class:LongLineEdit:0", QAccessible::EditableText, "Expression",
        "Type an expression or build it with the keys; the equals key replaces it with its value");
    const std::pair<const char*, const char*> keys[] = {
        {" 7 ", "7"},
        {" 8 ", "8"},
        {" 9 ", "9"},
        {" / ", "divide"},
        {" 4 ", "4"},
        {" 5 ", "5"},
        {" 6 ", "6"},
        {" * ", "multiply"},
        {" 1 ", "1"},
        {" 2 ", "2"},
        {" 3 ", "3"},
        {" - ", "minus"},
        {" 0 ", "0"},
        {"Clear", "clear the display"},
        {"C", "delete last character"},
        {"+", "plus"},
        {".", "decimal point"},
        {"^", "power"},
        {"//", "floor divide"},
        {"\u221A", "square root"},
        {")", "close parenthesis"},
        {" = ", "equals"},
    };
    for (const auto& [text, name] : keys)
        row("calculator", QString("key \"%1\"").arg(text), QString("text:") + text,
            QAccessible::Button, name);

    row("lottery", "window", "window", QAccessible::Window, "Zolvane Lottery Number Picker");
    for (int n = 1; n <= 42; ++n)
        row("lottery", QString("key %1").arg(n), QString("text:%1").arg(n), QAccessible::Button,
            QString::number(n));
    row("lottery", "Generate", "text:Generate", QAccessible::Button, "Generate",
        "Draws six numbers out of 1 to 42 and marks their keys");
    row("lottery", "Clear", "text:Clear", QAccessible::Button, "Clear the board",
        "Takes the marks off the drawn numbers");

    row("form", "window", "window", QAccessible::Window, "Registration form");
    row("form", "name", "object:name", QAccessible::EditableText, "Full Name", {}, "Full Name");
    row("form", "email", "object:email", QAccessible::EditableText, "Email", {}, "Email");
    row("form", "mobile", "object:mobile", QAccessible::EditableText, "Mobile Number", {},
        "Mobile Number");
    row("form", "comment", "object:comment", QAccessible::EditableText, "Comment", {}, "Comment");
    row("form", "gender group", "class:ControlGroup:0", QAccessible::Grouping, "Gender", {},
        "Gender");
    row("form", "Male", "object:Male", QAccessible::RadioButton, "Male");
    row("form", "Female", "object:Female", QAccessible::RadioButton, "Female");
    // Its name is its value; the label says what it is.
    row("form", "country", "object:country", QAccessible::ComboBox, "Lebanon", {}, "Country");
    row("form", "language group", "class:ControlGroup:1", QAccessible::Grouping, "Language", {},
        "Language");
    row("form", "English", "object:English", QAccessible::CheckBox, "English");
    row("form", "German", "object:German", QAccessible::CheckBox, "German");
    row("form", "message line", "object:error_label", QAccessible::StaticText, "Error Goes here");
    row("form", "Submit", "object:submit", QAccessible::Button, "Submit");

    row("plotter", "window", "window", QAccessible::Window, "Zolvane Data Plotter");
    row("plotter", "data field", "class:LongLineEdit:0", QAccessible::EditableText,
        "Data Values (comma-separated):", {}, "Data Values (comma-separated):");
    for (const char* text : {"Plot Graph", "Save Graph", "Reset"})
        row("plotter", text, QString("text:") + text, QAccessible::Button, text);
    row("plotter", "chart", "class:QCustomPlot:0", QAccessible::Chart, "Bar graph",
        "Empty axes, no bars");

    row("paint", "window", "window", QAccessible::Window, "Paint Application");
    row("paint", "canvas", "class:PaintCanvas:0", QAccessible::Canvas, "Drawing area",
        "Empty; 450 by 300 pixels; hold the left mouse button down and move the pointer to "
        "draw");
    row("paint", "pen width", "class:QComboBox:0", QAccessible::ComboBox, "2", {}, "Pen Width");
    row("paint", "pen width field", "class:QLineEdit:0", QAccessible::EditableText, "Pen Width");
    // The pen colour, where the keyboard reaches it.
    row("paint", "Pick Color", "text:Pick Color", QAccessible::Button, "Pick Color",
        "The pen colour is black");
    for (const char* text : {"Erase", "Clear", "Save As"})
        row("paint", text, QString("text:") + text, QAccessible::Button, text);
    row("paint", "swatch", "class:PaintCanvas:1", QAccessible::Client, "Pen colour",
        "The pen colour is black");
}

void TestAccessibility::controls()
{
    QFETCH(QString, window);
    QFETCH(QString, where);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, label);

    const OpenWindow open = opened(window);
    QWidget* shown = open.window;
    QVERIFY(shown);
    QWidget* widget = locate(shown, where);
    QVERIFY2(widget, qPrintable("no widget " + where));
    QAccessibleInterface* iface = accessible(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Role(role));
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QCOMPARE(label_of(iface), label);
}

void TestAccessibility::every_reachable_control_is_named_data()
{
    QTest::addColumn<QString>("window");
    for (const char* window : {"launcher", "calculator", "lottery", "form", "plotter", "paint"})
        QTest::newRow(window) << window;
}

// Whatever the keyboard reaches, and the chart, says what it is, whether or
// not the table above lists it.
void TestAccessibility::every_reachable_control_is_named()
{
    QFETCH(QString, window);
    const OpenWindow open = opened(window);
    QWidget* shown = open.window;
    QVERIFY(shown);
    int checked = 0;
    std::vector<QAccessibleInterface*> pending{accessible(shown)};
    while (!pending.empty()) {
        QAccessibleInterface* iface = pending.back();
        pending.pop_back();
        if (iface->role() == QAccessible::ComboBox) {
            // Its list and field are parts of it; its value is its name.
            QVERIFY2(!label_of(iface).isEmpty(), "a combo box without a label");
            ++checked;
            continue;
        }
        for (int i = 0; i < iface->childCount(); ++i)
            pending.push_back(iface->child(i));
        if (iface->state().focusable || iface->role() == QAccessible::Chart) {
            QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(QString("a nameless control of role %1 in %2")
                                    .arg(int(iface->role()))
                                    .arg(shown->windowTitle())));
            ++checked;
        }
    }
    QVERIFY(checked >= 4);
}

void TestAccessibility::results_are_heard_data()
{
    QTest::addColumn<QString>("window");
    // Steps: "tab:NAME" moves the focus to a control, "type:TEXT" types into
    // it, "key:K" presses the key K, a plain name tabs to a key and presses
    // Space on it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("on"); // the focused control that speaks
    QTest::addColumn<QString>("heard");

    QTest::newRow("calculator: 7 + 5 =")
        << "calculator" << QStringList{"7", "plus", "5", "equals"} << "equals"
        << "Result: 12";
    // What a key does to the display, as a sighted user sees it.
    QTest::newRow("calculator: keys build the expression")
        << "calculator" << QStringList{"7", "plus", "5"} << "5"
        << "7+5";
    QTest::newRow("calculator: delete last character")
        << "calculator" << QStringList{"type:789", "delete last character"}
        << "delete last character"
        << "78";
    QTest::newRow("calculator: clear the display")
        << "calculator" << QStringList{"7", "clear the display"} << "clear the display"
        << "empty";
    QTest::newRow("calculator: a key after a long result")
        << "calculator" << QStringList{"type:9**99", "equals", "0"} << "0"
        << "0 added: a number of 96 digits, beginning 29512665430652752148";
    QTest::newRow("calculator: delete last character of a long result")
        << "calculator" << QStringList{"type:9**99", "equals", "delete last character"}
        << "delete last character"
        << "9 removed: a number of 94 digits, beginning 29512665430652752148";
    QTest::newRow("calculator: delete the blank after error")
        << "calculator" << QStringList{"1", "divide", "0", "equals", "delete last character"}
        << "delete last character"
        << "space removed: error";
    QTest::newRow("calculator: a long expression")
        << "calculator" << QStringList{"type:1234567890+1234567890+1234567890+1234567890", "0"}
        << "0"
        << "0 added: a text of 44 characters, beginning 1234567890+123456789";
    QTest::newRow("calculator: a failed evaluation")
        << "calculator" << QStringList{"1", "divide", "0", "equals"} << "equals"
        << "Result: error";
    QTest::newRow("calculator: a long result is shortened")
        << "calculator" << QStringList{"type:9**99", "equals"} << "equals"
        << "Result: a number of 95 digits, beginning 29512665430652752148";
    QTest::newRow("lottery: Clear")
        << "lottery" << QStringList{"Clear the board"} << "Clear the board"
        << "The board is empty";
    QTest::newRow("form: Submit with a good address")
        << "form" << QStringList{"tab:Email", "type:ann@example.org", "Submit"} << "Submit"
        << "The record was sent";
    QTest::newRow("plotter: Plot Graph")
        << "plotter"
        << QStringList{"tab:Data Values (comma-separated):", "type:3 , 4.5,-2", "Plot Graph"}
        << "Plot Graph"
        << "Bar graph: 3 bars, at categories 1 to 3, heights from -2.0 to 4.5";
    QTest::newRow("plotter: one bar")
        << "plotter" << QStringList{"tab:Data Values (comma-separated):", "type:7", "Plot Graph"}
        << "Plot Graph"
        << "Bar graph: 1 bar, at category 1, height 7.0";
    QTest::newRow("plotter: Reset")
        << "plotter" << QStringList{"tab:Data Values (comma-separated):", "type:1", "Reset"}
        << "Reset"
        << "Bar graph: Empty axes, no bars";
    QTest::newRow("paint: Erase") << "paint" << QStringList{"Erase"} << "Erase"
                                  << "The pen colour is white";
    QTest::newRow("paint: Clear") << "paint" << QStringList{"Clear"} << "Clear"
                                  << "The drawing area is clear";
    // The list stays closed: the box tells its new choice itself.
    QTest::newRow("form: Down on Country")
        << "form" << QStringList{"tab:Country", "key:Down"} << "Country"
        << "New Zealand";
}

// Driven with Tab, typing and Space only; what is heard comes from the
// focused control, with the text the screen reader reads at that moment.
void TestAccessibility::results_are_heard()
{
    QFETCH(QString, window);
    QFETCH(QStringList, steps);
    QFETCH(QString, on);
    QFETCH(QString, heard);

    const OpenWindow open = opened(window);
    QWidget* shown = open.window;
    QVERIFY(shown);
    const QByteArray output = capture_stdout([&] {
        for (const QString& step : steps) {
            if (step.startsWith("type:"))
                QTest::keyClicks(QApplication::focusWidget(), step.mid(5));
            else if (step.startsWith("key:"))
                QTest::keyClick(QApplication::focusWidget(), QKeySequence(step.mid(4))[0].key());
            else if (step.startsWith("tab:"))
                QVERIFY2(tab_to(step.mid(4)), qPrintable("cannot reach " + step));
            else
                QVERIFY2(press_key(step), qPrintable("cannot reach " + step));
        }
    });
    Q_UNUSED(output);
    QCOMPARE(spoken().value(spoken().size() - 1), heard);
    QCOMPARE(spoken_name(QApplication::focusWidget()), on);
    QVERIFY2(spoken().count(heard) == 1, qPrintable(spoken().join(" | ")));
}

void TestAccessibility::lottery_draw_is_heard_in_draw_order()
{
    const OpenWindow open = opened("lottery");
    QWidget* window = open.window;
    QVERIFY(window);
    for (int round = 0; round < 2; ++round) {
        heard.clear();
        const QString output = capture_stdout([] { QVERIFY(press_key("Generate")); });
        const QRegularExpressionMatch picks =
            QRegularExpression("^Picks = \\[(.*)\\]$", QRegularExpression::MultilineOption)
                .match(output);
        QVERIFY2(picks.hasMatch(), qPrintable(output));
        QCOMPARE(spoken(), QStringList{"Drawn: " + picks.captured(1)});

        // The marks that only a colour shows are told by the description.
        QStringList drawn;
        for (QAbstractButton* key : window->findChildren<QAbstractButton*>())
            if (accessible(key)->text(QAccessible::Description) == "drawn")
                drawn << key->text();
        QStringList picked = picks.captured(1).split(", ");
        std::sort(picked.begin(), picked.end());
        std::sort(drawn.begin(), drawn.end());
        QCOMPARE(drawn, picked);
    }

    // Said again when it is the same, and the marks are gone.
    heard.clear();
    QVERIFY(press_key("Clear the board"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(spoken(), QStringList({"The board is empty", "The board is empty"}));
    for (int n = 1; n <= 42; ++n)
        QCOMPARE(
            accessible(locate(window, QString("text:%1").arg(n)))->text(QAccessible::Description),
            QString());
}

// An announcement is heard where the user is and changes nothing there: the
// focused control keeps its name and description and the focus, and the
// notification that speaks covers nothing and takes neither the focus nor
// the mouse. What the chart shows stays in its description.
void TestAccessibility::announcement_changes_no_control()
{
    const OpenWindow open = opened("plotter");
    QWidget* window = open.window;
    QVERIFY(window);
    QVERIFY(tab_to("Data Values (comma-separated):"));
    QTest::keyClicks(QApplication::focusWidget(), "1,2");
    capture_stdout([] { QVERIFY(press_key("Plot Graph")); });
    QWidget* plot = QApplication::focusWidget();
    QCOMPARE(spoken(),
             QStringList{"Bar graph: 2 bars, at categories 1 to 2, heights from 1.0 to 2.0"});
    QCOMPARE(accessible(plot)->text(QAccessible::Name), "Plot Graph");
    QCOMPARE(accessible(plot)->text(QAccessible::Description), QString());

    QList<QAccessibleInterface*> notifications;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (accessible(widget)->role() == QAccessible::Notification)
            notifications << accessible(widget);
    QCOMPARE(notifications.size(), 1);
    QAccessibleInterface* notification = notifications.first();
    QCOMPARE(notification->text(QAccessible::Name), spoken().first());
    QVERIFY(!notification->state().focusable);
    QVERIFY(!notification->state().invisible);
    auto* shown = static_cast<QWidget*>(notification->object());
    QVERIFY(shown->size().isEmpty());
    QVERIFY(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(accessible(locate(window, "class:QCustomPlot:0"))
                 ->text(QAccessible::Description)
                 .section("; ", 2, 2),
             "2 bars, at categories 1 to 2, heights from 1.0 to 2.0");

    heard.clear();
    QTest::keyClick(plot, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != plot);
    QVERIFY2(spoken().isEmpty(), qPrintable(spoken().join(" | ")));
}

void TestAccessibility::text_field_pieces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // In "ann example": "ann" 0-3, a blank 3-4, "example" 4-11.
    for (const char* kind : {"form field", "long field"}) {
        auto row = [&](const char* name, QAccessible::TextBoundaryType boundary, const char* which,
                       int offset, const char* piece, int start, int end) {
            QTest::newRow(qPrintable(QString("%1: %2").arg(kind, name)))
                << QString(kind) << int(boundary) << which << offset << piece << start << end;
        };
        row("character at the start", QAccessible::CharBoundary, "at", 0, "a", 0, 1);
        row("character at the end", QAccessible::CharBoundary, "at", 11, "", -1, -1);
        row("character before the end", QAccessible::CharBoundary, "before", 11, "e", 10, 11);
        row("character after the start", QAccessible::CharBoundary, "after", 0, "n", 1, 2);
        row("word at the start", QAccessible::WordBoundary, "at", 0, "ann", 0, 3);
        row("word inside a word", QAccessible::WordBoundary, "at", 6, "example", 4, 11);
        row("word at a blank", QAccessible::WordBoundary, "at", 3, " ", 3, 4);
        row("word at the end", QAccessible::WordBoundary, "at", 11, "example", 4, 11);
        row("word before the end", QAccessible::WordBoundary, "before", 11, "example", 4, 11);
        row("word after the end", QAccessible::WordBoundary, "after", 11, "", -1, -1);
        row("word after the first", QAccessible::WordBoundary, "after", 1, " ", 3, 4);
        row("sentence at the end", QAccessible::SentenceBoundary, "at", 11, "ann example", 0, 11);
        row("line at the end", QAccessible::LineBoundary, "at", 11, "ann example", 0, 11);
        row("line after the start", QAccessible::LineBoundary, "after", 0, "", -1, -1);
        row("line before the end", QAccessible::LineBoundary, "before", 11, "ann example", 0, 11);
        row("sentence at the start", QAccessible::SentenceBoundary, "at", 0, "ann example", 0, 11);
        row("character before the start", QAccessible::CharBoundary, "before", 0, "", -1, -1);
        row("character after the end", QAccessible::CharBoundary, "after", 11, "", -1, -1);
        row("word before the start", QAccessible::WordBoundary, "before", 0, "", -1, -1);
    }
}

// A number of many digits is one word and one line; a screen reader gets
// the word in pieces of 40 digits, the last piece the rest, and no line
// (which it says when the user comes to the field, where a piece would be
// heard as the whole; the description tells the number's length and
// beginning). Here the display holds the 95 digits of 9**99.
void TestAccessibility::long_text_pieces_data()
{
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    auto row = [&](const char* what, QAccessible::TextBoundaryType boundary, const char* which,
                   int offset, int start, int end) {
        QTest::newRow(what) << int(boundary) << which << offset << start << end;
    };
    const auto word = QAccessible::WordBoundary;
    row("word at the start", word, "at", 0, 0, 40);
    row("word at the last digit of the first piece", word, "at", 39, 0, 40);
    row("word at the second piece", word, "at", 40, 40, 80);
    row("word after the first piece", word, "after", 10, 40, 80);
    row("word before the second piece", word, "before", 45, 0, 40);
    row("word at the end", word, "at", 95, 80, 95);
    const auto line = QAccessible::LineBoundary;
    row("line at the start", line, "at", 0, 0, 0);
    row("line in the middle", line, "at", 45, 45, 45);
    row("line at the end", line, "at", 95, 95, 95);
    row("line after the start", line, "after", 10, -1, -1);
    row("line before the end", line, "before", 95, -1, -1);
}
void TestAccessibility::long_text_pieces()
{
    QFETCH(int, boundary);
    QFETCH(QString, which);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, end);

    const OpenWindow open = opened("calculator");
    QVERIFY(open.window);
    QVERIFY(tab_to("Expression"));
    QTest::keyClicks(QApplication::focusWidget(), "9**99");
    QVERIFY(press_key("equals"));
    QVERIFY(tab_to("Expression"));
    QAccessibleTextInterface* text = accessible(QApplication::focusWidget())->textInterface();
    QVERIFY(text);
    const QString digits = text->text(0, text->characterCount());
    QCOMPARE(digits.size(), 95);
    int got_start = -2;
    int got_end = -2;
    const auto type = QAccessible::TextBoundaryType(boundary);
    const QString got = read_piece(text, which, offset, type, &got_start, &got_end);
    QCOMPARE(got_start, start);
    QCOMPARE(got_end, end);
    QCOMPARE(got, digits.mid(start, end - start));
}

// A field as a screen reader reads it by character, word, sentence and line,
// from every place, the end included; asking for the word at the end used to
// hang the program.
void TestAccessibility::text_field_pieces()
{
    QFETCH(QString, kind);
    QFETCH(int, boundary);
    QFETCH(QString, which);
    QFETCH(int, offset);
    QFETCH(QString, piece);
    QFETCH(int, start);
    QFETCH(int, end);

    // The form's field, typed into; the long field, given its text.
    OpenWindow open;
    std::unique_ptr<TwoFields> fields;
    QWidget* field = nullptr;
    if (kind == "form field") {
        open = opened("form");
        QVERIFY(open.window);
        QVERIFY(tab_to("Email"));
        field = QApplication::focusWidget();
        QTest::keyClicks(field, "ann example");
    } else {
        fields = shown<TwoFields>();
        QVERIFY(fields);
        field = fields->long_field;
        set_field_text(field, "ann example", 3);
    }
    QAccessibleTextInterface* text = accessible(field)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 11);
    const auto type = QAccessible::TextBoundaryType(boundary);
    int got_start = -2;
    int got_end = -2;
    const QString got = read_piece(text, which, offset, type, &got_start, &got_end);
    QCOMPARE(got, piece);
    QCOMPARE(got_start, start);
    QCOMPARE(got_end, end);
}

// Where a screen reader's mouse review asks for the character under a point,
// and for a character's place: the answers written out for "ann example" in
// a field of each kind, the insertion point at 3 (so that no answer is the
// insertion point's). A point is given as a character's middle, found from
// where the field paints its text, or as a place outside the text.
void TestAccessibility::field_points_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("point");
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("offset");
    for (const char* kind : {"form field", "long field"}) {
        auto row = [&](const char* what, const char* point, int character, int offset) {
            QTest::newRow(qPrintable(QString("%1: %2").arg(kind, what)))
                << QString(kind) << QString(point) << character << offset;
        };
        row("the first character", "on", 0, 0);
        row("the fifth character", "on", 4, 4);
        row("the last character", "on", 10, 10);
        row("left of the field", "left of the field", -1, -1);
        row("below the field", "below the field", -1, -1);
        row("inside the field, right of the text", "right of the text", -1, -1);
    }
}

void TestAccessibility::field_points()
{
    QFETCH(QString, kind);
    QFETCH(QString, point);
    QFETCH(int, character);
    QFETCH(int, offset);

    const auto fields = shown<TwoFields>();
    QVERIFY(fields);
    QWidget* field = fields->of(kind);
    const QString text = "ann example";
    set_field_text(field, text, 3);
    QAccessibleTextInterface* iface = accessible(field)->textInterface();
    QVERIFY(iface);
    const std::optional<int> origin = painted_text_origin(field, text);
    QVERIFY(origin);
    const QFontMetrics metrics(field->font());
    const int middle = field->height() / 2;
    QPoint local;
    if (point == "on") {
        const int left = *origin + metrics.horizontalAdvance(text.left(character));
        local = QPoint(left + metrics.horizontalAdvance(text.at(character)) / 2, middle);
        // The character's rectangle: where it is painted, inside the field.
        const QRect rect = iface->characterRect(character);
        const QRect inside(field->mapToGlobal(QPoint(0, 0)), field->size());
        QVERIFY2(inside.contains(rect), qPrintable(QString("(%1,%2 %3x%4)")
                                                       .arg(rect.x() - inside.x())
                                                       .arg(rect.y() - inside.y())
                                                       .arg(rect.width())
                                                       .arg(rect.height())));
        QVERIFY2(std::abs(rect.x() - field->mapToGlobal(QPoint(left, 0)).x()) <= 1,
                 qPrintable(QString("left at %1, painted at %2")
                                .arg(field->mapFromGlobal(rect.topLeft()).x())
                                .arg(left)));
        QVERIFY(std::abs(rect.width() - metrics.horizontalAdvance(text.at(character))) <= 1);
        QVERIFY(rect.contains(field->mapToGlobal(local)));
    } else if (point == "left of the field") {
        local = QPoint(-5, middle);
    } else if (point == "below the field") {
        local = QPoint(*origin + 2, field->height() + 5);
    } else {
        local = QPoint(*origin + metrics.horizontalAdvance(text) + 20, middle);
        QVERIFY(local.x() < field->width() - 4);
    }
    QCOMPARE(iface->offsetAtPoint(field->mapToGlobal(local)), offset);
    QCOMPARE(iface->cursorPosition(), 3);
}

// Edits that an assistive technology makes at given offsets, not where the
// insertion point is (3, in "ann example"), with the text and insertion
// point they leave, written out.
void TestAccessibility::field_edits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursor");
    for (const char* kind : {"form field", "long field"}) {
        auto row = [&](const char* what, const char* edit, int from, int to, const char* text,
                       const char* result, int cursor) {
            QTest::newRow(qPrintable(QString("%1: %2").arg(kind, what)))
                << QString(kind) << QString(edit) << from << to << QString(text) << QString(result)
                << cursor;
        };
        row("insert at 100, past the end", "insert", 100, 0, "!", "ann example!", 12);
        row("insert at the start", "insert", 0, 0, "> ", "> ann example", 2);
        row("insert at a negative offset", "insert", -4, 0, "X", "Xann example", 1);
        row("insert inside a word", "insert", 6, 0, "-", "ann ex-ample", 7);
        row("delete 6 to 2", "delete", 6, 2, "", "anample", 2);
        row("delete 2 to 6", "delete", 2, 6, "", "anample", 2);
        row("delete from 4 to a negative end", "delete", 4, -1, "", "ann ", 4);
        row("delete nothing, 5 to 5", "delete", 5, 5, "", "ann example", 3);
        row("replace 4 to 11", "replace", 4, 11, "form", "ann form", 8);
        row("replace 5 to 3", "replace", 5, 3, "_", "ann_xample", 4);
        row("replace at 7, nothing removed", "replace", 7, 7, "+", "ann exa+mple", 8);
    }
}

void TestAccessibility::field_edits()
{
    QFETCH(QString, kind);
    QFETCH(QString, edit);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(int, cursor);

    const auto fields = shown<TwoFields>();
    QVERIFY(fields);
    QWidget* field = fields->of(kind);
    set_field_text(field, "ann example", 3);
    QAccessibleEditableTextInterface* editable = accessible(field)->editableTextInterface();
    QAccessibleTextInterface* iface = accessible(field)->textInterface();
    QVERIFY(editable && iface);
    if (edit == "insert")
        editable->insertText(from, text);
    else if (edit == "delete")
        editable->deleteText(from, to);
    else
        editable->replaceText(from, to, text);
    QCOMPARE(field_text(field), result);
    QCOMPARE(iface->text(0, iface->characterCount()), result);
    QCOMPARE(iface->cursorPosition(), cursor);
}

// A refused e-mail address: the field takes the focus with its text
// selected, and tells why first, where a screen reader looks as the focus
// comes; nothing besides is announced, so the message is heard once.
void TestAccessibility::refused_address_takes_the_focus()
{
    const OpenWindow open = opened("form");
    QVERIFY(open.window);
    QVERIFY(tab_to("Email"));
    QTest::keyClicks(QApplication::focusWidget(), "ann@");
    QVERIFY(press_key("Submit"));
    const QString why = "Invalid email address. Please enter a valid email.";
    QCOMPARE(spoken_name(QApplication::focusWidget()), "Email");
    QAccessibleInterface* email = accessible(QApplication::focusWidget());
    QVERIFY(email->text(QAccessible::Description).startsWith(why));
    QAccessibleTextInterface* text = email->textInterface();
    QCOMPARE(text->selectionCount(), 1);
    QVERIFY2(spoken().isEmpty(), qPrintable(spoken().join(" | ")));
    // Corrected, the field no longer tells the refusal.
    QTest::keyClicks(QApplication::focusWidget(), "ann@example.org");
    QVERIFY(!email->text(QAccessible::Description).contains(why));
}

// The drawing area says whether anything is drawn on it, as a look does.
void TestAccessibility::canvas_tells_whether_anything_is_drawn()
{
    const OpenWindow open = opened("paint");
    QVERIFY(open.window);
    QWidget* canvas = locate(open.window, "class:PaintCanvas:0");
    QVERIFY(canvas);
    QAccessibleInterface* iface = accessible(canvas);
    QVERIFY(iface->text(QAccessible::Description).startsWith("Empty; "));
    QWindow* window = open.window->windowHandle();
    const QPoint from = canvas->mapTo(open.window, QPoint(60, 60));
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(40, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(40, 10));
    QVERIFY2(iface->text(QAccessible::Description).startsWith("Drawn on; "),
             qPrintable(iface->text(QAccessible::Description)));
    QVERIFY(press_key("Clear"));
    QVERIFY(iface->text(QAccessible::Description).startsWith("Empty; "));
}

// Plots `list` in the plotter of `open` and gives the chart the focus, as
// a keyboard user does; the chart, or null.
QCustomPlot* plotted_and_focused(const QString& list)
{
    if (!tab_to("Data Values (comma-separated):"))
        return nullptr;
    QTest::keyClicks(QApplication::focusWidget(), list);
    if (!press_key("Plot Graph") || !tab_to("Bar graph"))
        return nullptr;
    return qobject_cast<QCustomPlot*>(QApplication::focusWidget());
}

bool is_mark(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 100 && qGreen(pixel) < 180 && qBlue(pixel) < 80;
}

// The chart read bar by bar with the keys: what is heard, and the bar that
// the mark on the screen stands on (found in the picture: the runs of blue
// across a row through every bar, and the mark's own colour).
void TestAccessibility::chart_read_bar_by_bar_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("marked");
    const QString first = "bar 1 of 3: 3.0";
    const QString second = "bar 2 of 3: 4.0";
    const QString third = "bar 3 of 3: 5.0";
    QTest::newRow("Right, from no bar chosen") << QStringList{"Right"} << QStringList{first} << 0;
    QTest::newRow("Right twice") << QStringList{"Right", "Right"} << QStringList{first, second}
                                 << 1;
    QTest::newRow("Left, from no bar chosen") << QStringList{"Left"} << QStringList{third} << 2;
    QTest::newRow("End, then Left")
        << QStringList{"End", "Left"} << QStringList{third, second} << 1;
    QTest::newRow("Home, then Left stays")
        << QStringList{"Home", "Left"} << QStringList{first, first} << 0;
    QTest::newRow("End, then Right stays")
        << QStringList{"End", "Right"} << QStringList{third, third} << 2;
}

void TestAccessibility::chart_read_bar_by_bar()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, said);
    QFETCH(int, marked);

    const OpenWindow open = opened("plotter");
    QVERIFY(open.window);
    QCustomPlot* chart = plotted_and_focused("3,4,5");
    QVERIFY(chart);
    heard.clear();
    for (const QString& key : keys)
        QTest::keyClick(chart, QKeySequence(key)[0].key());
    QCOMPARE(spoken(), said);

    // The bars, by their runs of blue along a row just above the axis.
    const QImage picture = screenshot(chart);
    const int row = chart->axisRect()->bottom() - 10; // above the ticks
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < picture.width(); ++x) {
        const bool blue = picture.pixel(x, row) == qRgb(0, 0, 255);
        if (blue && (runs.empty() || runs.back().second != x - 1))
            runs.emplace_back(x, x);
        else if (blue)
            runs.back().second = x;
    }
    QCOMPARE(runs.size(), std::size_t(3));
    int left = picture.width();
    int right = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (is_mark(picture.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(right >= 0, "no mark on the chart");
    for (int bar = 0; bar < 3; ++bar) {
        const int middle = (runs[std::size_t(bar)].first + runs[std::size_t(bar)].second) / 2;
        QCOMPARE(left <= middle && middle <= right, bar == marked);
    }

    // The pointer resting on a bar shows what the keys say of it; off the
    // bars, nothing.
    for (int bar = 0; bar < 3; ++bar) {
        const QPoint on((runs[std::size_t(bar)].first + runs[std::size_t(bar)].second) / 2, row);
        QHelpEvent help(QEvent::ToolTip, on, chart->mapToGlobal(on));
        QCoreApplication::sendEvent(chart, &help);
        QCOMPARE(QToolTip::text(), QString("bar %1 of 3: %2.0").arg(bar + 1).arg(bar + 3));
    }
    const QPoint between((runs[0].second + runs[1].first) / 2, row);
    QHelpEvent help(QEvent::ToolTip, between, chart->mapToGlobal(between));
    QCoreApplication::sendEvent(chart, &help);
    QTRY_VERIFY(!QToolTip::isVisible());

    // A saved image has neither the mark nor the tip.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    save_figure(chart, folder.filePath("chart.png"));
    const QImage saved(folder.filePath("chart.png"));
    QVERIFY(!saved.isNull());
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            QVERIFY2(!is_mark(saved.pixel(x, y)), "the mark in the saved image");
}

// What focusing the chart says: the title and axes, and for a few bars every
// height; a large chart what it holds first.
void TestAccessibility::chart_description_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("description");
    QTest::newRow("three bars")
        << "3,4,5"
        << "Bar Graph; Categories across, Values up; 3 bars, at categories 1 to 3, heights "
           "from 3.0 to 5.0; heights 3.0, 4.0, 5.0; Left and Right move from bar to bar";
    QTest::newRow("one bar") << "-2"
                             << "Bar Graph; Categories across, Values up; 1 bar, at category 1, "
                                "height -2.0; heights -2.0; Left and Right move from bar to bar";
    QTest::newRow("eleven bars, the summary first")
        << "1,2,3,4,5,6,7,8,9,10,11"
        << "11 bars, at categories 1 to 11, heights from 1.0 to 11.0; Bar Graph; Categories "
           "across, Values up; Left and Right move from bar to bar";
}

void TestAccessibility::chart_description()
{
    QFETCH(QString, list);
    QFETCH(QString, description);
    const OpenWindow open = opened("plotter");
    QVERIFY(open.window);
    QCustomPlot* chart = plotted_and_focused(list);
    QVERIFY(chart);
    QCOMPARE(accessible(chart)->text(QAccessible::Description), description);
}

// Tab into a field selects its text; the selection and the attribute runs
// cover all of it, from which Orca reads what is selected: "12 selected.",
// not "1 selected.".
void TestAccessibility::text_field_selection_and_runs_are_whole()
{
    const OpenWindow open = opened("form");
    QVERIFY(open.window);
    QVERIFY(tab_to("Email"));
    QTest::keyClicks(QApplication::focusWidget(), "not-an-address");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(spoken_name(QApplication::focusWidget()), "Email");
    QAccessibleTextInterface* text = accessible(QApplication::focusWidget())->textInterface();
    QVERIFY(text);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), "not-an-address");
    for (int offset = 0; offset <= text->characterCount(); ++offset) {
        text->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, text->characterCount());
    }
}

// A choice box's current choice is its text, where a screen reader looks for
// its value, and its name, as the toolkit gives it.
void TestAccessibility::choice_box_value_is_its_text()
{
    const OpenWindow open = opened("form");
    QVERIFY(open.window);
    QVERIFY(tab_to("Country"));
    QAccessibleInterface* box = accessible(QApplication::focusWidget());
    QAccessibleTextInterface* text = box->textInterface();
    QVERIFY(text);
    for (const char* choice : {"Lebanon", "New Zealand", "UAE"}) {
        QCOMPARE(text->text(0, text->characterCount()), choice);
        QCOMPARE(box->text(QAccessible::Name), choice);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QCOMPARE(spoken(), QStringList({"New Zealand", "UAE", "UK"}));
    QCOMPARE(box->childCount(), 1);
    QCOMPARE(box->child(0)->role(), QAccessible::List);
}

void TestAccessibility::launcher_actions_do_nothing_while_a_modal_tool_is_open_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    for (const char* path : {"click()", "animateClick()", "accessible Press action"})
        for (const char* button : {"Fill a form", "Calculator", "Lottery Number Picker",
                                   "Bar Graph Plotter", "Paint App", "Exit"})
            QTest::newRow(qPrintable(QString("%1 on %2").arg(path, button))) << path << button;
}

void TestAccessibility::launcher_actions_do_nothing_while_a_modal_tool_is_open()
{
    QFETCH(QString, path);
    QFETCH(QString, button);
    const auto shown_launcher = shown<Launcher>();
    QVERIFY(shown_launcher);
    Launcher& launcher = *shown_launcher;
    QPointer<QPushButton> target =
        qobject_cast<QPushButton*>(locate(launcher.root, "text:" + button));
    QVERIFY(target);
    // Gives whether the button was pressed and, once its click has had its
    // effect, is up again (or gone with the launcher).
    auto activate = [&] {
        if (path == "click()") {
            target->click();
        } else if (path == "animateClick()") {
            target->animateClick();
        } else {
            QAccessibleActionInterface* action = accessible(target)->actionInterface();
            if (!action ||
                !action->actionNames().contains(QAccessibleActionInterface::pressAction()))
                return false;
            action->doAction(QAccessibleActionInterface::pressAction());
        }
        // The last two hold the button down for a short animation and click
        // it when they let it go.
        return QTest::qWaitFor([&] { return !target || !target->isDown(); });
    };

    QWidget* lottery = open_window(launcher, "lottery");
    QVERIFY(lottery);
    QVERIFY2(activate(), "the button has no press action");
    QVERIFY2(launcher.root, "the launcher was destroyed");
    QCOMPARE(tool_windows(launcher), QList<QWidget*>{lottery});

    // Once the modal tool is closed, the same path works.
    MainWindow::on_close(lottery);
    QTRY_VERIFY(tool_windows(launcher).isEmpty());
    QVERIFY2(activate(), "the button has no press action");
    if (button == "Exit")
        QTRY_VERIFY(!launcher.root);
    else
        QCOMPARE(tool_windows(launcher).size(), 1);
}

void TestAccessibility::tab_order_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("launcher") << "launcher"
                              << QStringList{
                                     "Fill a form",       "Calculator", "Lottery Number Picker",
                                     "Bar Graph Plotter", "Paint App",  "Exit"};
    QTest::newRow("calculator") << "calculator"
                                << QStringList{"Expression",
                                               "7",
                                               "8",
                                               "9",
                                               "divide",
                                               "4",
                                               "5",
                                               "6",
                                               "multiply",
                                               "1",
                                               "2",
                                               "3",
                                               "minus",
                                               "0",
                                               "clear the display",
                                               "delete last character",
                                               "plus",
                                               "decimal point",
                                               "power",
                                               "floor divide",
                                               "square root",
                                               "close parenthesis",
                                               "equals"};
    QStringList board;
    for (int n = 1; n <= 42; ++n)
        board << QString::number(n);
    QTest::newRow("lottery") << "lottery" << board + QStringList{"Generate", "Clear the board"};
    // One stop for the two radio buttons: the arrows choose between them.
    QTest::newRow("form") << "form"
                          << QStringList{"Full Name", "Email",   "Mobile Number", "Comment", "Male",
                                         "Country",   "English", "German",        "Submit"};
    QTest::newRow("plotter") << "plotter"
                             << QStringList{"Data Values (comma-separated):", "Plot Graph",
                                            "Save Graph", "Reset", "Bar graph"};
    QTest::newRow("paint") << "paint" << QStringList{"Drawing area", "Pen Width", "Pick Color",
                                                     "Erase",        "Clear",     "Save As"};
}

namespace {

// The text of a one-line field the user types in (not a combo box's own).
std::optional<QString> line_text(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field);
        line && !qobject_cast<QComboBox*>(field->parent()))
        return line->text();
    if (auto* line = qobject_cast<LongLineEdit*>(field))
        return line->text();
    return std::nullopt;
}

} // namespace

// Tab goes round every window in reading order and Shift+Tab goes back the
// same way; neither changes any text, the comment's included.
void TestAccessibility::tab_order()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);

    const OpenWindow open = opened(window);
    QWidget* shown = open.window;
    QVERIFY(shown);
    QVERIFY(QApplication::focusWidget());
    // Something in every text field, typed by the user.
    QStringList texts;
    for (QWidget* field : shown->findChildren<QWidget*>()) {
        if (const std::optional<QString> text = line_text(field)) {
            QTest::keyClicks(field, "note");
            texts << *line_text(field);
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(field)) {
            QTest::keyClicks(box, "note");
            texts << box->toPlainText();
        }
    }
    QVERIFY(tab_to(order.first()));

    QStringList forward;
    for (int i = 0; i <= order.size(); ++i) {
        forward << spoken_name(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(forward, order + QStringList{order.first()});

    QVERIFY(tab_to(order.first()));
    QStringList backward;
    for (int i = 0; i <= order.size(); ++i) {
        backward << spoken_name(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    }
    QStringList reversed{order.first()};
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        reversed << *it;
    QCOMPARE(backward, reversed);

    QStringList after;
    for (QWidget* field : shown->findChildren<QWidget*>()) {
        if (const std::optional<QString> text = line_text(field))
            after << *text;
        else if (auto* box = qobject_cast<QPlainTextEdit*>(field))
            after << box->toPlainText();
    }
    QCOMPARE(after, texts);
}

void TestAccessibility::comment_takes_a_pasted_tab()
{
    const OpenWindow open = opened("form");
    QWidget* window = open.window;
    QVERIFY(window);
    QVERIFY(tab_to("Comment"));
    auto* comment = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    QVERIFY(comment);
    QApplication::clipboard()->setText("a\tb");
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(comment->toPlainText(), QString("a\tb"));
    QCOMPARE(QApplication::focusWidget(), comment);
}

void TestAccessibility::focus_mark_contrast_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("where");
    QTest::newRow("calculator: key \" 7 \"") << "calculator"
                                             << "text: 7 ";
    QTest::newRow("calculator: key \" = \" (red)") << "calculator"
                                                   << "text: = ";
    QTest::newRow("calculator: key \"Clear\" (pink)") << "calculator"
                                                      << "text:Clear";
    QTest::newRow("calculator: key \"C\" (blue)") << "calculator"
                                                  << "text:C";
    QTest::newRow("lottery: number key") << "lottery"
                                         << "text:1";
    QTest::newRow("lottery: drawn key") << "lottery"
                                        << "drawn";
    QTest::newRow("lottery: Generate") << "lottery"
                                       << "text:Generate";
    QTest::newRow("form: Submit") << "form"
                                  << "object:submit";
    QTest::newRow("form: radio button") << "form"
                                        << "object:Male";
    QTest::newRow("form: check box") << "form"
                                     << "object:English";
    QTest::newRow("launcher: button") << "launcher"
                                      << "text:Calculator";
    QTest::newRow("plotter: button") << "plotter"
                                     << "text:Plot Graph";
    QTest::newRow("plotter: chart") << "plotter"
                                    << "class:QCustomPlot:0";
    QTest::newRow("paint: button") << "paint"
                                   << "text:Pick Color";
    QTest::newRow("paint: drawing area") << "paint"
                                         << "class:PaintCanvas:0";
}

// The same control on the screen without and with the keyboard focus: the
// pixels that change by at least 3 : 1 in contrast must make at least a
// line one pixel wide all round it, and its size stays.
void TestAccessibility::focus_mark_contrast()
{
    QFETCH(QString, window);
    QFETCH(QString, where);

    const OpenWindow open = opened(window);
    QWidget* shown = open.window;
    QVERIFY(shown);
    QWidget* control = nullptr;
    if (where == "drawn") {
        capture_stdout([] { QVERIFY(press_key("Generate")); });
        for (QAbstractButton* key : shown->findChildren<QAbstractButton*>())
            if (accessible(key)->text(QAccessible::Description) == "drawn")
                control = key;
    } else {
        control = locate(shown, where);
    }
    QVERIFY(control);
    const QSize size = control->size();

    // Unfocused: the focus on the next control. Then back with Shift+Tab,
    // as a keyboard user comes to it.
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != control);
    const QImage before = screenshot(control);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    const QImage after = screenshot(control);
    QCOMPARE(control->size(), size);
    QCOMPARE(after.size(), before.size());

    int marked = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0)
                ++marked;
    const int ring = 2 * (size.width() + size.height()) - 4;
    QVERIFY2(
        marked >= ring,
        qPrintable(QString("%1 pixels change by 3 : 1, a ring needs %2").arg(marked).arg(ring)));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
