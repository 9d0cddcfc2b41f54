// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class LongLineEdit;
class QWidget;

// The calculator: a display holding the expression text and a keypad that
// edits it; " = " replaces the text with its value.
class CalculatorGUI {
public:
    explicit CalculatorGUI(QWidget* root);

    void create_widgets();
    void press(const QString& num);
    void clear();
    void clear_last();
    void equal_press();

    // The expression text is the display's own text: typing changes it at
    // once, and setting it shows at once.
    QString expression() const;
    void set_expression(const QString& text);

    QWidget* root;
    LongLineEdit* expression_field = nullptr;
    // What the last key press did to the display, to tell it to a screen
    // reader without keeping a copy of a text of millions of characters.
    struct KeyChange {
        int position = 0;
        QString removed;
        QString inserted;
    };
    KeyChange key_change;
};
