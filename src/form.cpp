// SPDX-License-Identifier: GPL-3.0-or-later
#include "form.h"

#include "accessibility.h"
#include "accessibletext.h"
#include "commentbox.h"
#include "fixedsize.h"
#include "handlers.h"
#include "keystyle.h"
#include "longlineedit.h"
#include "textfield.h"
#include "values.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSize>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int label_characters = 20;
constexpr int field_characters = 20;
constexpr int comment_characters = 30;
constexpr int comment_lines = 3;
constexpr int country_characters = 15;
constexpr int submit_characters = 20;
constexpr int submit_padding = 4; // inside the border, on each side
constexpr int submit_border = 1;
constexpr int indicator_spacing = 3; // between a button's indicator and its text

const QString invalid_email_message = "Invalid email address. Please enter a valid email.";

// The toolkit's default font family at normal weight, in the given size.
QFont sized_font(const QWidget* widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    font.setWeight(QFont::Normal);
    return font;
}

int text_width(const QWidget* widget, const QString& text)
{
    return QFontMetrics(widget->font()).horizontalAdvance(text);
}

// A label 20 characters wide, or as wide as its text where that is wider.
QLabel* add_label(QWidget* root, const QString& text, int x, int y, int points)
{
    auto* label = new QLabel(text, root);
    label->setFont(sized_font(root, points));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(
        std::max(characters_wide(label->font(), label_characters), label->sizeHint().width()),
        label->sizeHint().height());
    label->move(content_origin(root) + QPoint(x, y));
    return label;
}

// Where the text of a widget ends (the first column past it), in its
// parent's coordinates: a label centres its text in its width, a radio or
// check button shows it after its indicator and padding; any other widget
// counts as text to its edge.
int end_of_text(const QWidget* left)
{
    if (const auto* label = qobject_cast<const QLabel*>(left))
        return label->x() + (label->width() + text_width(label, label->text()) + 1) / 2;
    if (const auto* button = qobject_cast<const QAbstractButton*>(left)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        const QRect contents = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        return button->x() + contents.left() + text_width(button, button->text());
    }
    return left->x() + left->width();
}

// The free space that keeps a text apart from the control after it: a word
// space of the text's font.
int text_gap(const QWidget* left) { return QFontMetrics(left->font()).horizontalAdvance(' '); }

// Puts `widget` at (x, y) of the window's contents, or as little further
// right as keeps it a gap away from the text of its left neighbour: with
// larger default fonts the layout's positions would make neighbours touch or
// overlap.
void place_beside(const QWidget* left, QWidget* widget, int x, int y)
{
    // The parent is the window, or a group that covers the whole window.
    const QPoint origin = content_origin(widget->window());
    widget->move(std::max(origin.x() + x, end_of_text(left) + text_gap(left)), origin.y() + y);
}

// A one-line field of the form. Tab into a LongLineEdit selects its whole
// text; on an empty field that selects nothing, yet the field reports a
// caret move and a selection change to the screen reader, ahead of the focus
// itself, and Orca then takes the focus as known and says nothing of it. An
// empty field is entered as a click enters it, which looks the same.
class FormField : public LongLineEdit {
public:
    using LongLineEdit::LongLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        if (!text().isEmpty())
            return LongLineEdit::focusInEvent(event);
        QFocusEvent entered(event->type(), Qt::OtherFocusReason);
        LongLineEdit::focusInEvent(&entered);
    }
};

// A text field beside its label, which is its buddy: that names the field for
// a screen reader (the labels carry no "&", so no mnemonic comes with it).
LongLineEdit* add_line_edit(QWidget* root, QLabel* label, const char* object_name, int x, int y)
{
    auto* field = new FormField(root);
    field->setObjectName(object_name);
    fit_text_field(field, field_characters);
    field->setFixedHeight(field->sizeHint().height());
    place_beside(label, field, x, y);
    label->setBuddy(field);
    return field;
}

// A radio or check button at its natural size plus `padding` pixels left and
// right. The gap between indicator and text is kept small so that each
// button's text ends before its right-hand neighbour begins, whatever the
// default font.
void set_button_size(QAbstractButton* button, int padding)
{
    button->setStyleSheet(
        QStringLiteral("%1 { spacing: %2px; padding-left: %3px; padding-right: %3px; }")
            .arg(button->metaObject()->className())
            .arg(indicator_spacing)
            .arg(padding));
    button->setFixedSize(button->sizeHint());
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The e-mail pattern, matched from the start of the text:
//   ^\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b
// Each word boundary is written out over the word characters of every
// script (letters, numeric characters, the underscore) instead of \b, whose
// meaning changed between PCRE2 versions: later ones also count combining
// marks and every connector punctuation as word characters.
QRegularExpression email_pattern()
{
    const QString word = QStringLiteral("[\\p{L}\\p{N}_]");
    const QString boundary = QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(word);
    return QRegularExpression(
        QStringLiteral("^") + boundary +
            QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Z|a-z]{2,}") + boundary,
        QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

RegistrationForm::RegistrationForm(QWidget* root) : root(root)
{
    fix_window_size(root, QSize(600, 700));
    root->setWindowTitle("Registration form");
    create_widgets();
}

void RegistrationForm::create_widgets()
{
    add_label(root, "Registration form", 90, 60, 20);

    name = add_line_edit(root, add_label(root, "Full Name", 80, 130, 10), "name", 240, 130);
    email = add_line_edit(root, add_label(root, "Email", 68, 180, 10), "email", 240, 180);
    mobile = add_line_edit(root, add_label(root, "Mobile Number", 68, 230, 10), "mobile", 240, 230);

    QLabel* comment_label = add_label(root, "Comment", 68, 280, 10);
    comment = new CommentBox(root);
    comment_label->setBuddy(comment);
    // Tab and Shift+Tab move on to the neighbouring controls, as everywhere
    // else in the form; a pasted tab character still goes into the comment.
    comment->setTabChangesFocus(true);
    comment->setObjectName("comment");
    comment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    comment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box fills its background itself, under its frame, and the text area
    // inside paints only the text: at a fractional scale the text area's fill
    // is rounded out to whole device pixels and would cover the frame's edge.
    comment->setBackgroundRole(QPalette::Base);
    comment->setAutoFillBackground(true);
    comment->viewport()->setAutoFillBackground(false);
    {
        const QFontMetrics metrics(comment->font());
        const int inner =
            2 * (comment->frameWidth() + static_cast<int>(comment->document()->documentMargin()));
        // The text box scrolls as soon as its lines reach the last pixel row,
        // so one row more keeps three full lines in view without scrolling.
        comment->setFixedSize(characters_wide(comment->font(), comment_characters) + inner,
                              comment_lines * metrics.lineSpacing() + inner + 1);
    }
    place_beside(comment_label, comment, 240, 280);

    // The choices are grouped under their label's name for a screen reader;
    // the group changes nothing on the screen.
    QLabel* gender_label = add_label(root, "Gender", 70, 370, 10);
    auto* gender_group = new ControlGroup("Gender", root);
    gender_label->setBuddy(gender_group);
    const QWidget* left = gender_label;
    auto* genders = new QButtonGroup(root);
    genders->setExclusive(true);
    auto add_gender = [&](const QString& text, int value, int x, int padding) {
        auto* button = new QRadioButton(text, gender_group);
        button->setObjectName(text);
        set_button_size(button, padding);
        place_beside(left, button, x, 370);
        left = button;
        genders->addButton(button, value);
        QObject::connect(button, &QRadioButton::toggled, root,
                         handler("gender", [this, button, value] {
                             if (button->isChecked())
                                 gender = value;
                         }));
    };
    add_gender("Male", 1, 235, 5);
    add_gender("Female", 2, 290, 20);

    QLabel* country_label = add_label(root, "Country", 70, 420, 10);
    country = new QComboBox(root);
    // A combo box reports its current value as its name; only the label
    // relation tells what it is for.
    country_label->setBuddy(country);
    country->setObjectName("country");
    country->setEditable(false);
    country->addItems({"France", "Iraq", "Lebanon", "New Zealand", "UAE", "UK", "US"});
    country->setCurrentText("Lebanon");
    {
        // The width of the shown text is 15 characters; the style adds its
        // frame and the arrow, as it does for the combo box's own size hint.
        QStyleOptionComboBox option;
        option.initFrom(country);
        option.editable = false;
        option.frame = true;
        option.currentText = country->currentText();
        // Wider where the longest name needs more, so that no choice is cut off.
        int widest = characters_wide(country->font(), country_characters);
        for (int i = 0; i < country->count(); ++i)
            widest = std::max(widest, text_width(country, country->itemText(i)));
        const QSize contents(widest, QFontMetrics(country->font()).height());
        const QSize size =
            country->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, country);
        country->setFixedSize(size.width(), country->sizeHint().height());
    }
    place_beside(country_label, country, 240, 420);

    QLabel* language_label = add_label(root, "Language", 75, 470, 10);
    auto* language_group = new ControlGroup("Language", root);
    language_label->setBuddy(language_group);
    left = language_label;
    auto add_language = [&](const QString& text, int& value, int x) {
        auto* button = new QCheckBox(text, language_group);
        button->setObjectName(text);
        set_button_size(button, 0);
        place_beside(left, button, x, 470);
        left = button;
        QObject::connect(button, &QCheckBox::toggled, root,
                         handler(text == "English" ? "lang1" : "lang2",
                                 [button, &value] { value = button->isChecked() ? 1 : 0; }));
    };
    add_language("English", lang1, 230);
    add_language("German", lang2, 290);

    error_label = new QLabel("Error Goes here", root);
    error_label->setObjectName("error_label");
    error_label->setFont(sized_font(root, 10));
    error_label->move(content_origin(root) + QPoint(180, 520));
    error_label->adjustSize();

    auto* submit_button = new QPushButton("Submit", root);
    submit_button->setObjectName("submit");
    submit_button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background-color: "
                       "black; border: %1px solid black; padding: %2px; }"
                       // A focus mark that stands out from the black button:
                       // the style's own rectangle barely showed on it.
                       "QPushButton:focus { border: 3px solid palette(highlight); }"
                       "QPushButton:pressed { background-color: #404040; }")
            .arg(submit_border)
            .arg(submit_padding));
    submit_button->setFixedSize(std::max(characters_wide(submit_button->font(), submit_characters),
                                         text_width(submit_button, submit_button->text())) +
                                    2 * (submit_padding + submit_border),
                                submit_button->sizeHint().height());
    submit_button->move(content_origin(root) + QPoint(180, 550));
    on_click(submit_button, root, "submit", [this] { submit(); });
    focus_buttons_by_tab_only(root);
}

QString RegistrationForm::comment_text() const
{
    // The box adds no closing line break of its own.
    return comment->text();
}

void RegistrationForm::submit()
{
    const QString name_text = name->text();
    const QString email_text = email->text();
    const QString mobile_text = mobile->text();
    const QString gender_text = gender == 1 ? "Male" : "Female";
    const QString country_text = country->currentText();
    const QString english_text = lang1 == 1 ? "English" : "";
    const QString german_text = lang2 == 1 ? "German" : "";
    const QString comment_value = comment_text();

    const std::optional<QString> message = validate_data(email_text);
    QPalette palette = error_label->palette();
    palette.setColor(QPalette::WindowText, QColor("red"));
    error_label->setPalette(palette);
    error_label->setText(message.value_or(QString()));
    error_label->adjustSize();
    // The message line has no focus, so its change alone is not spoken.
    // The e-mail field is marked as refused. Pressed from the keyboard,
    // "Submit" hands the focus to that field with its text selected, so that
    // the user hears what is wrong and where (the field tells it when it
    // takes the focus) and can type the address again; a click leaves the
    // focus where it was, and the message is announced.
    if (message) {
        mark_refused(email, *message);
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus->objectName() == QLatin1String("submit") && focus->window() == root)
            email->setFocus(Qt::ShortcutFocusReason);
        else
            announce(root, *message);
        return;
    }

    write_console_line({"Full Name: ", utf8(name_text)});
    write_console_line({"Email: ", utf8(email_text)});
    write_console_line({"Mobile: ", utf8(mobile_text)});
    write_console_line({"Gender: ", utf8(gender_text)}, "\t");
    write_console_line({"Country: ", utf8(country_text)});
    write_console_line({"English: ", utf8(english_text)}, "\t");
    write_console_line({"German: ", utf8(german_text)});
    write_console_line({"Comment: ", utf8(comment_value)});
    write_console_line({"\n"});
    announce(root, "The record was sent");
}

std::optional<QString> RegistrationForm::validate_data(const QString& address) const
{
    if (!is_valid_email(address))
        return invalid_email_message;
    return std::nullopt;
}

std::optional<QRegularExpressionMatch> RegistrationForm::is_valid_email(const QString& email)
{
    static const QRegularExpression pattern = email_pattern();
    QRegularExpressionMatch match = pattern.match(email);
    if (!match.hasMatch())
        return std::nullopt;
    return match;
}
