// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"
#include "accessiblefactory.h"
#include "longlineedit.h"
#include "support.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>

namespace {

constexpr int field_width = 180;

// A QLineEdit and a LongLineEdit side by side, alike in font and size: the
// same steps done to each must leave the same texts, cursor, selection,
// clipboard and picture.
struct Fields {
    static constexpr bool needs_focus = true;
    QWidget window{nullptr, Qt::Window};
    QLineEdit* reference = new QLineEdit(&window);
    LongLineEdit* field = new LongLineEdit(&window);

    explicit Fields(SetUpKey)
    {
        window.setWindowTitle("fields");
        auto* layout = new QVBoxLayout(&window);
        QFont font("Arial", 12);
        font.setBold(true);
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Whole-pixel advances: a text laid out from the middle then draws
        // each glyph at the very pixel where the whole text would, and the
        // pictures compare pixel for pixel.
        font.setHintingPreference(QFont::PreferFullHinting);
        for (QWidget* edit : {static_cast<QWidget*>(reference), static_cast<QWidget*>(field)}) {
            edit->setFont(font);
            edit->setFixedWidth(field_width);
            layout->addWidget(edit);
        }
        reference->setMaxLength(INT_MAX);
    }
};

// What the user has after a step.
struct State {
    QString text;
    int cursor = 0;
    int selection_start = 0;
    QString selected;
    QString clipboard;
    QString primary;
    QImage picture;
};

QString state_line(const State& s)
{
    return QStringLiteral(
               "text \"%1\" cursor %2 selection %3 \"%4\" clipboard \"%5\" primary \"%6\"")
        .arg(s.text.left(80))
        .arg(s.cursor)
        .arg(s.selection_start)
        .arg(s.selected.left(40), s.clipboard.left(40), s.primary.left(40));
}

// A text of `length` characters: words of digits and letters between
// blanks and signs, so that word moves have somewhere to stop.
QString long_text(int length)
{
    const QString piece = QStringLiteral("12345 abc+678 defg-90 ");
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

void send_mouse(QWidget* edit, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                Qt::KeyboardModifiers modifiers, int x)
{
    const QPointF at(x, edit->height() / 2);
    QMouseEvent event(type, at, edit->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(edit, &event);
}

void click(QWidget* edit, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x)
{
    send_mouse(edit, QEvent::MouseButtonPress, button, button, modifiers, x);
    send_mouse(edit, QEvent::MouseButtonRelease, button, Qt::NoButton, modifiers, x);
}

// Opens the context menu as a right click does and picks `item` in it.
bool pick_from_menu(QWidget* edit, const QString& item)
{
    const QPoint at(10, edit->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        QString shown = action->text().section(u'\t', 0, 0);
        shown.remove(u'&');
        if (shown == item && action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

// Does one step, as a user (or the program, for "set") does it.
template <class Edit> bool do_step(Edit* edit, const QString& step)
{
    const QString verb = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    const int x = argument.section(u' ', 0, 0).toInt();
    if (verb == "type") {
        type_text(edit, argument);
    } else if (verb == "key") {
        const QKeyCombination combination = QKeySequence(argument)[0];
        QTest::keyClick(edit, combination.key(), combination.keyboardModifiers());
    } else if (verb == "click") {
        click(edit, Qt::LeftButton, {}, x);
    } else if (verb == "shift-click") {
        click(edit, Qt::LeftButton, Qt::ShiftModifier, x);
    } else if (verb == "middle-click") {
        click(edit, Qt::MiddleButton, {}, x);
    } else if (verb == "double-click" || verb == "triple-click") {
        click(edit, Qt::LeftButton, {}, x);
        send_mouse(edit, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {}, x);
        send_mouse(edit, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {}, x);
        if (verb == "triple-click")
            click(edit, Qt::LeftButton, {}, x);
    } else if (verb == "drag") {
        // Pressed at x, moved in steps to the second position, released there.
        const int to = argument.section(u' ', 1, 1).toInt();
        send_mouse(edit, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {}, x);
        const int step_size = to > x ? 15 : -15;
        for (int at = x + step_size; step_size > 0 ? at < to : at > to; at += step_size) {
            send_mouse(edit, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {}, at);
            edit->repaint(); // the view scrolls while the pointer moves
        }
        send_mouse(edit, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {}, to);
        send_mouse(edit, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {}, to);
    } else if (verb == "clipboard") {
        QApplication::clipboard()->setText(argument, QClipboard::Clipboard);
    } else if (verb == "primary") {
        QApplication::clipboard()->setText(argument, QClipboard::Selection);
    } else if (verb == "menu") {
        return pick_from_menu(edit, argument);
    } else if (verb == "preedit" || verb == "commit") {
        QInputMethodEvent event(verb == "preedit" ? argument : QString(), {});
        if (verb == "commit")
            event.setCommitString(argument);
        QApplication::sendEvent(edit, &event);
    } else if (verb == "set") {
        edit->setText(argument);
    } else if (verb == "set-long") {
        edit->setText(long_text(x));
    } else {
        return false;
    }
    return true;
}

template <class Edit> State state_of(Edit* edit)
{
    QCoreApplication::processEvents();
    State state;
    state.picture = edit->grab().toImage(); // also scrolls the view, as a paint does
    state.text = edit->text();
    state.cursor = edit->cursorPosition();
    state.selection_start = edit->selectionStart();
    state.selected = edit->selectedText();
    state.clipboard = QApplication::clipboard()->text(QClipboard::Clipboard);
    state.primary = QApplication::clipboard()->text(QClipboard::Selection);
    return state;
}

template <class Edit>
QList<State> run_steps(Edit* edit, const QString& start, const QStringList& steps, bool* done)
{
    QApplication::clipboard()->clear(QClipboard::Clipboard);
    QApplication::clipboard()->clear(QClipboard::Selection);
    edit->setText(start);
    edit->setFocus(Qt::OtherFocusReason);
    QList<State> states{state_of(edit)};
    *done = true;
    for (const QString& step : steps) {
        *done = do_step(edit, step) && *done;
        states << state_of(edit);
    }
    edit->clearFocus();
    return states;
}

} // namespace

class TestLongLineEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void behaves_as_a_line_edit_data();
    void behaves_as_a_line_edit();
    void accessible_reading_data();
    void accessible_reading();
    void accessible_changes_carry_only_what_changed();
};

void TestLongLineEdit::initTestCase()
{
    // A cursor that does not blink is drawn in every picture alike.
    QApplication::setCursorFlashTime(0);
    // The program's accessible interfaces, as the program installs them.
    install_accessibility();
}

void TestLongLineEdit::behaves_as_a_line_edit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");

    const QString words = "alpha beta,gamma delta";
    const QString hello = "hello world";
    QTest::newRow("typing") << "" << QStringList{"type hello", "type  world"};
    QTest::newRow("arrows, Home and End")
        << hello << QStringList{"key Home", "key Right", "key Right", "key End", "key Left"};
    QTest::newRow("word moves") << words
                                << QStringList{"key Home",       "key Ctrl+Right", "key Ctrl+Right",
                                               "key Ctrl+Right", "key Ctrl+Left",  "key Ctrl+Left"};
    QTest::newRow("selecting with Shift")
        << words << QStringList{"key Home",        "key Shift+Right",
                                "key Shift+Right", "key Shift+Ctrl+Right",
                                "key Shift+End",   "key Shift+Home",
                                "key Right"};
    QTest::newRow("select all and type over")
        << hello << QStringList{"key Ctrl+A", "type x", "key Ctrl+A", "key Left"};
    QTest::newRow("backspace and delete")
        << "abcdef"
        << QStringList{"key Home", "key Right",     "key Delete",        "key Backspace",
                       "key End",  "key Backspace", "key Ctrl+Backspace"};
    QTest::newRow("delete words and to the end")
        << words << QStringList{"key End",         "key Ctrl+Backspace", "key Home",
                                "key Ctrl+Delete", "key Right",          "key Ctrl+K"};
    QTest::newRow("undo and redo typing")
        << "" << QStringList{"type abc",         "key Left",   "type x",
                             "key Ctrl+Z",       "key Ctrl+Z", "key Ctrl+Shift+Z",
                             "key Ctrl+Shift+Z", "key Ctrl+Z", "key Ctrl+Y"};
    QTest::newRow("undo backspaces and deletes")
        << "" << QStringList{"type abcdef", "key Backspace", "key Backspace",
                             "key Home",    "key Delete",    "key Ctrl+Z",
                             "key Ctrl+Z",  "key Ctrl+Z",    "key Ctrl+Shift+Z"};
    QTest::newRow("undo typing over a selection")
        << hello << QStringList{"key Home",   "key Shift+Ctrl+Right", "type X",     "type Y",
                                "key Ctrl+Z", "key Ctrl+Shift+Z",     "key Ctrl+Z", "key Ctrl+Z"};
    QTest::newRow("undo a backward selection removed")
        << hello << QStringList{"key End",    "key Shift+Left", "key Shift+Left",
                                "key Delete", "key Ctrl+Z",     "key Ctrl+Shift+Z"};
    QTest::newRow("copy and paste")
        << hello
        << QStringList{"key Home",   "key Shift+Ctrl+Right", "key Ctrl+C", "key End",
                       "key Ctrl+V", "key Ctrl+V",           "key Ctrl+Z", "key Shift+Insert"};
    QTest::newRow("cut and paste")
        << hello << QStringList{"key End",  "key Shift+Ctrl+Left", "key Ctrl+X",
                                "key Home", "key Ctrl+V",          "key Ctrl+Z"};
    QTest::newRow("paste over a selection")
        << hello << QStringList{"clipboard XY", "key Home",   "key Shift+Right",
                                "key Ctrl+V",   "key Ctrl+Z", "key Ctrl+Shift+Z"};
    QTest::newRow("clicks") << hello << QStringList{"click 8",        "click 30",  "click 61",
                                                    "shift-click 14", "click 170", "click 2"};
    QTest::newRow("double and triple click")
        << words << QStringList{"double-click 40", "double-click 100", "triple-click 100"};
    QTest::newRow("drag to select")
        << hello << QStringList{"drag 6 70", "drag 90 20", "key Shift+Left"};
    QTest::newRow("dragging past the edge scrolls")
        << long_text(300) << QStringList{"click 6", "drag 10 260", "drag 100 -60", "key Right"};
    QTest::newRow("selection goes to the primary selection and back")
        << hello << QStringList{"drag 6 60", "click 150", "middle-click 20"};
    QTest::newRow("middle click pastes the primary selection")
        << hello << QStringList{"primary PRIM", "middle-click 40", "key Ctrl+Z"};
    QTest::newRow("context menu") << hello
                                  << QStringList{"menu Select All", "menu Copy",     "key End",
                                                 "menu Paste",      "menu Undo",     "menu Redo",
                                                 "key Home",        "key Shift+End", "menu Delete",
                                                 "menu Undo",       "menu Cut"};
    QTest::newRow("characters beyond one code unit")
        << QString::fromUtf8("a\xF0\x9F\x98\x80"
                             "e\xCC\x81z")
        << QStringList{"key End",
                       "key Left",
                       "key Left",
                       "key Left",
                       "key Delete",
                       "key Backspace",
                       "type \xC3\xA9\xF0\x9F\x98\x80"};
    QTest::newRow("control characters show as blanks")
        << QString("a\tb") + QChar(0x1) + "c" << QStringList{"key End", "key Shift+Home"};
    QTest::newRow("input method") << hello
                                  << QStringList{"key End", "preedit ka", "preedit kan",
                                                 "commit \xE6\xBC\xA2", "type !"};
    QTest::newRow("the program sets the text")
        << hello << QStringList{"key Home", "key Shift+Right", "set 7+5", "key Left",
                                "type 1",   "key Ctrl+Z",      "set ",    "type 2"};
    QTest::newRow("Return leaves the text")
        << hello << QStringList{"key Return", "key Enter", "type !"};
    QTest::newRow("long text: Home, End, clicks") << long_text(5000)
                                                  << QStringList{"key End",
                                                                 "click 20",
                                                                 "click 170",
                                                                 "key Ctrl+Left",
                                                                 "key Home",
                                                                 "click 100",
                                                                 "key Shift+Ctrl+Right",
                                                                 "key Shift+End",
                                                                 "key Shift+Home"};
    QTest::newRow("long text: typing in the middle, scrolling with the cursor")
        << long_text(3000)
        << QStringList{"click 90",        "type 00000", "key Left",  "key Left",  "key Backspace",
                       "key Shift+Right", "key Right",  "key Right", "key Right", "key Right",
                       "key Right",       "key Right",  "key Right", "key Right", "key Right",
                       "key Right",       "key Right",  "key Right", "key Right", "key Right",
                       "key Right",       "key Right",  "key Right", "key Right", "key Right"};
    QTest::newRow("long text: end shrinks into the view")
        << long_text(400)
        << QStringList{"key End",        "key Backspace", "key Backspace",       "key Home",
                       "key Ctrl+Right", "key End",       "key Shift+Ctrl+Left", "key Delete",
                       "click 12",       "key Ctrl+Z"};
    QTest::newRow("a hundred thousand characters")
        << "" << QStringList{"set-long 100000", "key Home",   "key End",   "type 7",    "click 60",
                             "key Ctrl+A",      "key Ctrl+C", "key Right", "key Ctrl+Z"};
}

// The field is a line edit to its user: each row runs once on a QLineEdit
// and once on the field, and after every step both show and hold the same.
void TestLongLineEdit::behaves_as_a_line_edit()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    const auto fields = shown<Fields>();
    QVERIFY(fields);

    bool reference_done = false;
    bool field_done = false;
    const QList<State> expected = run_steps(fields->reference, start, steps, &reference_done);
    const QList<State> got = run_steps(fields->field, start, steps, &field_done);
    QVERIFY2(reference_done && field_done, "a step could not be done");
    QCOMPARE(got.size(), expected.size());
    bool changed = false;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString where = i == 0 ? QString("at the start") : "after \"" + steps[i - 1] + '"';
        const QString message = where + "\n  QLineEdit:    " + state_line(expected[i]) +
                                "\n  LongLineEdit: " + state_line(got[i]);
        QVERIFY2(got[i].text == expected[i].text, qPrintable(message));
        QVERIFY2(got[i].cursor == expected[i].cursor, qPrintable(message));
        QVERIFY2(got[i].selection_start == expected[i].selection_start, qPrintable(message));
        QVERIFY2(got[i].selected == expected[i].selected, qPrintable(message));
        QVERIFY2(got[i].clipboard == expected[i].clipboard, qPrintable(message));
        QVERIFY2(got[i].primary == expected[i].primary, qPrintable(message));
        QVERIFY2(got[i].picture == expected[i].picture,
                 qPrintable("the pictures differ " + message));
        if (i > 0)
            changed = changed || state_line(expected[i]) != state_line(expected[i - 1]) ||
                      expected[i].picture != expected[i - 1].picture;
    }
    QVERIFY2(changed, "the steps of this row change nothing");
}

void TestLongLineEdit::accessible_reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words and signs") << "alpha beta,gamma delta. Second sentence here";
    QTest::newRow("characters beyond one code unit")
        << QString::fromUtf8("a\xF0\x9F\x98\x80 e\xCC\x81z word");
    QTest::newRow("long") << long_text(3000);
}

// What a screen reader reads of the field, character by character, word by
// word and sentence by sentence, is what it reads of a QLineEdit.
void TestLongLineEdit::accessible_reading()
{
    QFETCH(QString, text);
    const auto fields = shown<Fields>();
    QVERIFY(fields);
    fields->reference->setText(text);
    fields->field->setText(text);
    QAccessibleInterface* reference = QAccessible::queryAccessibleInterface(fields->reference);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(fields->field);
    QVERIFY(reference && field);
    QCOMPARE(field->role(), reference->role());
    QCOMPARE(field->text(QAccessible::Value), text);
    QAccessibleTextInterface* expected = reference->textInterface();
    QAccessibleTextInterface* got = field->textInterface();
    QVERIFY(expected && got && field->editableTextInterface());
    QCOMPARE(got->characterCount(), expected->characterCount());

    const QAccessible::TextBoundaryType types[] = {
        QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary};
    const int size = static_cast<int>(text.size());
    QList<int> offsets;
    // Inside the text: at its very end QLineEdit's own reading may not
    // come back at all.
    for (int offset = 0; offset < std::min(size, 60); ++offset)
        offsets << offset;
    offsets << size / 2 << size - 1;
    // A piece longer than a screen reader is given to say at once (a
    // sentence of thousands of characters) comes in shorter pieces of it, and
    // so do its neighbours; where there is nothing to read, the bounds say so
    // in more than one way.
    auto same = [&](const QString& got_piece, int gs, int ge, const QString& expected_piece, int es,
                    int ee, bool long_piece) {
        if (long_piece || expected_piece.size() > spoken_length)
            return got_piece.size() <= spoken_length && got_piece == text.mid(gs, ge - gs) &&
                   (got_piece.isEmpty() || (gs >= 0 && ge <= size));
        if (expected_piece.isEmpty())
            return got_piece.isEmpty();
        return got_piece == expected_piece && gs == es && ge == ee;
    };
    for (int offset : offsets) {
        for (QAccessible::TextBoundaryType type : types) {
            int es = 0, ee = 0, gs = 0, ge = 0;
            const QString what = QStringLiteral(" offset %1 boundary %2").arg(offset).arg(type);
            QString got_piece = got->textAtOffset(offset, type, &gs, &ge);
            QString expected_piece = expected->textAtOffset(offset, type, &es, &ee);
            const bool long_piece = expected_piece.size() > spoken_length;
            QVERIFY2(same(got_piece, gs, ge, expected_piece, es, ee, false) &&
                         (!long_piece || (es <= gs && ge <= ee && gs <= offset && offset < ge)),
                     qPrintable("at" + what));
            got_piece = got->textBeforeOffset(offset, type, &gs, &ge);
            expected_piece = expected->textBeforeOffset(offset, type, &es, &ee);
            QVERIFY2(same(got_piece, gs, ge, expected_piece, es, ee, long_piece),
                     qPrintable("before" + what));
            got_piece = got->textAfterOffset(offset, type, &gs, &ge);
            expected_piece = expected->textAfterOffset(offset, type, &es, &ee);
            QVERIFY2(same(got_piece, gs, ge, expected_piece, es, ee, long_piece),
                     qPrintable("after" + what));
        }
    }

    // At the end there is nothing at or after the offset, and the last
    // character before it.
    for (QAccessible::TextBoundaryType type : types) {
        int start = 0, end = 0;
        QCOMPARE(got->textAfterOffset(size, type, &start, &end), QString());
        QCOMPARE(got->textAtOffset(size, QAccessible::CharBoundary, &start, &end), QString());
    }
    int last_start = 0, last_end = 0;
    const QString last =
        got->textBeforeOffset(size, QAccessible::CharBoundary, &last_start, &last_end);
    QCOMPARE(last_end, size);
    QCOMPARE(last, text.mid(last_start));
    QVERIFY(!last.isEmpty());

    // The caret and the selection as the user set them.
    QTest::keyClick(fields->field, Qt::Key_Home);
    QTest::keyClick(fields->field, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    int start = 0, end = 0;
    got->selection(0, &start, &end);
    QCOMPARE(got->selectionCount(), 1);
    QCOMPARE(QPair(start, end),
             QPair(fields->field->selectionStart(),
                   fields->field->selectionStart() + int(fields->field->selectedText().size())));
    QCOMPARE(got->cursorPosition(), fields->field->cursorPosition());
    QCOMPARE(got->text(start, end), fields->field->selectedText());
}

namespace {

// The text change events a field sends, as a screen reader's bridge gets them.
struct ChangeLog {
    static inline QObject* watched = nullptr;
    static inline QList<std::tuple<QAccessible::Event, int, QString, QString>> changes;
    static void handler(QAccessibleEvent* event)
    {
        if (event->object() != watched)
            return;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            changes.append({event->type(), e->changePosition(), QString(), e->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            changes.append({event->type(), e->changePosition(), e->textRemoved(), QString()});
            break;
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            changes.append(
                {event->type(), e->changePosition(), e->textRemoved(), e->textInserted()});
            break;
        }
        default:
            break;
        }
    }
};

} // namespace

// A screen reader hears of a change by the part that changed: one key on a
// long text is one character, not the old and the new text; and the events,
// applied in order to the text the reader knew, give the text it now holds.
void TestLongLineEdit::accessible_changes_carry_only_what_changed()
{
    const auto fields = shown<Fields>();
    QVERIFY(fields);
    LongLineEdit* field = fields->field;
    const QString start = long_text(200000);
    field->setText(start);
    field->setFocus();
    // As when a screen reader runs: the platform's accessibility is on, and
    // the events come here instead of going to the AT-SPI bus.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY2(platform, "the platform has no accessibility");
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
    ChangeLog::watched = field;
    ChangeLog::changes.clear();
    const QAccessible::UpdateHandler bridge =
        QAccessible::installUpdateHandler(&ChangeLog::handler);

    QString known = start;
    qsizetype carried = 0;
    auto apply = [&] {
        for (const auto& [type, position, removed, inserted] : ChangeLog::changes) {
            QCOMPARE(known.mid(position, removed.size()), removed);
            known.replace(position, removed.size(), inserted);
            carried += removed.size() + inserted.size();
        }
        ChangeLog::changes.clear();
        QCOMPARE(known, field->text());
    };
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "12");
    apply();
    QCOMPARE(carried, qsizetype(2));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    apply();
    QCOMPARE(carried, qsizetype(5));
    // The program appends a character, as the keypad does, and replaces the
    // text by a shorter one with the same beginning.
    field->setText(field->text() + "7");
    apply();
    QCOMPARE(carried, qsizetype(6));
    field->setText(start.left(10) + "x");
    apply();
    QVERIFY(carried < 6 + start.size() + 4);
    QAccessible::installUpdateHandler(bridge);
    platform->setActive(false);
}

QTEST_MAIN(TestLongLineEdit)
#include "tst_longlineedit.moc"
