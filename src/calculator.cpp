// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"

#include "evaluator.h"
#include "handlers.h"
#include "keystyle.h"
#include "textfield.h"

#include <QFont>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

constexpr int display_characters = 20;
constexpr int display_padding = 50; // on each side

} // namespace

CalculatorGUI::CalculatorGUI(QWidget* root) : root(root)
{
    apply_panel_background(root);
    root->setWindowTitle("Zolvane Calculator");
    root->setFixedSize(325, 250);
    create_widgets();
}

void CalculatorGUI::create_widgets()
{
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    expression_field = new QLineEdit(root);
    QFont font("Arial", 12);
    font.setBold(true);
    // Latin text needs no shaping; without it the display takes and paints
    // a result of a million digits in about half the time.
    font.setStyleStrategy(QFont::PreferNoShaping);
    expression_field->setFont(font);
    // Results are shown in full: an integer may have a million digits.
    fit_text_field(expression_field, display_characters, 2 * display_padding);
    grid->addWidget(expression_field, 0, 0, 1, 4, Qt::AlignCenter);

    auto add_key = [&](const QString& text, int row, int column, const QString& background,
                       const char* name, auto action) {
        auto* key = new QPushButton(text, root);
        apply_key_style(key, background);
        grid->addWidget(key, row, column, Qt::AlignCenter);
        QObject::connect(key, &QPushButton::clicked, root, handler(name, action));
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
    const std::optional<Number> outcome = evaluate_expression(expression().toStdString());
    set_expression(QString::fromStdString(outcome_text(outcome)));
}
