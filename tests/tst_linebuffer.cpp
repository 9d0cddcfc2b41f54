// SPDX-License-Identifier: GPL-3.0-or-later
// The long field's buffer on its own: no application with windows, no
// display, no font. Each expected result is written out here, as a user of
// a line edit would expect it.
#include "linebuffer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Does one step on a buffer, as the field's keys do it ("Right" moves on in
// the text's reading direction).
bool do_step(LineBuffer& buffer, const QString& step)
{
    const QString verb = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    const int forward = buffer.is_right_to_left() ? -1 : 1;
    if (verb == "type") {
        for (const QChar c : argument)
            buffer.insert(QString(c));
    } else if (verb == "insert") {
        buffer.insert(argument);
    } else if (verb == "paste") {
        buffer.paste(argument);
    } else if (verb == "set") {
        buffer.set_text(argument);
    } else if (verb == "append") {
        buffer.append(argument);
    } else if (verb == "remove-last") {
        buffer.remove_last();
    } else if (verb == "cursor") {
        buffer.set_cursor_position(argument.toInt());
    } else if (verb == "select") {
        buffer.set_selection(argument.section(u' ', 0, 0).toInt(),
                             argument.section(u' ', 1, 1).toInt());
    } else if (verb == "commit") {
        LineBuffer::InputMethodEdit edit;
        edit.commit = argument;
        buffer.input_method_edit(edit);
    } else if (verb == "preedit") {
        LineBuffer::InputMethodEdit edit;
        edit.preedit = argument;
        edit.preedit_cursor = static_cast<int>(argument.size());
        buffer.input_method_edit(edit);
    } else if (step == "Home") {
        buffer.home(false);
    } else if (step == "End") {
        buffer.end(false);
    } else if (step == "Shift+Home") {
        buffer.home(true);
    } else if (step == "Shift+End") {
        buffer.end(true);
    } else if (step == "Right") {
        buffer.cursor_forward(false, forward);
    } else if (step == "Left") {
        buffer.cursor_forward(false, -forward);
    } else if (step == "Shift+Right") {
        buffer.cursor_forward(true, forward);
    } else if (step == "Shift+Left") {
        buffer.cursor_forward(true, -forward);
    } else if (step == "Ctrl+Right") {
        buffer.cursor_word_forward(false);
    } else if (step == "Ctrl+Left") {
        buffer.cursor_word_backward(false);
    } else if (step == "Shift+Ctrl+Right") {
        buffer.cursor_word_forward(true);
    } else if (step == "Shift+Ctrl+Left") {
        buffer.cursor_word_backward(true);
    } else if (step == "Backspace") {
        buffer.backspace();
    } else if (step == "Delete") {
        buffer.del();
    } else if (step == "Ctrl+Delete") {
        buffer.delete_word(true);
    } else if (step == "Ctrl+Backspace") {
        buffer.delete_word(false);
    } else if (step == "Ctrl+A") {
        buffer.select_all();
    } else if (step == "Ctrl+Z") {
        buffer.undo();
    } else if (step == "Ctrl+Shift+Z") {
        buffer.redo();
    } else {
        return false;
    }
    return true;
}

// The buffer's signals, in order, as text.
struct Log {
    QStringList sent;
    explicit Log(LineBuffer* buffer)
    {
        QObject::connect(
            buffer, &LineBuffer::changed, buffer,
            [this](int at, const QString& removed, const QString& inserted) {
                sent << QStringLiteral("changed(%1,-%2,+%3)").arg(at).arg(removed).arg(inserted);
            });
        QObject::connect(buffer, &LineBuffer::text_changed, buffer,
                         [this](bool by_user) { sent << (by_user ? "edited" : "set"); });
        QObject::connect(buffer, &LineBuffer::cursor_moved, buffer, [this](int from, int to) {
            sent << QStringLiteral("cursor(%1,%2)").arg(from).arg(to);
        });
        QObject::connect(buffer, &LineBuffer::selection_changed, buffer,
                         [this] { sent << "selection"; });
    }
};

// The text, the cursor (as |) and the selection (as [ ]).
QString picture(const LineBuffer& buffer)
{
    const bool selected = buffer.has_selection();
    const int cursor = buffer.cursor();
    QString shown;
    for (int p = 0; p <= buffer.size(); ++p) {
        const bool starts = selected && p == buffer.selection_start();
        const bool ends = selected && p == buffer.selection_end();
        if (ends)
            shown += cursor == p ? "]|" : "]";
        if (starts)
            shown += cursor == p ? "|[" : "[";
        if (!starts && !ends && cursor == p)
            shown += u'|';
        if (p < buffer.size())
            shown += buffer.text().at(p);
    }
    return shown;
}

} // namespace

class TestLineBuffer : public QObject {
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void signals_sent_data();
    void signals_sent();
    void changes_give_the_text();
    void direction_follows_the_text();
    void keypad_edits_keep_the_cursor();
};

void TestLineBuffer::edits_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typing at the start") << "abc" << QStringList{"Home", "type xy"} << "xy|abc";
    QTest::newRow("undo the delete after typing, not the typing")
        << "abc" << QStringList{"Home", "type x", "Delete", "Ctrl+Z"} << "x|abc";
    QTest::newRow("a second undo takes the typing")
        << "abc" << QStringList{"Home", "type x", "Delete", "Ctrl+Z", "Ctrl+Z"} << "|abc";
    QTest::newRow("undo a run of typing at once")
        << "" << QStringList{"type hello", "Ctrl+Z"} << "|";
    QTest::newRow("undo stops where the cursor moved")
        << "" << QStringList{"type ab", "Left", "type x", "Ctrl+Z"} << "a|b";
    QTest::newRow("redo after undo")
        << "" << QStringList{"type ab", "Ctrl+Z", "Ctrl+Shift+Z"} << "ab|";
    QTest::newRow("undo a selection typed over")
        << "hello world" << QStringList{"Home", "Shift+Ctrl+Right", "type X", "Ctrl+Z"}
        << "[hello ]|world";
    QTest::newRow("backspace takes a surrogate pair whole")
        << QString::fromUtf8("a\xF0\x9F\x98\x80") << QStringList{"Backspace"} << "a|";
    QTest::newRow("right steps over a character and its mark")
        << QString::fromUtf8("e\xCC\x81x") << QStringList{"Home", "Right"}
        << QString::fromUtf8("e\xCC\x81|x");
    QTest::newRow("delete takes a character and its mark")
        << QString::fromUtf8("e\xCC\x81x") << QStringList{"Home", "Delete"} << "|x";
    QTest::newRow("word moves stop at signs and words")
        << "alpha beta,gamma" << QStringList{"Home", "Ctrl+Right", "Ctrl+Right"}
        << "alpha beta|,gamma";
    QTest::newRow("word moves back")
        << "alpha beta,gamma" << QStringList{"Ctrl+Left", "Ctrl+Left"} << "alpha beta|,gamma";
    QTest::newRow("the underscore belongs to the word")
        << "snake_case word" << QStringList{"Home", "Ctrl+Right"} << "snake_case |word";
    QTest::newRow("Ctrl+Delete with a selection extends it by a word")
        << "ab cd" << QStringList{"Home", "Shift+Right", "Ctrl+Delete"} << "|cd";
    QTest::newRow("Ctrl+Backspace with a selection extends it by a word")
        << "ab cd" << QStringList{"End", "Shift+Left", "Ctrl+Backspace"} << "ab |";
    QTest::newRow("Ctrl+Backspace that undoes the selection deletes nothing")
        << "ab cd" << QStringList{"Home", "Shift+Right", "Ctrl+Backspace"} << "|ab cd";
    QTest::newRow("Ctrl+Delete at the end deletes nothing")
        << "ab cd" << QStringList{"End", "Ctrl+Delete"} << "ab cd|";
    QTest::newRow("right-to-left: Right moves back")
        << QString::fromUtf8("\xD7\xA9\xD7\x9C") << QStringList{"Home", "Right"}
        << QString::fromUtf8("|\xD7\xA9\xD7\x9C");
    QTest::newRow("right-to-left: Left moves on")
        << QString::fromUtf8("\xD7\xA9\xD7\x9C") << QStringList{"Home", "Left"}
        << QString::fromUtf8("\xD7\xA9|\xD7\x9C");
    QTest::newRow("select all and paste over it")
        << "hello" << QStringList{"Ctrl+A", "paste XY"} << "XY|";
    QTest::newRow("a paste is an undo step of its own")
        << "ab" << QStringList{"type c", "paste XY", "Ctrl+Z"} << "abc|";
    QTest::newRow("an input method's commit")
        << "ab" << QStringList{"preedit k", "commit \xE6\xBC\xA2", "type !"}
        << QString::fromUtf8("ab\xE6\xBC\xA2!|");
    QTest::newRow("a program's selection")
        << "hello world" << QStringList{"select 6 -3"} << "hel|[lo ]world";
    QTest::newRow("select all then Left goes to its start")
        << "hello" << QStringList{"Ctrl+A", "Shift+Left"} << "[hell]|o";
}

void TestLineBuffer::edits()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    LineBuffer buffer;
    buffer.set_text(start);
    for (const QString& step : steps)
        QVERIFY2(do_step(buffer, step), qPrintable("unknown step " + step));
    QCOMPARE(picture(buffer), expected);
}

void TestLineBuffer::signals_sent_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a new buffer given an empty text")
        << QString() << QStringList{"set "} << QStringList{};
    QTest::newRow("a new buffer given a text")
        << QString() << QStringList{"set ab"}
        << QStringList{"changed(0,-,+ab)", "set", "cursor(0,2)"};
    QTest::newRow("typing") << "" << QStringList{"type a"}
                            << QStringList{"changed(0,-,+a)", "edited", "cursor(0,1)"};
    QTest::newRow("redo with nothing selected")
        << "" << QStringList{"type ab", "Ctrl+Z", "Ctrl+Shift+Z"}
        << QStringList{"changed(0,-,+a)", "edited",           "cursor(0,1)",      "changed(1,-,+b)",
                       "edited",          "cursor(1,2)",      "changed(0,-ab,+)", "cursor(2,0)",
                       "edited",          "changed(0,-,+ab)", "cursor(0,2)",      "edited"};
    QTest::newRow("redo over a selection takes it away")
        << "ab" << QStringList{"Home", "type x", "Ctrl+Z", "Shift+End", "Ctrl+Shift+Z"}
        << QStringList{"cursor(2,0)",     "changed(0,-,+x)", "edited",      "cursor(0,1)",
                       "changed(0,-x,+)", "cursor(1,0)",     "edited",      "selection",
                       "cursor(0,2)",     "changed(0,-,+x)", "cursor(2,1)", "edited",
                       "selection"};
    QTest::newRow("moving with Shift selects")
        << "ab" << QStringList{"Shift+Left"} << QStringList{"selection", "cursor(2,1)"};
    QTest::newRow("a key appends at the end, the cursor stays")
        << "12" << QStringList{"Home", "append 3"}
        << QStringList{"cursor(2,0)", "changed(2,-,+3)", "set"};
    QTest::newRow("a key takes the last character, the cursor stays")
        << "12" << QStringList{"Home", "remove-last"}
        << QStringList{"cursor(2,0)", "changed(1,-2,+)", "set"};
    QTest::newRow("a key takes the character before the cursor at the end")
        << "12" << QStringList{"remove-last"}
        << QStringList{"changed(1,-2,+)", "set", "cursor(2,1)"};
    QTest::newRow("the program sets a text with the same start")
        << "12345" << QStringList{"set 12x45"} << QStringList{"changed(2,-3,+x)", "set"};
}

void TestLineBuffer::signals_sent()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    LineBuffer buffer;
    if (!start.isNull())
        buffer.set_text(start);
    Log log(&buffer);
    for (const QString& step : steps)
        QVERIFY2(do_step(buffer, step), qPrintable("unknown step " + step));
    QCOMPARE(log.sent, expected);
}

// The changes reported, applied one after another to the text as it was,
// give the text as it is, whatever was done.
void TestLineBuffer::changes_give_the_text()
{
    const QStringList pieces = {"a",
                                "7",
                                " ",
                                "+",
                                QString::fromUtf8("\xC3\xA9"),
                                QString::fromUtf8("\xF0\x9F\x98\x80"),
                                QString::fromUtf8("\xD7\xA9"),
                                "xy z"};
    const QStringList keys = {
        "Home",        "End",         "Left",           "Right",           "Shift+Left",
        "Shift+Right", "Ctrl+Left",   "Ctrl+Right",     "Shift+Ctrl+Left", "Backspace",
        "Delete",      "Ctrl+Delete", "Ctrl+Backspace", "Ctrl+A",          "Ctrl+Z",
        "Ctrl+Shift+Z"};
    QRandomGenerator random(27);
    LineBuffer buffer;
    QString known;
    QObject::connect(&buffer, &LineBuffer::changed, &buffer,
                     [&](int at, const QString& removed, const QString& inserted) {
                         QCOMPARE(known.mid(at, removed.size()), removed);
                         known.replace(at, removed.size(), inserted);
                     });
    for (int i = 0; i < 5000; ++i) {
        const int kind = random.bounded(6);
        const QString piece = pieces[random.bounded(pieces.size())];
        QString step;
        if (kind == 0)
            step = "insert " + piece;
        else if (kind == 1)
            step = "paste " + piece;
        else if (kind == 2 && random.bounded(20) == 0)
            step = "set " + piece + piece;
        else if (kind == 3)
            step = random.bounded(2) ? "append " + piece : "remove-last";
        else
            step = keys[random.bounded(keys.size())];
        do_step(buffer, step);
        QVERIFY2(known == buffer.text(),
                 qPrintable(QStringLiteral("after step %1, %2").arg(i).arg(step)));
        QVERIFY(buffer.cursor() >= 0 && buffer.cursor() <= buffer.size());
    }
}

// The buffer's direction is the one QString finds by reading the whole
// text, after every kind of edit, also with isolates and characters of no
// direction (digits) first.
void TestLineBuffer::direction_follows_the_text()
{
    const QStringList pieces = {"1",
                                "a",
                                " ",
                                QString::fromUtf8("\xD7\xA9"),
                                QString::fromUtf8("\xD8\xB9"),
                                QString(QChar(0x2067)),
                                QString(QChar(0x2069)),
                                QString(QChar(0x2066)),
                                "+",
                                QString::fromUtf8("\xF0\x90\xA4\x80"), // a Phoenician letter
                                QString(QChar(0xD802)),
                                QString(QChar(0xDD00))}; // its halves
    const QStringList keys = {"Home",      "End",    "Left",   "Right",  "Shift+Left",
                              "Backspace", "Delete", "Ctrl+A", "Ctrl+Z", "Ctrl+Shift+Z"};
    QRandomGenerator random(29);
    LineBuffer buffer;
    for (int i = 0; i < 20000; ++i) {
        QString step;
        switch (random.bounded(4)) {
        case 0:
            step = "insert " + pieces[random.bounded(pieces.size())];
            break;
        case 1:
            step = random.bounded(2) ? "append " + pieces[random.bounded(pieces.size())]
                                     : "remove-last";
            break;
        default:
            step = keys[random.bounded(keys.size())];
        }
        do_step(buffer, step);
        QVERIFY2(
            buffer.is_right_to_left() == buffer.text().isRightToLeft(),
            qPrintable(
                QStringLiteral("after step %1 (%2) on \"%3\"").arg(i).arg(step, buffer.text())));
    }
}

// The keypad's edits work at the end of any text: the cursor keeps its
// character position (or goes back to the new end), nothing stays selected,
// and undo does not go back before them.
void TestLineBuffer::keypad_edits_keep_the_cursor()
{
    LineBuffer buffer;
    buffer.set_text("12+3");
    buffer.set_selection(1, 2);
    buffer.append("4");
    QCOMPARE(picture(buffer), "12+|34");
    buffer.remove_last();
    buffer.remove_last();
    QCOMPARE(picture(buffer), "12+|");
    buffer.remove_last();
    QCOMPARE(picture(buffer), "12|");
    QVERIFY(!buffer.is_undo_available());
    buffer.set_text(QString::fromUtf8("a\xF0\x9F\x98\x80"));
    buffer.remove_last();
    QCOMPARE(buffer.text(), "a");
    buffer.remove_last();
    buffer.remove_last();
    QCOMPARE(picture(buffer), "|");
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
