// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"

#include "accessibility.h"
#include "evaluator.h"
#include "eventfilter.h"
#include "fixedsize.h"
#include "handlers.h"
#include "keystyle.h"
#include "longlineedit.h"
#include "textfield.h"

#include <QFont>
#include <QGridLayout>
#include <QHash>
#include <QPushButton>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

constexpr int display_characters = 20;
constexpr int display_padding = 50; // on each side

// What a screen reader says for a key: its meaning, where the key's text
// alone would be read as a letter, as punctuation or not at all.
QString key_name(const QString& text)
{
    static const QHash<QString, QString> names = {
        {"/", "divide"},
        {"*", "multiply"},
        {"-", "minus"},
        {"+", "plus"},
        {".", "decimal point"},
        {"^", "power"},
        {"//", "floor divide"},
        {"\u221A", "square root"},
        {")", "close parenthesis"},
        {"=", "equals"},
        {"C", "delete last character"},
        {"Clear", "clear the display"},
    };
    const QString bare = text.trimmed();
    return names.value(bare, bare);
}

// A result as it is spoken: in full when short, otherwise its length and
// beginning.
QString spoken_result(const QString& shown) { return "Result: " + spoken_text(shown.trimmed()); }

// What a key did to the display, as it is spoken: the display itself when it
// is short and sounds different from before; otherwise what the key added or
// removed, then the display, so that a key on a long display or one that
// removes a blank is not heard as nothing ("7 added: a number of 30104
// digits, ...", "space removed: error").
QString spoken_key(const QString& before, const QString& after)
{
    if (after.isEmpty())
        return spoken_text(after);
    if (after.size() <= spoken_length && after.trimmed() != before.trimmed())
        return after;
    const auto named = [](const QString& piece) {
        return piece.trimmed().isEmpty() ? QStringLiteral("space") : piece.trimmed();
    };
    const QString now = spoken_text(after.trimmed());
    if (after.size() > before.size() && after.startsWith(before))
        return named(after.mid(before.size())) + " added: " + now;
    if (before.size() > after.size() && before.startsWith(after))
        return named(before.mid(after.size())) + " removed: " + now;
    return now;
}

} // namespace

CalculatorGUI::CalculatorGUI(QWidget* root) : root(root)
{
    apply_panel_background(root);
    root->setWindowTitle("Zolvane Calculator");
    fix_window_size(root, QSize(325, 250));
    create_widgets();
}

void CalculatorGUI::create_widgets()
{
    QGridLayout* grid = add_key_grid(root);

    expression_field = new LongLineEdit(root);
    QFont font("Arial", 12);
    font.setBold(true);
    // Latin text needs no shaping; without it the display takes and paints
    // a result of a million digits in about half the time.
    font.setStyleStrategy(QFont::PreferNoShaping);
    expression_field->setFont(font);
    expression_field->setAccessibleName("Expression");
    expression_field->setAccessibleDescription(
        "Type an expression or build it with the keys; the equals key replaces it with its value");
    // Results are shown in full: an integer may have a million digits.
    fit_text_field(expression_field, display_characters, 2 * display_padding);
    grid->addWidget(expression_field, 0, 0, 1, 4, Qt::AlignCenter);
    // Return and the keypad's Enter do what " = " does.
    on_enter_key(expression_field, handler("equal_press", [this] { equal_press(); }));

    auto add_key = [&](const QString& text, int row, int column, const QString& background,
                       const char* name, auto action) {
        QPushButton* key = add_grid_key(grid, text, row, column, background, Qt::AlignCenter);
        key->setAccessibleName(key_name(text));
        // What a key does to the display is heard; " = " tells its result.
        if (text != " = ")
            QObject::connect(key, &QPushButton::pressed, root,
                             [this] { display_before_key = expression(); });
        on_click(key, root, name, action);
        if (text != " = ")
            QObject::connect(key, &QPushButton::clicked, root, [this] {
                announce(root, spoken_key(display_before_key, expression()));
                display_before_key.clear();
            });
    };

    const QString list_keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0"};
    int index = 0;
    for (const QString& character : list_keys) {
        add_key(" " + character + " ", 2 + index / 4, index % 4, key_background, "press",
                [this, character] { press(character); });
        ++index;
    }
    add_key("Clear", 5, 1, "#ddb1de", "clear", [this] { clear(); });
    add_key("C", 5, 2, "#c3e1f1", "clear_last", [this] { clear_last(); });
    add_key("+", 5, 3, key_background, "press", [this] { press("+"); });
    add_key(".", 6, 0, key_background, "press", [this] { press("."); });
    add_key("^", 6, 1, key_background, "press", [this] { press("**"); });
    add_key("//", 6, 2, key_background, "press", [this] { press("//"); });
    add_key("\u221A", 7, 0, key_background, "press", [this] { press("math.sqrt("); });
    add_key(")", 7, 1, key_background, "press", [this] { press(")"); });
    add_key(" = ", 7, 2, "red", "equal_press", [this] { equal_press(); });
}

QString CalculatorGUI::expression() const { return expression_field->text(); }

void CalculatorGUI::set_expression(const QString& text)
{
    // The insertion point keeps its place unless the new text is shorter.
    const int position = expression_field->cursorPosition();
    expression_field->setText(text);
    expression_field->setCursorPosition(std::min(position, static_cast<int>(text.size())));
}

void CalculatorGUI::press(const QString& num) { set_expression(expression() + num); }

void CalculatorGUI::clear() { set_expression(QString()); }

void CalculatorGUI::clear_last()
{
    QString text = expression();
    if (text.isEmpty())
        return;
    // One whole character: a surrogate pair goes together.
    qsizetype cut = text.size() - 1;
    if (cut > 0 && text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    set_expression(text);
}

void CalculatorGUI::equal_press()
{
    // The display's own UTF-16 text, without a converted copy of it.
    const QString text = expression();
    const std::optional<Number> outcome =
        evaluate_expression(std::u16string_view(QStringView(text).utf16(), text.size()));
    set_expression(QString::fromStdString(outcome_text(outcome)));
    announce(root, spoken_result(expression()));
}
