// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"
#include "calculator_fixture.h"

#include <QGridLayout>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

class TestCalculator : public QObject {
    Q_OBJECT

private slots:
    void window_setup();
    void keys_announce_the_display_data();
    void keys_announce_the_display();
    void key_table_data();
    void key_table();
    void display_spans_the_top_row();
    void key_sequences_data();
    void key_sequences();
    void keys_append_wherever_the_insertion_point_stands();
    void insertion_point_moves_back_only_when_text_shrinks();
    void enter_does_nothing_data();
    void enter_does_nothing();
    void clicked_keys_leave_the_keyboard_in_the_display_data();
    void clicked_keys_leave_the_keyboard_in_the_display();
};

namespace {

// A calculator whose window has the keyboard, as a user's has once it opened.
struct FocusedCalculator : Calculator {
    static constexpr bool needs_focus = true;
    using Calculator::Calculator;
};

// Types through the window, as the keyboard does: each key goes to whichever
// control has the focus.
void type_into_window(QWidget* window, const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(window->windowHandle(), character.toLatin1());
}

} // namespace

void TestCalculator::window_setup()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    QCOMPARE(calc->window.windowTitle(), QString("Zolvane Calculator"));
    QCOMPARE(calc->window.size(), QSize(325, 250));
    QCOMPARE(calc->window.minimumSize(), QSize(325, 250));
    QCOMPARE(calc->window.maximumSize(), QSize(325, 250));
    // The panel background shows where the grid does not reach.
    const QImage shot = calc->window.grab().toImage();
    QCOMPARE(shot.pixelColor(320, 245), QColor("#595e6d"));
    QCOMPARE(calc->window.findChildren<QPushButton*>().size(), 22);
    QCOMPARE(calc->display()->text(), QString());
}

void TestCalculator::key_table_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("background");
    const char* plain = "#ced1dc";
    const struct {
        const char* text;
        int row, column;
        const char* background;
    } keys[] = {{" 7 ", 2, 0, plain},    {" 8 ", 2, 1, plain},       {" 9 ", 2, 2, plain},
                {" / ", 2, 3, plain},    {" 4 ", 3, 0, plain},       {" 5 ", 3, 1, plain},
                {" 6 ", 3, 2, plain},    {" * ", 3, 3, plain},       {" 1 ", 4, 0, plain},
                {" 2 ", 4, 1, plain},    {" 3 ", 4, 2, plain},       {" - ", 4, 3, plain},
                {" 0 ", 5, 0, plain},    {"Clear", 5, 1, "#ddb1de"}, {"C", 5, 2, "#c3e1f1"},
                {"+", 5, 3, plain},      {".", 6, 0, plain},         {"^", 6, 1, plain},
                {"//", 6, 2, plain},     {"\u221A", 7, 0, plain},    {")", 7, 1, plain},
                {" = ", 7, 2, "#ff0000"}};
    for (const auto& key : keys)
        QTest::newRow(key.text) << QString(key.text) << key.row << key.column
                                << QString(key.background);
}

void TestCalculator::key_table()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, background);
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    QPushButton* key = calc->key(text);
    auto* grid = qobject_cast<QGridLayout*>(calc->window.layout());
    QVERIFY(grid);
    int at_row, at_column, rows, columns;
    grid->getItemPosition(grid->indexOf(key), &at_row, &at_column, &rows, &columns);
    QCOMPARE(at_row, row);
    QCOMPARE(at_column, column);
    QCOMPARE(shown_background(key), QColor(background));
    QCOMPARE(key->font().family(), QString("Arial"));
    QCOMPARE(key->font().pointSize(), 12);
    QVERIFY(key->font().bold());
    const QFontMetrics metrics(key->font());
    // Seven average characters and one text line, plus a thin border and padding.
    const int allowance = 16;
    QVERIFY(key->width() >= 7 * metrics.averageCharWidth());
    QVERIFY(key->width() <= 7 * metrics.averageCharWidth() + allowance);
    QVERIFY(key->height() >= metrics.height());
    QVERIFY(key->height() <= metrics.height() + allowance);
}

void TestCalculator::display_spans_the_top_row()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    LongLineEdit* display = calc->display();
    QCOMPARE(display->font().family(), QString("Arial"));
    QCOMPARE(display->font().pointSize(), 12);
    QVERIFY(display->font().bold());
    const QFontMetrics metrics(display->font());
    QVERIFY(display->width() >= 20 * metrics.averageCharWidth() + 100);
    // The first row of keys follows the display directly.
    QCOMPARE(calc->key(" 7 ")->y(), display->geometry().bottom() + 1);
    QCOMPARE(calc->key(" 7 ")->x(), 0);
    const int grid_width = calc->key(" / ")->geometry().right() + 1;
    QVERIFY(qAbs(display->geometry().center().x() * 2 + 1 - grid_width) <= 2);
}

void TestCalculator::key_sequences_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("list key appends its character alone") << "" << QStringList{" 7 "} << "7";
    QTest::newRow("all list keys")
        << "" << QStringList{" 7 ", " 8 ", " 9 ", " / ", " 4 ", " 5 ", " 6 ",
                             " * ", " 1 ", " 2 ", " 3 ", " - ", " 0 "}
        << "789/456*123-0";
    QTest::newRow("other keys") << "" << QStringList{"+", ".", "^", "//", ")"} << "+.**//)";
    QTest::newRow("root key appends the function and its parenthesis")
        << "" << QStringList{"\u221A"} << "math.sqrt(";
    QTest::newRow("C after the root key removes only the parenthesis")
        << "" << QStringList{"\u221A", "C"} << "math.sqrt";
    QTest::newRow("C after the power key leaves one asterisk")
        << "" << QStringList{"^", "C"} << "*";
    QTest::newRow("C on an empty display") << "" << QStringList{"C", "C"} << "";
    QTest::newRow("Clear empties an error text") << " error " << QStringList{"Clear"} << "";
    QTest::newRow("keys append to an error text") << " error " << QStringList{" 7 "} << " error 7";
    QTest::newRow("keys append to typed text") << "12" << QStringList{"+", " 3 "} << "12+3";
    QTest::newRow("C removes a whole emoji") << "1\U0001F600" << QStringList{"C"} << "1";
    QTest::newRow("C removes a character outside the basic plane")
        << "\U00010348\U00010348" << QStringList{"C"} << "\U00010348";
    QTest::newRow("C removes one accented letter") << "a\u00e9" << QStringList{"C"} << "a";
}

void TestCalculator::key_sequences()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    type_text(calc->display(), typed);
    QCOMPARE(calc->display()->text(), typed);
    calc->press_keys(keys);
    QCOMPARE(calc->display()->text(), expected);
    QCOMPARE(calc->gui.expression(), expected);
}

void TestCalculator::keys_append_wherever_the_insertion_point_stands()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    QTest::keyClicks(calc->display(), "23");
    QTest::keyClick(calc->display(), Qt::Key_Home);
    QCOMPARE(calc->display()->cursorPosition(), 0);
    calc->press_keys({" 1 "});
    QCOMPARE(calc->display()->text(), QString("231"));
    QCOMPARE(calc->display()->cursorPosition(), 0);
    // Typing goes in at the insertion point, and keys still append at the end.
    QTest::keyClicks(calc->display(), "9");
    calc->press_keys({" 5 "});
    QCOMPARE(calc->display()->text(), QString("92315"));
}

void TestCalculator::insertion_point_moves_back_only_when_text_shrinks()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    QTest::keyClicks(calc->display(), "1234");
    QTest::keyClick(calc->display(), Qt::Key_Left);
    QCOMPARE(calc->display()->cursorPosition(), 3);
    calc->press_keys({"C"});
    QCOMPARE(calc->display()->text(), QString("123"));
    QCOMPARE(calc->display()->cursorPosition(), 3);
    calc->press_keys({"C"});
    QCOMPARE(calc->display()->text(), QString("12"));
    QCOMPARE(calc->display()->cursorPosition(), 2);
}

void TestCalculator::enter_does_nothing_data()
{
    // Typed, the key pressed, and where the insertion point is moved first
    // (-1: left at the end).
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("position");
    QTest::newRow("Return after 7+5") << "7+5" << int(Qt::Key_Return) << 0 << -1;
    QTest::newRow("keypad Enter after 2**10")
        << "2**10" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << -1;
    QTest::newRow("Return on a bad expression") << "7+" << int(Qt::Key_Return) << 0 << -1;
    QTest::newRow("Return on an empty display") << "" << int(Qt::Key_Return) << 0 << -1;
    QTest::newRow("Return with the insertion point inside")
        << "12*3" << int(Qt::Key_Return) << 0 << 2;
}

// Return and the keypad's Enter neither evaluate nor change the display:
// the text and the insertion point stay, and typing goes on where it was.
void TestCalculator::enter_does_nothing()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, position);
    const auto calc = shown<FocusedCalculator>();
    QVERIFY(calc);
    type_into_window(&calc->window, typed);
    if (position >= 0)
        calc->display()->setCursorPosition(position);
    const int before = calc->display()->cursorPosition();
    QTest::keyClick(calc->window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(calc->window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(calc->gui.expression(), typed);
    QCOMPARE(calc->display()->text(), typed);
    QCOMPARE(calc->display()->cursorPosition(), before);
    // The keyboard is still the display's.
    type_into_window(&calc->window, "9");
    QString expected = typed;
    expected.insert(before, '9');
    QCOMPARE(calc->gui.expression(), expected);
}

void TestCalculator::clicked_keys_leave_the_keyboard_in_the_display_data()
{
    // Typed, then a key clicked with the mouse, then typed again: everything
    // typed goes into the display, a space too (it would press the clicked
    // key again if that key had taken the focus). Typing goes in at the
    // insertion point, which a key leaves where it was.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digit key") << "1"
                               << " 7 "
                               << "+5 "
                               << "1+5 7";
    QTest::newRow("operator key") << "2"
                                  << "+"
                                  << "3 "
                                  << "23 +";
    QTest::newRow("equals key") << "2*3"
                                << " = "
                                << "+1 "
                                << "6+1 ";
    QTest::newRow("C key") << "12"
                           << "C"
                           << "3 "
                           << "13 ";
    QTest::newRow("Clear key") << "9"
                               << "Clear"
                               << " 4"
                               << " 4";
}

void TestCalculator::clicked_keys_leave_the_keyboard_in_the_display()
{
    QFETCH(QString, before);
    QFETCH(QString, key);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    const auto calc = shown<FocusedCalculator>();
    QVERIFY(calc);
    type_into_window(&calc->window, before);
    QCOMPARE(calc->gui.expression(), before);
    click_through_window(calc->key(key));
    type_into_window(&calc->window, after);
    QCOMPARE(calc->gui.expression(), expected);
}

void TestCalculator::keys_announce_the_display_data()
{
    // Steps: "key X" presses a key; "type T" types T where the cursor is and
    // "backspace" takes a character there; "cursor N" puts the cursor there;
    // "set T" is the program's text.
    QTest::addColumn<QStringList>("steps");
    const QString digits = QString(100, u'3');
    QTest::newRow("a long number, then a sign, then none")
        << QStringList{"set " + digits, "key  7 ", "key  - ", "key C", "key  1 "};
    QTest::newRow("a fraction and a sign in front")
        << QStringList{"set -" + digits, "key .", "key  5 ", "key .", "key C", "key C"};
    QTest::newRow("an exponent, with and without its digits")
        << QStringList{"set 1" + digits, "cursor 101", "type e", "key  7 ", "key C",
                       "key  2 ",        "cursor 102", "type -", "key  4 "};
    QTest::newRow("a sign typed into the middle, then taken out") << QStringList{
        "set " + digits, "cursor 10", "type +", "key  7 ", "cursor 11", "backspace", "key  7 "};
    QTest::newRow("many signs, then few again") << QStringList{"set 1+2+3+4+5+6" + digits,
                                                               "key  7 ",
                                                               "set " + digits + "+",
                                                               "key  9 ",
                                                               "key C",
                                                               "key C",
                                                               "key  9 ",
                                                               "key ^",
                                                               "key C",
                                                               "key C"};
    QTest::newRow("a sign moved on by typing before it")
        << QStringList{"set " + digits + "+", "cursor 0", "type 1", "key  7 ", "key C", "key C"};
    // As " = " does: most of the text replaced, its signs counted from what
    // was kept.
    const QString sixes = QString(100, u'6');
    QTest::newRow("a product replaced whole by a number")
        << QStringList{"set 2*" + digits, "set " + sixes, "key  7 ", "key C", "key  - "};
    QTest::newRow("a sum's middle replaced, its ends kept") << QStringList{"set 1+" + digits + "+1",
                                                                           "set 1+" + sixes + "+1",
                                                                           "key C",
                                                                           "key C",
                                                                           "key  5 ",
                                                                           "cursor 2",
                                                                           "backspace",
                                                                           "backspace",
                                                                           "key  5 "};
    QTest::newRow("a text of other characters")
        << QStringList{"set " + digits, "key \u221A", "key )", "key C", "key C"};
}

// After each key a screen reader hears what the display holds, told by its
// length and beginning when long: "a number of ... digits" exactly when the
// whole text is one number, however it came to be one.
void TestCalculator::keys_announce_the_display()
{
    QFETCH(QStringList, steps);
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    LongLineEdit* display = calc->display();
    auto* announcer = calc->window.findChild<QWidget*>("kestrune_announcer");
    for (const QString& step : steps) {
        const QString argument = step.section(u' ', 1);
        if (step.startsWith("set ")) {
            calc->gui.set_expression(argument);
        } else if (step.startsWith("cursor ")) {
            display->setCursorPosition(argument.toInt());
        } else if (step.startsWith("type ")) {
            display->setFocus();
            QTest::keyClicks(display, argument);
        } else if (step == "backspace") {
            display->setFocus();
            QTest::keyClick(display, Qt::Key_Backspace);
        } else {
            const QString before = calc->gui.expression();
            QTest::mouseClick(calc->key(argument), Qt::LeftButton);
            announcer = calc->window.findChild<QWidget*>("kestrune_announcer");
            QVERIFY(announcer);
            // On a long display the key's own text comes first, then the
            // display as the whole-text reading tells it.
            const QString after = calc->gui.expression();
            QString expected = spoken_text(after);
            if (after.size() > spoken_length && after.startsWith(before) && after != before)
                expected = after.mid(before.size()).trimmed() + " added: " + expected;
            else if (after.size() > spoken_length && before.startsWith(after) && after != before)
                expected = before.mid(after.size()).trimmed() + " removed: " + expected;
            QCOMPARE(announcer->accessibleName(), expected);
        }
    }
}

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
