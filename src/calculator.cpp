// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"

#include "accessibility.h"
#include "evaluator.h"
#include "fixedsize.h"
#include "handlers.h"
#include "keystyle.h"
#include "longlineedit.h"
#include "textfield.h"

#include <QFont>
#include <QGridLayout>
#include <QHash>
#include <QObject>
#include <QPushButton>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

// What the display's text is made of, kept up to date by each change to it,
// so that a keypad key can say what the display holds without reading a
// text of millions of characters: how many of its characters are not
// digits, and where they stand while they are few enough for a number.
class NumberShape : public QObject {
public:
    explicit NumberShape(LineBuffer* buffer) : QObject(buffer), buffer(buffer)
    {
        connect(buffer, &LineBuffer::changed, this,
                [this](int position, const QString& removed, const QString& inserted) {
                    note(position, removed, inserted);
                });
        recount();
    }

    // How many digits the text has when it is one number, as
    // digits_of_number tells it.
    std::optional<qsizetype> digits() const
    {
        if (others > most_in_number)
            return std::nullopt;
        // The text with each run of digits as one digit has the same shape.
        QString skeleton;
        int at = 0;
        for (const int place : places) {
            if (place > at)
                skeleton += u'0';
            skeleton += buffer->text().at(place);
            at = place + 1;
        }
        if (buffer->size() > at)
            skeleton += u'0';
        if (!digits_of_number(skeleton))
            return std::nullopt;
        return buffer->size() - others;
    }

private:
    // A sign, a point, an exponent's letter and its sign.
    static constexpr qsizetype most_in_number = 4;
    static bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
    static bool is_other_unit(char16_t unit) { return static_cast<char16_t>(unit - u'0') > 9; }
    static qsizetype count_others(QStringView text)
    {
        // A result of a million digits is counted after every evaluation.
        // Blocks of a fixed length, each counted in 16 bits, are what the
        // compiler vectorises at -O2 (a loop of unknown length it leaves as
        // it is): some 8 times faster than one plain pass.
        constexpr qsizetype block = 64;
        const auto* units = text.utf16();
        const qsizetype size = text.size();
        qsizetype others = 0;
        qsizetype i = 0;
        for (; i + block <= size; i += block) {
            std::uint16_t in_block = 0;
            for (qsizetype j = 0; j < block; ++j)
                in_block += static_cast<std::uint16_t>(is_other_unit(units[i + j]));
            others += in_block;
        }
        for (; i < size; ++i)
            others += is_other_unit(units[i]) ? 1 : 0;
        return others;
    }

    void recount()
    {
        const QString& text = buffer->text();
        places.clear();
        others = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (!is_digit(text.at(i)) && ++others <= most_in_number)
                places.push_back(i);
        }
        if (others > most_in_number)
            places.clear();
    }

    // The characters other than digits that the change took away: counted
    // in the removed text, or, where that is longer than what the change
    // kept (a result replacing a long sum), as those the text had less those
    // it kept.
    qsizetype removed_others(int position, const QString& removed, const QString& inserted) const
    {
        const QStringView text(buffer->text());
        const qsizetype kept_after = position + inserted.size();
        if (removed.size() <= text.size() - inserted.size())
            return count_others(removed);
        return others - count_others(text.first(position)) - count_others(text.sliced(kept_after));
    }

    void note(int position, const QString& removed, const QString& inserted)
    {
        const bool had_places = others <= most_in_number;
        const qsizetype new_others = count_others(inserted);
        const qsizetype old_others = removed_others(position, removed, inserted);
        others += new_others - old_others;
        if (others > most_in_number) {
            places.clear();
            return;
        }
        if (!had_places) { // the few left are somewhere in the text
            recount();
            return;
        }
        const auto shift = static_cast<int>(inserted.size() - removed.size());
        const auto removed_end = position + static_cast<int>(removed.size());
        std::vector<int> moved;
        for (const int place : places) {
            if (place < position)
                moved.push_back(place);
            else if (place >= removed_end)
                moved.push_back(place + shift);
        }
        for (int i = 0; new_others > 0 && i < inserted.size(); ++i)
            if (!is_digit(inserted.at(i)))
                moved.push_back(position + i);
        std::sort(moved.begin(), moved.end());
        places = std::move(moved);
    }

    LineBuffer* buffer;
    qsizetype others = 0;
    std::vector<int> places;
};

// A result as it is spoken: in full when short, otherwise its length and
// beginning.
QString spoken_result(const QString& shown) { return "Result: " + spoken_text(shown.trimmed()); }

// What a key did to the display, as it is spoken: the display itself when it
// is short and sounds different from before; otherwise what the key added or
// removed, then the display, so that a key on a long display or one that
// removes a blank is not heard as nothing ("7 added: a number of 30104
// digits, ...", "space removed: error"). The change is the one the display
// reported, and `digits` its digit count as a number (NumberShape), so a key
// on a display of millions of characters reads none of them.
QString spoken_key(const CalculatorGUI::KeyChange& change, const QString& after,
                   std::optional<qsizetype> digits)
{
    if (after.isEmpty())
        return spoken_text(after);
    const bool short_texts =
        after.size() <= spoken_length && change.removed.size() <= spoken_length;
    if (short_texts) {
        const QString before = after.left(change.position) + change.removed +
                               after.mid(change.position + change.inserted.size());
        if (after.trimmed() != before.trimmed())
            return after;
    }
    const auto named = [](const QString& piece) {
        return piece.trimmed().isEmpty() ? QStringLiteral("space") : piece.trimmed();
    };
    QString now = short_texts ? spoken_text(after.trimmed()) : spoken_text(after, digits);
    if (!change.inserted.isEmpty() && change.removed.isEmpty())
        return named(change.inserted) + " added: " + now;
    if (!change.removed.isEmpty() && change.inserted.isEmpty())
        return named(change.removed) + " removed: " + now;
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
    // Return and the keypad's Enter do nothing here: only " = " evaluates.

    auto* shape = new NumberShape(&expression_field->buffer());
    QObject::connect(&expression_field->buffer(), &LineBuffer::changed, root,
                     [this](int position, const QString& removed, const QString& inserted) {
                         key_change = {position, removed, inserted};
                     });
    auto add_key = [&](const QString& text, int row, int column, const QString& background,
                       const char* name, auto action) {
        QPushButton* key = add_grid_key(grid, text, row, column, background, Qt::AlignCenter);
        key->setAccessibleName(key_name(text));
        // What a key does to the display is heard; " = " tells its result.
        if (text != " = ")
            QObject::connect(key, &QPushButton::pressed, root, [this] { key_change = {}; });
        on_click(key, root, name, action);
        if (text != " = ")
            QObject::connect(key, &QPushButton::clicked, root, [this, shape] {
                announce(root, spoken_key(key_change, expression(), shape->digits()));
                key_change = {};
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

QString CalculatorGUI::expression() const { return expression_field->buffer().text(); }

void CalculatorGUI::set_expression(const QString& text)
{
    // The insertion point keeps its place unless the new text is shorter.
    LineBuffer& display = expression_field->buffer();
    const int position = display.cursor();
    display.set_text(text);
    display.set_cursor_position(std::min(position, display.size()));
}

// The keys change the text at its end only, which costs the same whatever
// the text's length: no copy of the text, and no comparison with the old one.
void CalculatorGUI::press(const QString& num) { expression_field->buffer().append(num); }

void CalculatorGUI::clear() { set_expression(QString()); }

void CalculatorGUI::clear_last() { expression_field->buffer().remove_last(); }

void CalculatorGUI::equal_press()
{
    // The display's own UTF-16 text, without a converted copy of it.
    const QString text = expression();
    const std::optional<Number> outcome =
        evaluate_expression(std::u16string_view(QStringView(text).utf16(), text.size()));
    set_expression(QString::fromStdString(outcome_text(outcome)));
    announce(root, spoken_result(expression()));
}
