// SPDX-License-Identifier: GPL-3.0-or-later
// The registration form under the default fonts of common desktops: no text
// is cut off or covered, and a widget leaves the layout's place only where
// the text beside it needs the room.

#include "accessibility.h"
#include "form.h"
#include "longlineedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

// The part of a widget that its text (and a button's indicator) covers, in
// the window's coordinates; whole widgets for fields and boxes.
QRect text_box(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const int width = metrics.horizontalAdvance(label->text());
        return QRect(label->x() + (label->width() - width) / 2, label->y(), width, label->height());
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents = button->style()->subElementRect(
            qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                      : QStyle::SE_CheckBoxContents,
            &option, button);
        const QRect indicator = button->style()->subElementRect(
            qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator
                                                      : QStyle::SE_CheckBoxIndicator,
            &option, button);
        return QRect(
            QPoint(button->x() + indicator.left(), button->y()),
            QPoint(button->x() + contents.left() + metrics.horizontalAdvance(button->text()) - 1,
                   button->y() + button->height() - 1));
    }
    return widget->geometry();
}

// Why the widget's text does not show whole, or nothing.
QString cut_off(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (metrics.horizontalAdvance(label->text()) > label->width() ||
            metrics.height() > label->height())
            return "label \"" + label->text() +
                   "\" is cut off: " + QString::number(metrics.horizontalAdvance(label->text())) +
                   "x" + QString::number(metrics.height()) + " in " +
                   QString::number(label->width()) + "x" + QString::number(label->height());
    } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        if (metrics.horizontalAdvance(push->text()) > push->width() - 10 ||
            metrics.height() > push->height())
            return "button \"" + push->text() + "\" is cut off";
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (text_box(button).right() >= button->x() + button->width() ||
            button->height() < button->sizeHint().height())
            return "\"" + button->text() + "\" is cut off";
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = true;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            if (metrics.horizontalAdvance(combo->itemText(i)) > field.width())
                return "country \"" + combo->itemText(i) + "\" is cut off";
        if (combo->height() < combo->sizeHint().height())
            return "the country choice is too low";
    } else if (const auto* field = qobject_cast<const LongLineEdit*>(widget)) {
        if (field->height() < field->sizeHint().height())
            return "a text field is too low for its text";
    } else if (const auto* box = qobject_cast<const QPlainTextEdit*>(widget)) {
        if (box->viewport()->height() < 3 * QFontMetrics(box->font()).lineSpacing())
            return "the comment box shows fewer than three lines";
    }
    return {};
}

// The desktop's default font, for as long as this object lives.
struct DefaultFont {
    QFont saved = QApplication::font();
    explicit DefaultFont(const QFont& font) { QApplication::setFont(font); }
    DefaultFont(const DefaultFont&) = delete;
    DefaultFont& operator=(const DefaultFont&) = delete;
    ~DefaultFont() { QApplication::setFont(saved); }
};

// Where the field's cursor stands on the screen, after the field has been
// drawn (the field scrolls its text while it paints).
int cursor_x(LongLineEdit* field, Qt::Key key)
{
    QTest::keyClick(field, key);
    field->repaint();
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

QString name_of(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return widget->objectName();
}

} // namespace

class TestFormFonts : public QObject {
    Q_OBJECT

private slots:
    void nothing_cut_off_or_covered_data();
    void nothing_cut_off_or_covered();
    void fields_show_their_width_data();
    void fields_show_their_width();
};

void TestFormFonts::nothing_cut_off_or_covered_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    for (const char* family : {"DejaVu Sans", "Liberation Sans"})
        for (int points : {9, 10, 11, 12})
            QTest::addRow("%s %d pt", family, points) << QString(family) << points;
}

void TestFormFonts::nothing_cut_off_or_covered()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QVERIFY2(QFontDatabase::families().contains(family),
             qPrintable(family + " is not installed (scripts/deps)"));
    const DefaultFont desktop_font(QFont(family, points));
    QWidget window(nullptr, Qt::Window);
    RegistrationForm form(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Shown for the person who looks at the layout.
    const QString folder = QDir::temp().filePath("kestrune-shots");
    QDir().mkpath(folder);
    window.grab().save(
        QString("%1/form-%2-%3pt.png").arg(folder, family).arg(points).replace(' ', '-'));

    // The form's widgets; the radio and check buttons stand in invisible
    // groups that only name them for a screen reader, so they count, not
    // the groups.
    QList<QWidget*> widgets;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<ControlGroup*>(child))
            widgets << child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        else
            widgets << child;
    }
    const QRect inside(QPoint(0, 0), window.size());
    for (const QWidget* widget : widgets) {
        const QString problem = cut_off(widget);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(inside.contains(widget->geometry()),
                 qPrintable(name_of(widget) + " reaches out of the window"));
    }
    // Texts and controls neither overlap nor touch: at least two free pixels
    // stand between neighbours.
    for (qsizetype i = 0; i < widgets.size(); ++i)
        for (qsizetype j = i + 1; j < widgets.size(); ++j)
            QVERIFY2(!text_box(widgets[i]).adjusted(-2, 0, 2, 0).intersects(text_box(widgets[j])),
                     qPrintable(name_of(widgets[i]) + " and " + name_of(widgets[j]) +
                                " overlap or touch"));

    // Moved only as far as the neighbour's text needs: a widget away from
    // its place in the layout starts a word space after the text before it
    // ends.
    struct Place {
        const char* name;
        const char* before;
        int x;
    };
    for (const Place& place : {Place{"Female", "Male", 290}, Place{"German", "English", 290}}) {
        QWidget* widget = window.findChild<QWidget*>(place.name);
        QWidget* before = window.findChild<QWidget*>(place.before);
        QVERIFY(widget && before);
        if (widget->x() != place.x)
            QCOMPARE(widget->x(), text_box(before).right() + 1 +
                                      QFontMetrics(before->font()).horizontalAdvance(' '));
        QVERIFY(widget->x() >= place.x);
    }
}

void TestFormFonts::fields_show_their_width_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Twenty digits are twenty average characters of typed text; the address
    // is one a user typed and found cut off.
    for (const char* family : {"DejaVu Sans", "Liberation Sans"})
        for (int points : {9, 10, 11, 12})
            for (const char* field : {"name", "email", "mobile"})
                for (const char* text : {"01234567890123456789", "new.user@example.com"})
                    QTest::addRow("%s %d pt, %s, %s", family, points, field, text)
                        << QString(family) << points << QString(field) << QString(text);
}

// A text of the field's twenty characters, typed, shows whole inside its
// frame: moving the cursor from its end to its start does not scroll it, and
// the cursor at its end stands inside the frame.
void TestFormFonts::fields_show_their_width()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QVERIFY2(QFontDatabase::families().contains(family),
             qPrintable(family + " is not installed (scripts/deps)"));
    const DefaultFont desktop_font(QFont(family, points));
    QWidget window(nullptr, Qt::Window);
    RegistrationForm form(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* edit = window.findChild<LongLineEdit*>(field);
    QVERIFY(edit);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);

    const int end = cursor_x(edit, Qt::Key_End);
    const int start = cursor_x(edit, Qt::Key_Home);
    const int width = QFontMetrics(edit->font()).horizontalAdvance(text);
    QVERIFY2(qAbs(end - start - width) <= 1,
             qPrintable(QString("the text, %1 pixels wide, shows only %2 of them in a field %3 "
                                "wide")
                            .arg(width)
                            .arg(end - start)
                            .arg(edit->width())));
    QVERIFY2(start > 0 && end < edit->width() - 1, // the frame is at least a pixel wide
             qPrintable(QString("the text runs from %1 to %2 in a field %3 wide")
                            .arg(start)
                            .arg(end)
                            .arg(edit->width())));
}

QTEST_MAIN(TestFormFonts)
#include "tst_formfonts.moc"
