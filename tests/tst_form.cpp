// SPDX-License-Identifier: GPL-3.0-or-later
#include "commentbox.h"
#include "form.h"
#include "longlineedit.h"
#include "support.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWindow>
#include <QtTest>

#include <map>
#include <utility>

#include <unistd.h>

namespace {

template <class Widget> Widget* child(QWidget* window, const char* name)
{
    auto* widget = window->findChild<Widget*>(name);
    if (!widget)
        qFatal("no widget named %s", name);
    return widget;
}

QLabel* label_with_text(QWidget* window, const QString& text)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// Whether any pixel of the widget as drawn is plainly red.
bool shows_red(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                return true;
        }
    return false;
}

// A form on a window of its own. Set up with shown<Form>().
struct Form {
    QWidget window{nullptr, Qt::Window};
    RegistrationForm form{&window};
    explicit Form(SetUpKey) {}

    QAbstractButton* button(const char* name) { return child<QAbstractButton>(&window, name); }
    QByteArray press_submit()
    {
        FdCapture capture;
        QTest::mouseClick(button("submit"), Qt::LeftButton);
        return capture.text();
    }
};

QList<QWidget*> form_windows(QWidget* root)
{
    QList<QWidget*> windows;
    for (QWidget* widget : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget->isWindow() && widget->windowTitle() == "Registration form")
            windows << widget;
    return windows;
}

// Texts of other scripts, repeated or cut to `count` characters.
QString script_words(const char16_t* letters, qsizetype count, bool blanks)
{
    QString text;
    const QStringView all(letters);
    for (qsizetype i = 0; text.size() < count; ++i) {
        text += all[(i * 7 + i / 5) % all.size()];
        if (blanks && i % 5 == 4)
            text += u' ';
    }
    text.truncate(count);
    return text;
}

QString cluster(QChar base, qsizetype marks, bool mixed)
{
    QString text(base);
    for (qsizetype i = 0; i < marks; ++i)
        text += QChar(static_cast<char16_t>(mixed ? 0x300 + i % 0x70 : 0x301));
    return text;
}

const char16_t arabic_letters[] = u"بتثجحخدذرزسشصضطظعغفقكلمنهوي";
const char16_t hebrew_letters[] = u"אבגדהוזחטיכלמנסעפצקרשת";

QString mixed_direction(qsizetype count, bool lines)
{
    QString text;
    for (int i = 0; text.size() < count; ++i) {
        // Words of two to seven letters.
        const int letters = 2 + (i * 7) % 6;
        if (i % 4 == 0)
            text += QString("Latinword").left(letters);
        else if (i % 4 == 1)
            text += script_words(hebrew_letters, letters, false);
        else if (i % 4 == 2)
            text += QString::number(1000 + i).left(letters);
        else
            text += script_words(arabic_letters, letters, false);
        text += lines && i % 10 == 9 ? u'\n' : u' ';
    }
    text.truncate(count);
    return text;
}

// The toolkit's own text box, set up as the form sets up the comment box,
// of the same size, in a window of its own.
struct ReferenceBox {
    QWidget window{nullptr, Qt::Window};
    QPlainTextEdit* box = new QPlainTextEdit(&window);

    explicit ReferenceBox(const CommentBox* like)
    {
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setBackgroundRole(QPalette::Base);
        box->setAutoFillBackground(true);
        box->viewport()->setAutoFillBackground(false);
        box->setFont(like->font());
        box->setFixedSize(like->size());
        box->setCursorWidth(0);
        window.resize(like->size() + QSize(20, 20));
        window.show();
    }
};

// Whether two images are the same, and where they first differ.
QString difference(const QImage& own, const QImage& reference)
{
    if (own.size() != reference.size())
        return "the sizes differ";
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (own.pixel(x, y) != reference.pixel(x, y)) {
                if (count++ == 0)
                    first = QPoint(x, y);
            }
    if (count == 0)
        return {};
    return QString("%1 pixels differ, the first at (%2, %3)")
        .arg(count)
        .arg(first.x())
        .arg(first.y());
}

// Presses `keys` in `widget`. Each step is a key's name, or several joined
// by "+", optionally "*" and how many times; "type:" types the rest of the
// step. False, with the name in `unknown`, for a name of no key.
bool press_keys(QWidget* widget, const QString& keys, QString* unknown)
{
    const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
        {"Home", {Qt::Key_Home, Qt::ControlModifier}},
        {"End", {Qt::Key_End, Qt::ControlModifier}},
        {"Left", {Qt::Key_Left, Qt::NoModifier}},
        {"Right", {Qt::Key_Right, Qt::NoModifier}},
        {"ShiftLeft", {Qt::Key_Left, Qt::ShiftModifier}},
        {"ShiftRight", {Qt::Key_Right, Qt::ShiftModifier}},
        {"Backspace", {Qt::Key_Backspace, Qt::NoModifier}},
        {"Delete", {Qt::Key_Delete, Qt::NoModifier}},
        {"Return", {Qt::Key_Return, Qt::NoModifier}},
        {"Copy", {Qt::Key_C, Qt::ControlModifier}},
        {"Paste", {Qt::Key_V, Qt::ControlModifier}},
        {"Cut", {Qt::Key_X, Qt::ControlModifier}},
        {"Undo", {Qt::Key_Z, Qt::ControlModifier}},
        {"Redo", {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
    };
    for (const QString& step : keys.split(' ', Qt::SkipEmptyParts)) {
        if (step.startsWith("type:")) {
            type_text(widget, step.mid(5));
            continue;
        }
        const QStringList parts = step.split('*');
        const int count = parts.size() > 1 ? parts.at(1).toInt() : 1;
        for (int i = 0; i < count; ++i)
            for (const QString& name : parts.first().split('+')) {
                const auto key = named.find(name);
                if (key == named.end()) {
                    *unknown = name;
                    return false;
                }
                QTest::keyClick(widget, key->second.first, key->second.second);
            }
    }
    return true;
}

// Pastes `text` into `field` with Ctrl+V, as a user does, the field focused.
void paste_into(QWidget* field, const QString& text)
{
    QApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Whether the box draws a dotted circle anywhere in its text: the shaper's
// stand-in for a letter under marks that a break has cut from theirs.
bool draws_dotted_circle(QPlainTextEdit* box)
{
    for (QTextBlock block = box->document()->firstBlock(); block.isValid(); block = block.next()) {
        box->document()->documentLayout()->blockBoundingRect(block);
        for (const QGlyphRun& run : block.layout()->glyphRuns()) {
            const QList<quint32> circle =
                run.rawFont().glyphIndexesForString(QString(QChar(0x25cc)));
            if (!circle.isEmpty() && circle.first() != 0 &&
                run.glyphIndexes().contains(circle.first()))
                return true;
        }
    }
    return false;
}

const QString invalid_message = "Invalid email address. Please enter a valid email.";

} // namespace

class TestForm : public QObject {
    Q_OBJECT

private slots:
    void window_and_layout_data();
    void window_and_layout();
    void choices_and_their_values();
    void comment_box_shows_three_lines_and_wraps();
    void email_check_data();
    void email_check();
    void record_data();
    void record();
    void long_pasted_text_is_written_whole();
    void million_character_pastes_are_written_whole_data();
    void million_character_pastes_are_written_whole();
    void empty_clipboard_offer_pastes_nothing_data();
    void empty_clipboard_offer_pastes_nothing();
    void comment_wraps_a_long_unbroken_run_in_the_box();
    void comment_wraps_a_long_paragraph_at_blanks();
    void comment_edits_long_paragraphs_as_one_text_data();
    void comment_edits_long_paragraphs_as_one_text();
    void comment_edits_long_clusters_as_the_toolkit_box_does_data();
    void comment_edits_long_clusters_as_the_toolkit_box_does();
    void comment_mark_after_a_soft_break_joins_the_cluster_before();
    void comment_shows_what_the_toolkit_box_shows_data();
    void comment_shows_what_the_toolkit_box_shows();
    void message_line_follows_each_submit();
    void submit_changes_no_field();
    void forms_from_the_launcher_are_independent();
    void modal_tool_blocks_form_windows();
};

void TestForm::window_and_layout_data()
{
    // Where each widget stands (a negative x: at least that far right), and
    // how wide it is in average characters of its own font (0: its natural
    // size), with its font size (0: default).
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("points");
    QTest::newRow("heading") << "Registration form" << QPoint(90, 60) << 20 << 20;
    QTest::newRow("name label") << "Full Name" << QPoint(80, 130) << 20 << 10;
    QTest::newRow("name field") << "name" << QPoint(240, 130) << 20 << 0;
    QTest::newRow("email label") << "Email" << QPoint(68, 180) << 20 << 10;
    QTest::newRow("email field") << "email" << QPoint(240, 180) << 20 << 0;
    QTest::newRow("mobile label") << "Mobile Number" << QPoint(68, 230) << 20 << 10;
    QTest::newRow("mobile field") << "mobile" << QPoint(240, 230) << 20 << 0;
    QTest::newRow("comment label") << "Comment" << QPoint(68, 280) << 20 << 10;
    QTest::newRow("comment box") << "comment" << QPoint(240, 280) << 30 << 0;
    QTest::newRow("gender label") << "Gender" << QPoint(70, 370) << 20 << 10;
    QTest::newRow("male") << "Male" << QPoint(235, 370) << 0 << 0;
    QTest::newRow("female") << "Female" << QPoint(290, 370) << 0 << 0;
    QTest::newRow("country label") << "Country" << QPoint(70, 420) << 20 << 10;
    QTest::newRow("country") << "country" << QPoint(240, 420) << 15 << 0;
    QTest::newRow("language label") << "Language" << QPoint(75, 470) << 20 << 10;
    QTest::newRow("english") << "English" << QPoint(230, 470) << 0 << 0;
    // "English" ends at 290 in the default font: "German" moves right, a
    // word space away from it (tst_formfonts checks the spacing).
    QTest::newRow("german") << "German" << QPoint(-290, 470) << 0 << 0;
    QTest::newRow("message line") << "error_label" << QPoint(180, 520) << 0 << 10;
    QTest::newRow("submit") << "submit" << QPoint(180, 550) << 20 << 0;
}

void TestForm::window_and_layout()
{
    QFETCH(QString, widget);
    QFETCH(QPoint, position);
    QFETCH(int, characters);
    QFETCH(int, points);

    const auto form = shown<Form>();
    QVERIFY(form);
    QCOMPARE(form->window.windowTitle(), QString("Registration form"));
    QCOMPARE(form->window.size(), QSize(600, 700));
    QCOMPARE(form->window.minimumSize(), QSize(600, 700));
    QCOMPARE(form->window.maximumSize(), QSize(600, 700));

    QWidget* found = form->window.findChild<QWidget*>(widget);
    if (!found)
        found = label_with_text(&form->window, widget);
    QVERIFY(found);
    if (position.x() < 0) { // at least this far right, as far as the text before it needs
        QVERIFY(found->x() >= -position.x());
        QCOMPARE(found->y(), position.y());
    } else {
        QCOMPARE(found->pos(), position);
    }
    QVERIFY(QRect(QPoint(0, 0), form->window.size()).contains(found->geometry()));

    const QFont default_font = QApplication::font();
    const QFont font = found->font();
    QCOMPARE(font.family(), default_font.family());
    QCOMPARE(font.weight(), QFont::Normal);
    QCOMPARE(font.pointSize(), points ? points : default_font.pointSize());

    const QFontMetrics metrics(font);
    auto* label = qobject_cast<QLabel*>(found);
    if (label && characters) {
        // A label is exactly as wide as its characters and centres its text.
        QCOMPARE(found->width(), characters * metrics.averageCharWidth());
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    } else if (characters) {
        // Other widgets add their frame and padding around the characters.
        QVERIFY(found->width() >= characters * metrics.averageCharWidth());
        QVERIFY(found->width() <= characters * metrics.averageCharWidth() + 40);
    }
    // Nothing is cut off: every widget is at least as large as it asks.
    if (label)
        QVERIFY(metrics.horizontalAdvance(label->text()) <= found->width());
    else if (!qobject_cast<QPlainTextEdit*>(found))
        QVERIFY(found->size().expandedTo(found->sizeHint()) == found->size());
}

void TestForm::choices_and_their_values()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    QAbstractButton* male = form->button("Male");
    QAbstractButton* female = form->button("Female");
    QAbstractButton* english = form->button("English");
    QAbstractButton* german = form->button("German");
    QVERIFY(qobject_cast<QRadioButton*>(male) && qobject_cast<QRadioButton*>(female));
    QVERIFY(qobject_cast<QCheckBox*>(english) && qobject_cast<QCheckBox*>(german));

    // Neither gender shows as chosen at first; afterwards the pair can only
    // be switched, never cleared.
    QVERIFY(!male->isChecked() && !female->isChecked());
    QCOMPARE(f.gender, 0);
    QTest::mouseClick(male, Qt::LeftButton);
    QVERIFY(male->isChecked() && !female->isChecked());
    QCOMPARE(f.gender, 1);
    QTest::mouseClick(female, Qt::LeftButton);
    QVERIFY(!male->isChecked() && female->isChecked());
    QCOMPARE(f.gender, 2);
    QTest::mouseClick(female, Qt::LeftButton);
    QVERIFY(female->isChecked());
    QCOMPARE(f.gender, 2);

    QCOMPARE(f.lang1, 0);
    QCOMPARE(f.lang2, 0);
    QTest::mouseClick(english, Qt::LeftButton);
    QCOMPARE(f.lang1, 1);
    QTest::mouseClick(german, Qt::LeftButton);
    QCOMPARE(f.lang2, 1);
    QTest::mouseClick(english, Qt::LeftButton);
    QCOMPARE(f.lang1, 0);
    QCOMPARE(f.lang2, 1);

    QComboBox* country = f.country;
    QVERIFY(!country->isEditable());
    QStringList names;
    for (int i = 0; i < country->count(); ++i)
        names << country->itemText(i);
    QCOMPARE(names, QStringList({"France", "Iraq", "Lebanon", "New Zealand", "UAE", "UK", "US"}));
    QCOMPARE(country->currentText(), QString("Lebanon"));

    // The drop-down opens the list; choosing from it sets the country.
    QTest::mouseClick(country, Qt::LeftButton);
    QAbstractItemView* view = country->view();
    QTRY_VERIFY(view->isVisible());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(country->currentText(), QString("UK"));
}

void TestForm::comment_box_shows_three_lines_and_wraps()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    QCOMPARE(comment->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(comment->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!comment->verticalScrollBar()->isVisible());
    const QFontMetrics metrics(comment->font());
    QVERIFY(comment->viewport()->width() >= 30 * metrics.averageCharWidth());

    // Three lines are in view without scrolling; a fourth scrolls.
    type_text(comment, "one\ntwo\nthree");
    QCOMPARE(comment->verticalScrollBar()->maximum(), 0);
    type_text(comment, "\nfour");
    QVERIFY(comment->verticalScrollBar()->maximum() > 0);
    QVERIFY(comment->verticalScrollBar()->value() > 0); // follows the insertion point

    // A long line wraps on screen but stays one line of text.
    comment->clear();
    const QString sentence = "a sentence with many words that is longer than the box is wide";
    type_text(comment, sentence);
    QTextBlock block = comment->document()->firstBlock();
    QVERIFY(block.layout()->lineCount() > 1);
    QCOMPARE(block.layout()->lineAt(0).textLength() > 0, true);
    // Wrapped at a word boundary: the first screen line ends in a blank.
    const QTextLine first = block.layout()->lineAt(0);
    QCOMPARE(sentence.at(first.textStart() + first.textLength() - 1), QChar(' '));
    QCOMPARE(form->form.comment_text(), sentence);
}

void TestForm::email_check_data()
{
    // The beginning of the text that fits the address pattern; a null text
    // when the address is refused.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitting");
    const QString refused;

    QTest::newRow("plain address") << "user@example.com"
                                   << "user@example.com";
    QTest::newRow("empty text") << "" << refused;
    QTest::newRow("no at sign") << "user.example.com" << refused;
    QTest::newRow("starts with a dot") << ".user@example.com" << refused;
    QTest::newRow("starts with percent") << "%user@example.com" << refused;
    QTest::newRow("starts with plus") << "+user@example.com" << refused;
    QTest::newRow("starts with hyphen") << "-user@example.com" << refused;
    QTest::newRow("starts with a blank") << " user@example.com" << refused;
    QTest::newRow("starts with underscore") << "_user@example.com"
                                            << "_user@example.com";
    QTest::newRow("starts with a digit") << "1user@example.com"
                                         << "1user@example.com";
    QTest::newRow("starts with a combining mark") << "\u0301user@example.com" << refused;
    QTest::newRow("all local characters") << "a.b_c%d+e-f@x.org"
                                          << "a.b_c%d+e-f@x.org";
    QTest::newRow("one-letter top level") << "user@example.c" << refused;
    QTest::newRow("two-letter top level") << "user@example.co"
                                          << "user@example.co";
    QTest::newRow("upper-case top level") << "USER@EXAMPLE.CO"
                                          << "USER@EXAMPLE.CO";
    QTest::newRow("dots in a row") << "a..b@x..y.org"
                                   << "a..b@x..y.org";
    QTest::newRow("local part ends in a dot") << "a.@x.org"
                                              << "a.@x.org";
    QTest::newRow("at then dot then two letters") << "a@.co" << refused;
    QTest::newRow("at then two dots then two letters") << "a@..co"
                                                       << "a@..co";
    QTest::newRow("hyphen alone as domain") << "a@-.co"
                                            << "a@-.co";
    QTest::newRow("blank and words after") << "a@x.org and more"
                                           << "a@x.org";
    QTest::newRow("comma after") << "a@x.org,b"
                                 << "a@x.org";
    QTest::newRow("exclamation after") << "a@x.org!"
                                       << "a@x.org";
    QTest::newRow("slash after") << "a@x.org/path"
                                 << "a@x.org";
    QTest::newRow("second at after") << "a@x.org@y"
                                     << "a@x.org";
    QTest::newRow("line break after") << "a@x.org\nmore"
                                      << "a@x.org";
    QTest::newRow("digit after top level") << "a@x.org1" << refused;
    QTest::newRow("underscore after top level") << "a@x.org_" << refused;
    QTest::newRow("accented letter after top level") << "a@x.orgé" << refused;
    QTest::newRow("digit after, earlier fitting dot") << "a@x.co.uk1"
                                                      << "a@x.co";
    QTest::newRow("underscore after, earlier fitting dot") << "a@x.co.uk_"
                                                           << "a@x.co";
    QTest::newRow("accented letter after, earlier fitting dot") << "a@x.co.ukés"
                                                                << "a@x.co";
    QTest::newRow("combining mark after top level") << "a@x.org\u0301"
                                                    << "a@x.org";
    QTest::newRow("connector punctuation after top level") << "a@x.org\u203f"
                                                           << "a@x.org";
    QTest::newRow("Chinese letter after top level") << "a@x.org\u4e2d" << refused;
    QTest::newRow("Arabic-Indic digit after top level") << "a@x.org\u0663" << refused;
    QTest::newRow("superscript two after top level") << "a@x.org\u00b2" << refused;
    QTest::newRow("Roman numeral after top level") << "a@x.org\u216b" << refused;
    QTest::newRow("letter beyond the BMP after top level")
        << "a@x.org" + QString::fromUcs4(U"\U0001D400") << refused;
    QTest::newRow("bar inside top level") << "a@x.c|d"
                                          << "a@x.c|d";
    QTest::newRow("bar ends top level") << "a@x.c|" << refused;
    QTest::newRow("accented letter in local part") << "josé@example.com" << refused;
    QTest::newRow("accented letter in domain part") << "jose@exámple.com" << refused;
    QTest::newRow("blank inside local part") << "jo se@example.com" << refused;
}

void TestForm::email_check()
{
    QFETCH(QString, text);
    QFETCH(QString, fitting);

    const std::optional<QRegularExpressionMatch> match = RegistrationForm::is_valid_email(text);
    QWidget window(nullptr, Qt::Window);
    const RegistrationForm form(&window);
    const std::optional<QString> message = form.validate_data(text);
    if (fitting.isNull()) {
        QVERIFY(!match);
        QCOMPARE(message, std::optional<QString>(invalid_message));
    } else {
        QVERIFY(match);
        QCOMPARE(match->captured(0), fitting);
        QCOMPARE(message, std::nullopt);
    }
}

void TestForm::record_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QStringList>("clicks"); // radio and check buttons, in order
    QTest::addColumn<int>("country_steps");  // Down keys on the country drop-down
    QTest::addColumn<QString>("comment");    // a line break is typed as Return
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("example") << "New User"
                             << "new.user@example.com"
                             << "123" << QStringList{"Male", "English"} << 0 << "Hello"
                             << QByteArray("Full Name:  New User\n"
                                           "Email:  new.user@example.com\n"
                                           "Mobile:  123\n"
                                           "Gender:  Male\tCountry:  Lebanon\n"
                                           "English:  English\tGerman:  \n"
                                           "Comment:  Hello\n"
                                           "\n"
                                           "\n");
    QTest::newRow("every field empty, no gender gives Female")
        << ""
        << "a@b.cd"
        << "" << QStringList{} << 0 << ""
        << QByteArray("Full Name:  \nEmail:  a@b.cd\nMobile:  \nGender:  Female\tCountry:  "
                      "Lebanon\nEnglish:  \tGerman:  \nComment:  \n\n\n");
    QTest::newRow("comment with inner line breaks")
        << "A"
        << "a@b.cd"
        << "1" << QStringList{} << 0 << "one\ntwo\nthree"
        << QByteArray("Full Name:  A\nEmail:  a@b.cd\nMobile:  1\nGender:  Female\tCountry:  "
                      "Lebanon\nEnglish:  \tGerman:  \nComment:  one\ntwo\nthree\n\n\n");
    QTest::newRow("comment ending in a typed line break")
        << "A"
        << "a@b.cd"
        << "1" << QStringList{} << 0 << "one\ntwo\n"
        << QByteArray("Full Name:  A\nEmail:  a@b.cd\nMobile:  1\nGender:  Female\tCountry:  "
                      "Lebanon\nEnglish:  \tGerman:  \nComment:  one\ntwo\n\n\n\n");
    QTest::newRow("switched choices, other country")
        << "B"
        << "b@c.de"
        << "2" << QStringList{"Male", "Female", "English", "German", "English"} << 2 << "x"
        << QByteArray("Full Name:  B\nEmail:  b@c.de\nMobile:  2\nGender:  Female\tCountry:  "
                      "UAE\nEnglish:  \tGerman:  German\nComment:  x\n\n\n");
    QTest::newRow("blanks and text after the address kept")
        << "  Ann  Lee "
        << "ann@b.cd  (work)"
        << " +961 1 " << QStringList{"Male"} << 0 << "  indented\n\n"
        << QByteArray("Full Name:    Ann  Lee \nEmail:  ann@b.cd  (work)\nMobile:   +961 1 \n"
                      "Gender:  Male\tCountry:  Lebanon\nEnglish:  \tGerman:  \n"
                      "Comment:    indented\n\n\n\n\n");
    QTest::newRow("long wrapped comment stays one line")
        << "C"
        << "c@d.ef"
        << "3" << QStringList{} << 0 << "this comment is far longer than thirty characters"
        << QByteArray("Full Name:  C\nEmail:  c@d.ef\nMobile:  3\nGender:  Female\tCountry:  "
                      "Lebanon\nEnglish:  \tGerman:  \n"
                      "Comment:  this comment is far longer than thirty characters\n\n\n");
    QTest::newRow("other scripts written as UTF-8")
        << "Zoë 中文 " + QString::fromUcs4(U"\U0001D400") << "z@e.fr"
        << "٣" << QStringList{} << 0 << "naïve\u00a0text\tend"
        << QByteArray("Full Name:  Zoë 中文 \xf0\x9d\x90\x80\nEmail:  z@e.fr\nMobile:  ٣\n"
                      "Gender:  Female\tCountry:  Lebanon\nEnglish:  \tGerman:  \n"
                      "Comment:  naïve\xc2\xa0text\tend\n\n\n");
}

void TestForm::record()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, mobile);
    QFETCH(QStringList, clicks);
    QFETCH(int, country_steps);
    QFETCH(QString, comment);
    QFETCH(QByteArray, expected);

    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    type_text(f.name, name);
    type_text(f.email, email);
    type_text(f.mobile, mobile);
    for (const QString& button : clicks)
        QTest::mouseClick(form->button(qPrintable(button)), Qt::LeftButton);
    for (int i = 0; i < country_steps; ++i)
        QTest::keyClick(f.country, Qt::Key_Down);
    type_text(f.comment, comment);
    QCOMPARE(f.comment_text(), comment);

    QCOMPARE(form->press_submit(), expected);
    QCOMPARE(f.error_label->text(), QString());
}

void TestForm::long_pasted_text_is_written_whole()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    const QString long_name(40000, QChar('n'));
    QApplication::clipboard()->setText(long_name);
    f.name->setFocus();
    QTest::keyClick(f.name, Qt::Key_V, Qt::ControlModifier);
    type_text(f.email, "a@b.cd");
    const QByteArray written = form->press_submit();
    QVERIFY(written.startsWith("Full Name:  " + long_name.toUtf8() + "\nEmail:  a@b.cd\n"));
}

void TestForm::million_character_pastes_are_written_whole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("unit"); // repeated to a million characters
    QTest::newRow("name, no blank") << "name"
                                    << "0123456789";
    QTest::newRow("mobile, words") << "mobile"
                                   << "555 12 ";
    QTest::newRow("comment, no blank") << "comment"
                                       << "0123456789";
    QTest::newRow("comment, words and line breaks") << "comment"
                                                    << "some words\nand more ";
}

// A pasted million characters go into the record whole and unchanged, the
// comment's line breaks included, and the field keeps them.
void TestForm::million_character_pastes_are_written_whole()
{
    QFETCH(QString, field);
    QFETCH(QString, unit);
    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    const QString pasted = unit.repeated(1'000'000 / unit.size());
    QApplication::clipboard()->setText(pasted);
    QWidget* target = form->window.findChild<QWidget*>(field);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    if (field != "name")
        type_text(f.name, "Ann");
    type_text(f.email, "a@b.cd");
    const QByteArray written = form->press_submit();
    const QByteArray value = pasted.toUtf8();
    const QByteArray expected =
        field == "name"     ? "Full Name:  " + value + "\nEmail:  a@b.cd\nMobile:  \n"
        : field == "mobile" ? "Full Name:  Ann\nEmail:  a@b.cd\nMobile:  " + value + "\n"
                            : "\nComment:  " + value + "\n\n\n";
    QVERIFY2(
        field == "comment" ? written.endsWith(expected) : written.startsWith(expected),
        qPrintable(QString("the record of %1 bytes is not the pasted text").arg(written.size())));
    const QString kept = field == "comment"
                             ? f.comment_text()
                             : child<LongLineEdit>(&form->window, qPrintable(field))->text();
    QVERIFY(kept == pasted);
}

void TestForm::empty_clipboard_offer_pastes_nothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("way");
    for (const char* field : {"name", "email", "mobile", "comment"})
        for (const char* way : {"Ctrl+V", "Shift+Insert", "middle button"})
            QTest::addRow("%s, %s", field, way) << QString(field) << QString(way);
}

// A clipboard that offers no format at all (what a Wayland desktop hands
// over while nothing was copied) pastes nothing into any text field, by
// every way to paste, and the field goes on taking what is typed.
void TestForm::empty_clipboard_offer_pastes_nothing()
{
    QFETCH(QString, field);
    QFETCH(QString, way);
    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    QApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
    QApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Selection);
    QWidget* target = form->window.findChild<QWidget*>(field);
    QVERIFY(target);
    // The comment box takes the mouse in its text area.
    QWidget* pressed = field == "comment" ? f.comment->viewport() : target;
    target->setFocus();
    QTest::mouseClick(pressed, Qt::LeftButton);
    if (way == "Ctrl+V")
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    else if (way == "Shift+Insert")
        QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
    else
        QTest::mouseClick(pressed, Qt::MiddleButton);
    QTest::keyClicks(target, "typed");
    const QString text = field == "comment"
                             ? f.comment_text()
                             : child<LongLineEdit>(&form->window, qPrintable(field))->text();
    QCOMPARE(text, QString("typed"));
}

// A run of characters with no place to break, longer than the box is wide,
// is broken into lines that fit the box, while the words before it go on
// wrapping at word boundaries, as they do once the run is gone.
void TestForm::comment_wraps_a_long_unbroken_run_in_the_box()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    const QString sentence = QString("several longish wordings ").repeated(8);
    type_text(comment, sentence);
    const QString run = QString("0123456789").repeated(500);
    QApplication::clipboard()->setText(run);
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->form.comment_text(), sentence + run);
    comment->repaint();
    const qreal width = comment->viewport()->width();
    int lines = 0;
    for (QTextBlock block = comment->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // Lays the block out, in view or not.
        comment->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
            const QTextLine line = layout->lineAt(i);
            QVERIFY2(line.naturalTextWidth() <= width,
                     qPrintable(QString("line %1 is wider than the box").arg(lines)));
            const int end = block.position() + line.textStart() + line.textLength();
            if (end < sentence.size())
                QVERIFY2(sentence.at(end - 1) == QChar(' '),
                         qPrintable(QString("line %1 breaks inside a word").arg(lines)));
        }
    }
    QVERIFY(lines > run.size() / 100);

    // Undone, the paste leaves the sentence, each line broken after a blank.
    QTest::keyClick(comment, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->form.comment_text(), sentence);
    const QTextLayout* words = comment->document()->firstBlock().layout();
    QVERIFY(words->lineCount() >= 3);
    for (int i = 0; i + 1 < words->lineCount(); ++i) {
        const QTextLine line = words->lineAt(i);
        QVERIFY2(sentence.at(line.textStart() + line.textLength() - 1) == QChar(' '),
                 qPrintable(QString("line %1 breaks inside a word").arg(i)));
    }
}

// A pasted paragraph of words far longer than the box wraps at its blanks
// on every line, from its first line to its last.
void TestForm::comment_wraps_a_long_paragraph_at_blanks()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    QString words;
    for (int i = 0; words.size() < 20'000; ++i)
        words += QString("word%1 ").arg(i);
    QApplication::clipboard()->setText(words);
    comment->setFocus();
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form->form.comment_text(), words);
    const qreal width = comment->viewport()->width();
    int lines = 0;
    int shown = 0; // characters of the text on the lines so far
    for (QTextBlock block = comment->document()->firstBlock(); block.isValid();
         block = block.next()) {
        comment->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
            const QTextLine line = layout->lineAt(i);
            QVERIFY(line.naturalTextWidth() <= width);
            shown += line.textLength();
            QVERIFY2(words.at(shown - 1) == QChar(' '),
                     qPrintable(QString("line %1 breaks inside a word").arg(lines)));
        }
    }
    QCOMPARE(shown, words.size());
    QVERIFY(lines > words.size() / 40);
}

void TestForm::comment_edits_long_paragraphs_as_one_text_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("keys"); // see the test
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("copied"); // the clipboard's text after, when not null

    // Long paragraphs without a repeating pattern, so that a cursor off by a
    // few characters shows: words and one run without blanks.
    QString words;
    for (int i = 0; words.size() < 3000; ++i)
        words += QString(i % 400 == 399 ? "w%1\n" : "w%1 ").arg(i);
    QString run;
    for (int i = 0; run.size() < 3000; ++i)
        run += QString::number(i);
    for (const auto& [name, t] : {std::pair{"words", words}, std::pair{"no blank", run}}) {
        auto row = [&](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", name, what);
        };
        const QString none;
        row("pasted") << t << QString("") << t << none;
        row("Left from the end") << t << QString("End Left*2500 type:|")
                                 << QString(t).insert(t.size() - 2500, "|") << none;
        row("Right from the start")
            << t << QString("Home Right*2500 type:|") << QString(t).insert(2500, "|") << none;
        row("Backspace from the end")
            << t << QString("End Backspace*2500") << t.chopped(2500) << none;
        row("Delete from the start") << t << QString("Home Delete*2500") << t.mid(2500) << none;
        // Every other character taken, on one parity and on the other.
        QString every_other_back = t;
        QString every_other_back_odd = t.chopped(1);
        QString every_other_forward = t;
        for (int i = 1; i <= 1000; ++i) {
            every_other_back.remove(t.size() - 2 * i, 1);
            every_other_back_odd.remove(t.size() - 1 - 2 * i, 1);
            every_other_forward.remove(i, 1);
        }
        row("Backspace at every other place")
            << t << QString("End Left+Backspace*1000") << every_other_back << none;
        row("Backspace at every other place, shifted")
            << t << QString("End Backspace Left+Backspace*1000") << every_other_back_odd << none;
        row("Delete at every other place")
            << t << QString("Home Right+Delete*1000") << every_other_forward << none;
        row("pasted again in the middle")
            << t << QString("Home Right*1300 Paste") << QString(t).insert(1300, t) << none;
        row("pasted again and undone") << t << QString("Home Right*1500 Paste Undo") << t << none;
        const QString typed = QString("abcdefghij").repeated(80);
        row("long typing in the middle") << t << QString("Home Right*1000 type:" + typed)
                                         << QString(t).insert(1000, typed) << none;
        row("long typing undone") << t << QString("Home Right*1000 type:" + typed + " Undo") << t
                                  << none;
        row("Return in the middle")
            << t << QString("Home Right*1500 Return") << QString(t).insert(1500, "\n") << none;
        row("Return taken back") << t << QString("Home Right*1500 Return Backspace") << t << none;
        row("typing undone") << t << QString("Home Right*1000 type:abcdefgh Undo") << t << none;
        row("paste undone") << t << QString("Undo") << QString("") << none;
        row("paste undone and redone") << t << QString("Undo Redo") << t << none;
        row("selection copied") << t << QString("Home ShiftRight*2500 Copy") << t << t.left(2500);
        row("selection cut") << t << QString("Home Right*100 ShiftRight*2000 Cut")
                             << QString(t).remove(100, 2000) << t.mid(100, 2000);
        row("selection typed over")
            << t << QString("End ShiftLeft*2000 type:x") << t.left(t.size() - 2000) + "x" << none;
    }
    QTest::newRow("line breaks of every kind")
        << QString("a\r\nb\rc") + QChar::ParagraphSeparator + "d" + QChar::LineSeparator + "e"
        << QString("") << QString("a\nb\nc\nd\ne") << QString();
    const QString lines = QString("a line of words\n").repeated(300);
    QTest::newRow("many short lines, Left from the end")
        << lines << QString("End Left*4000 type:|")
        << QString(lines).insert(lines.size() - 4000, "|") << QString();
}

// A pasted paragraph far longer than the box is one text for every key: the
// cursor steps one character at a time, Backspace and Delete take one
// character each, a typed line break is one, and a copy holds what was
// selected, whatever the box does to lay the paragraph out.
void TestForm::comment_edits_long_paragraphs_as_one_text()
{
    QFETCH(QString, pasted);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, copied);
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    paste_into(comment, pasted);
    QString unknown;
    QVERIFY2(press_keys(comment, keys, &unknown), qPrintable("no key named " + unknown));
    QVERIFY2(form->form.comment_text() == expected,
             qPrintable(QString("the comment of %1 characters is not the one expected (%2)")
                            .arg(form->form.comment_text().size())
                            .arg(expected.size())));
    if (!copied.isNull())
        QVERIFY(QApplication::clipboard()->text() == copied);
    // Every block stays short, so that no key lays out a long paragraph.
    for (QTextBlock block = comment->document()->firstBlock(); block.isValid();
         block = block.next())
        QVERIFY(block.length() - 1 <= CommentBox::longest_block);
}

void TestForm::comment_edits_long_clusters_as_the_toolkit_box_does_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("keys"); // as in comment_edits_long_paragraphs_as_one_text
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("copied"); // the clipboard's text after, when not null

    // Marks of every kind in turn, so that a mark out of place shows.
    const QString marks = cluster(u'a', 100'000, true);
    const QString acute = cluster(u'e', 100'000, false);
    const QString before = "words before ";
    const QString in_words = before + marks + " and after";
    const qsizetype after = before.size() + marks.size();
    QString astral(u'o');
    for (int i = 0; i < 2000; ++i)
        astral += QString::fromUcs4(U"\U0001D167"); // a combining mark beyond the BMP
    const QString none;
    QTest::newRow("100,000 marks, pasted") << marks << "" << marks << none;
    QTest::newRow("100,000 acute accents, pasted") << acute << "" << acute << none;
    QTest::newRow("100,000 marks, Backspace thrice at the end")
        << marks << "End Backspace*3" << marks.chopped(3) << none;
    QTest::newRow("100,000 marks, Backspace thrice and undone")
        << marks << "End Backspace*3 Undo" << marks << none;
    QTest::newRow("100,000 marks, a mark typed after them")
        << marks << "End type:\u0302" << marks + u'\u0302' << none;
    QTest::newRow("100,000 marks, a mark typed after them and taken back")
        << marks << "End type:\u0302 Backspace" << marks << none;
    QTest::newRow("100,000 marks, a letter typed after them")
        << marks << "End type:b" << marks + u'b' << none;
    QTest::newRow("100,000 marks, a line break typed after them")
        << marks << "End Return type:b" << marks + "\nb" << none;
    QTest::newRow("100,000 marks, the paste undone and redone")
        << marks << "Undo Redo" << marks << none;
    QTest::newRow("among words, Delete takes the cluster whole")
        << in_words << QString("Home Right*%1 Delete").arg(before.size()) << before + " and after"
        << none;
    QTest::newRow("among words, Shift+Right selects the cluster whole")
        << in_words << QString("Home Right*%1 ShiftRight Copy").arg(before.size()) << in_words
        << marks;
    QTest::newRow("among words, the cluster cut and pasted back")
        << in_words << QString("Home Right*%1 ShiftRight Cut Paste").arg(before.size()) << in_words
        << marks;
    QTest::newRow("among words, Right steps over the cluster at once")
        << in_words << QString("Home Right*%1 type:|").arg(before.size() + 1)
        << QString(in_words).insert(after, u'|') << none;
    QTest::newRow("among words, Left steps onto the cluster's end and its start")
        << in_words << "End Left*10 type:| Left*2 type:|"
        << QString(in_words).insert(after, u'|').insert(before.size(), u'|') << none;
    QTest::newRow("among words, Backspace after the cluster takes its last mark")
        << in_words << "End Left*10 Backspace*2" << QString(in_words).remove(after - 2, 2) << none;
    QTest::newRow("2,000 marks beyond the BMP, Backspace at the end")
        << astral << "End Backspace" << astral.chopped(2) << none;
    QTest::newRow("2,000 marks beyond the BMP, selected and copied")
        << astral << "End ShiftLeft Copy" << astral << astral;
    QTest::newRow("marks typed one by one past the shown part")
        << cluster(u'a', 510, true) << "End type:\u0300\u0301\u0302\u0303\u0304"
        << cluster(u'a', 510, true) + "\u0300\u0301\u0302\u0303\u0304" << none;
    QTest::newRow("marks pasted after the shown part")
        << cluster(u'a', 300, true) << "End Paste"
        << cluster(u'a', 300, true) + cluster(u'a', 300, true) << none;
}

// A grapheme cluster of any length (a letter with marks) is one character
// for every key, as in the toolkit's box: the cursor steps over it at once,
// Delete takes it whole and Backspace its last code point; the text and the
// record hold it exactly. No break cuts a cluster (the shaper would draw a
// dotted circle), and no block holds a cluster longer than the box shows.
void TestForm::comment_edits_long_clusters_as_the_toolkit_box_does()
{
    QFETCH(QString, pasted);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, copied);
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    paste_into(comment, pasted);
    QString unknown;
    QVERIFY2(press_keys(comment, keys, &unknown), qPrintable("no key named " + unknown));
    const QString text = form->form.comment_text();
    qsizetype same = 0;
    while (same < std::min(text.size(), expected.size()) && text[same] == expected[same])
        ++same;
    QVERIFY2(text == expected,
             qPrintable(QString("the comment of %1 characters is not the one expected (%2): "
                                "they differ from %3 on")
                            .arg(text.size())
                            .arg(expected.size())
                            .arg(same)));
    if (!copied.isNull())
        QVERIFY(QApplication::clipboard()->text() == copied);
    for (QTextBlock block = comment->document()->firstBlock(); block.isValid();
         block = block.next()) {
        QVERIFY(block.length() - 1 <= CommentBox::longest_block);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, block.text());
        for (qsizetype from = 0, to = clusters.toNextBoundary(); to >= 0;
             from = to, to = clusters.toNextBoundary())
            QVERIFY2(to - from <= CommentBox::longest_cluster,
                     qPrintable(QString("a cluster of %1 code units in the block at %2")
                                    .arg(to - from)
                                    .arg(block.position())));
    }
    QVERIFY2(!draws_dotted_circle(comment), "a break cuts a cluster: a dotted circle is drawn");

    type_text(form->form.email, "a@b.cd");
    const QByteArray record = form->press_submit();
    QVERIFY2(record.endsWith("\nComment:  " + expected.toUtf8() + "\n\n\n"),
             "the record does not hold the comment as typed");
}

// A mark typed where a block of a long paragraph starts belongs to the
// letter before it, at the end of the block before: the two blocks become
// one (and split again elsewhere), so that the marks show on their letter.
void TestForm::comment_mark_after_a_soft_break_joins_the_cluster_before()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    comment->setFocus();
    QString words;
    for (int i = 0; words.size() < 3000; ++i)
        words += QString("w%1 ").arg(i);
    words.chop(1);
    QApplication::clipboard()->setText(words.replace(' ', 'x'));
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    const QTextBlock second = comment->document()->firstBlock().next();
    QVERIFY(second.isValid());
    // The cursor where a click at the start of the block's first line puts it.
    QTextCursor cursor = comment->textCursor();
    cursor.setPosition(second.position());
    comment->setTextCursor(cursor);
    const int at = second.position() - 1; // in the text, without the soft break
    // No block of the paragraph starts inside a cluster: the marks would
    // show at the start of a line, away from their letter.
    const auto cut_clusters = [comment] {
        int cuts = 0;
        for (QTextBlock block = comment->document()->firstBlock().next(); block.isValid();
             block = block.next()) {
            const QString before = block.previous().text();
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, before + block.text());
            clusters.setPosition(before.size());
            cuts += clusters.isAtBoundary() ? 0 : 1;
        }
        return cuts;
    };
    type_text(comment, "\u0301\u0301");
    QCOMPARE(form->form.comment_text(), QString(words).insert(at, "\u0301\u0301"));
    QCOMPARE(cut_clusters(), 0);
    QVERIFY2(!draws_dotted_circle(comment), "a break cuts a cluster: a dotted circle is drawn");
    QTest::keyClick(comment, Qt::Key_Backspace);
    QCOMPARE(form->form.comment_text(), QString(words).insert(at, "\u0301"));
    QCOMPARE(cut_clusters(), 0);
    QVERIFY(!draws_dotted_circle(comment));
}

void TestForm::comment_shows_what_the_toolkit_box_shows_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a letter and 200 acute accents") << cluster(u'a', 200, false);
    QTest::newRow("a letter and 200 marks of every kind") << cluster(u'a', 200, true);
    QTest::newRow("a letter and 4000 marks of every kind on the third line")
        << "one\ntwo\n" + cluster(u'a', 4000, true);
    QTest::newRow("a letter and 1000 acute accents on the third line, then words")
        << "one\ntwo\n" + cluster(u'o', 1000, false) + " words after it";
    QTest::newRow("words, then a letter and 3000 acute accents, then words")
        << QString("some words before ") + cluster(u'e', 3000, false) + " and after it";
    QTest::newRow("2,000 Arabic characters with blanks")
        << script_words(arabic_letters, 2000, true);
    QTest::newRow("2,000 Arabic characters without a blank")
        << script_words(arabic_letters, 2000, false);
    QTest::newRow("2,000 Hebrew characters with blanks")
        << script_words(hebrew_letters, 2000, true);
    QTest::newRow("3,000 characters of both directions") << mixed_direction(3000, false);
    QTest::newRow("3,000 characters of both directions, in lines") << mixed_direction(3000, true);
}

// Pasted into the comment box and into the toolkit's text box, a text looks
// the same in both, at its end (where the paste leaves the view), at its
// start, and further down, where the comment box ends its first blocks.
void TestForm::comment_shows_what_the_toolkit_box_shows()
{
    QFETCH(QString, text);
    const auto form = shown<Form>();
    QVERIFY(form);
    CommentBox* comment = form->form.comment;
    comment->setCursorWidth(0);
    ReferenceBox reference(comment);
    QVERIFY(QTest::qWaitForWindowExposed(&reference.window));
    paste_into(comment, text);
    reference.box->paste();
    QCOMPARE(form->form.comment_text(), text);
    QCOMPARE(reference.box->toPlainText(), text);
    // At the end, at the start, and on lines 20 to 60 below the start
    // (where the box's first blocks end, in the longer texts).
    for (const char* where : {"end", "start", "line 20", "line 40", "line 60"}) {
        if (QByteArray(where).startsWith("line")) {
            QTest::keyClick(comment, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(reference.box, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < QByteArray(where).mid(5).toInt(); ++i) {
                QTest::keyClick(comment, Qt::Key_Down);
                QTest::keyClick(reference.box, Qt::Key_Down);
            }
        } else if (QByteArray(where) == "start") {
            QTest::keyClick(comment, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(reference.box, Qt::Key_Home, Qt::ControlModifier);
        }
        // Drawn without the cursor, whose width is 0 but whose direction
        // mark shows in a line of both directions.
        const Qt::TextInteractionFlags flags = comment->textInteractionFlags();
        comment->setTextInteractionFlags(Qt::NoTextInteraction);
        reference.box->setTextInteractionFlags(Qt::NoTextInteraction);
        const QImage own = comment->grab().toImage();
        const QImage expected = reference.box->grab().toImage();
        comment->setTextInteractionFlags(flags);
        reference.box->setTextInteractionFlags(flags);
        const QString differs = difference(own, expected);
        if (!differs.isEmpty()) {
            const QString name = QString("%1/comment-%2-%3")
                                     .arg(QDir::tempPath(), QTest::currentDataTag(), where)
                                     .replace(' ', '_');
            own.save(name + "-own.png");
            expected.save(name + "-reference.png");
            QFAIL(qPrintable(QString("at the %1: %2 (%3-*.png)").arg(where, differs, name)));
        }
    }
}

void TestForm::message_line_follows_each_submit()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    QLabel* message = form->form.error_label;
    QCOMPARE(message->text(), QString("Error Goes here"));
    QCOMPARE(message->pos(), QPoint(180, 520));
    QVERIFY(!shows_red(message));

    // A bad address: the red message, and nothing written.
    type_text(form->form.email, "not an address");
    QCOMPARE(form->press_submit(), QByteArray());
    QCOMPARE(message->text(), invalid_message);
    QCOMPARE(message->palette().color(QPalette::WindowText), QColor("red"));
    QVERIFY(shows_red(message));
    QCOMPARE(message->pos(), QPoint(180, 520));
    QVERIFY(message->width() >= message->fontMetrics().horizontalAdvance(invalid_message));
    QCOMPARE(message->font().pointSize(), 10);

    // A good address empties the message line and writes the record.
    form->form.email->clear();
    type_text(form->form.email, "a@b.cd");
    QVERIFY(form->press_submit().startsWith("Full Name:  \nEmail:  a@b.cd\n"));
    QCOMPARE(message->text(), QString());
    QVERIFY(!shows_red(message));
    QCOMPARE(message->pos(), QPoint(180, 520));

    // A bad one again brings the message back.
    form->form.email->clear();
    QCOMPARE(form->press_submit(), QByteArray());
    QCOMPARE(message->text(), invalid_message);
    QVERIFY(shows_red(message));
}

void TestForm::submit_changes_no_field()
{
    const auto form = shown<Form>();
    QVERIFY(form);
    RegistrationForm& f = form->form;
    type_text(f.name, "Keep Me");
    type_text(f.email, "keep@me.io");
    type_text(f.mobile, "555");
    type_text(f.comment, "line\n");
    QTest::mouseClick(form->button("Female"), Qt::LeftButton);
    QTest::mouseClick(form->button("German"), Qt::LeftButton);
    QTest::keyClick(f.country, Qt::Key_Up);

    auto fields = [&] {
        return QStringList{f.name->text(),
                           f.email->text(),
                           f.mobile->text(),
                           f.comment->toPlainText(),
                           f.country->currentText(),
                           QString::number(f.gender),
                           QString::number(f.lang1),
                           QString::number(f.lang2),
                           QString::number(form->button("Male")->isChecked()),
                           QString::number(form->button("Female")->isChecked()),
                           QString::number(form->button("English")->isChecked()),
                           QString::number(form->button("German")->isChecked())};
    };
    const QStringList before = fields();
    QCOMPARE(before.mid(4, 4), QStringList({"Iraq", "2", "0", "1"}));

    const QByteArray first = form->press_submit();
    QVERIFY(first.startsWith("Full Name:  Keep Me\n"));
    QCOMPARE(fields(), before);
    QCOMPARE(form->press_submit(), first); // the same record again

    f.email->setText("bad");
    QCOMPARE(form->press_submit(), QByteArray());
    const QStringList after_bad = fields();
    QCOMPARE(after_bad.mid(0, 2), QStringList({"Keep Me", "bad"}));
    QCOMPARE(after_bad.mid(2), before.mid(2));
}

void TestForm::forms_from_the_launcher_are_independent()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    for (int i = 0; i < 3; ++i)
        click_through_window(launcher->main_window.form_button);
    QTRY_COMPARE(form_windows(launcher->root).size(), 3);
    const QList<QWidget*> windows = form_windows(launcher->root);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    for (QWidget* window : windows) {
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Each window keeps its own entries, typed and clicked through the
    // window system while the others and the launcher are open.
    for (int i = 0; i < 3; ++i) {
        type_text(child<LongLineEdit>(windows[i], "name"), QString("Person %1").arg(i));
        type_text(child<LongLineEdit>(windows[i], "email"), QString("p%1@x.org").arg(i));
    }
    click_through_window(child<QAbstractButton>(windows[1], "Male"));
    QVERIFY(child<QAbstractButton>(windows[1], "Male")->isChecked());
    QVERIFY(!child<QAbstractButton>(windows[0], "Male")->isChecked());
    QVERIFY(!child<QAbstractButton>(windows[2], "Male")->isChecked());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(child<LongLineEdit>(windows[i], "name")->text(), QString("Person %1").arg(i));

    {
        FdCapture capture;
        for (int i = 2; i >= 0; --i)
            click_through_window(child<QAbstractButton>(windows[i], "submit"));
        const QList<QByteArray> lines = capture.text().split('\n');
        QCOMPARE(lines.size(), 3 * 8 + 1);
        QCOMPARE(lines[0], QByteArray("Full Name:  Person 2"));
        QCOMPARE(lines[3], QByteArray("Gender:  Female\tCountry:  Lebanon"));
        QCOMPARE(lines[8], QByteArray("Full Name:  Person 1"));
        QCOMPARE(lines[11], QByteArray("Gender:  Male\tCountry:  Lebanon"));
        QCOMPARE(lines[16], QByteArray("Full Name:  Person 0"));
        QCOMPARE(lines[19], QByteArray("Gender:  Female\tCountry:  Lebanon"));
    }

    // The launcher stays usable: a fourth form opens; closing one form
    // destroys it alone.
    click_through_window(launcher->main_window.form_button);
    QTRY_COMPARE(form_windows(launcher->root).size(), 4);
    QPointer<QWidget> closed = windows[0];
    closed->close();
    QTRY_VERIFY(closed.isNull());
    QCOMPARE(form_windows(launcher->root).size(), 3);
    FdCapture capture;
    click_through_window(child<QAbstractButton>(windows[2], "submit"));
    QVERIFY(capture.text().startsWith("Full Name:  Person 2\n"));
}

void TestForm::modal_tool_blocks_form_windows()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    click_through_window(launcher->main_window.form_button);
    QTRY_COMPARE(form_windows(launcher->root).size(), 1);
    QWidget* window = form_windows(launcher->root).first();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* name = child<LongLineEdit>(window, "name");
    auto* email = child<LongLineEdit>(window, "email");
    auto* country = child<QComboBox>(window, "country");
    auto* male = child<QAbstractButton>(window, "Male");
    auto* english = child<QAbstractButton>(window, "English");
    auto* submit = child<QAbstractButton>(window, "submit");
    type_text(name, "Held");
    type_text(email, "held@x.org");

    QPointer<QWidget> calculator = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(calculator);
    QCOMPARE(calculator->windowTitle(), QString("Zolvane Calculator"));
    QVERIFY(QTest::qWaitForWindowExposed(calculator));

    {
        FdCapture capture;
        for (QWidget* widget : {static_cast<QWidget*>(name), static_cast<QWidget*>(male),
                                static_cast<QWidget*>(english), static_cast<QWidget*>(country),
                                static_cast<QWidget*>(submit)})
            click_through_window(widget);
        click_through_window(launcher->main_window.form_button);
        QCoreApplication::processEvents();
        QCOMPARE(capture.text(), QByteArray());
    }
    QVERIFY(!male->isChecked());
    QVERIFY(!english->isChecked());
    QVERIFY(!country->view()->isVisible());
    QVERIFY(!name->hasFocus());
    QCOMPARE(form_windows(launcher->root).size(), 1);
    QCOMPARE(child<QLabel>(window, "error_label")->text(), QString("Error Goes here"));

    // Once the calculator is closed, the same clicks take effect.
    calculator->close();
    QTRY_VERIFY(calculator.isNull());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    click_through_window(male);
    click_through_window(english);
    QVERIFY(male->isChecked());
    QVERIFY(english->isChecked());
    click_through_window(country);
    QTRY_VERIFY(country->view()->isVisible());
    country->hidePopup();
    QTRY_VERIFY(!country->view()->isVisible());
    FdCapture capture;
    click_through_window(submit);
    QCOMPARE(capture.text(), QByteArray("Full Name:  Held\nEmail:  held@x.org\nMobile:  \n"
                                        "Gender:  Male\tCountry:  Lebanon\n"
                                        "English:  English\tGerman:  \nComment:  \n\n\n"));
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
