// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <Qt>

class QGridLayout;
class QPushButton;
class QWidget;

// The look shared by the calculator's and the lottery's keys: Arial 12 bold,
// black text on the given background, one text line high and seven average
// characters wide.
inline constexpr const char* key_background = "#ced1dc";

void apply_key_style(QPushButton* key, const QString& background = key_background);

// Gives a key of that style another background, its font and size as they are.
void set_key_background(QPushButton* key, const QString& background);

// The grid that holds a board of such keys in `window`: no margins and no
// spacing, and the board kept in the top-left corner however large the
// window is.
QGridLayout* add_key_grid(QWidget* window);

// A key of that style in the cell at `row` and `column` of `grid`, placed in
// its cell as `alignment` says.
QPushButton* add_grid_key(QGridLayout* grid, const QString& text, int row, int column,
                          const QString& background = key_background, Qt::Alignment alignment = {});

// Every button of a tool window takes the keyboard focus from Tab alone: a
// click presses it and leaves the focus where it was, so the user can click
// keys and type into a field in any mix, and Space never repeats a key that
// was clicked. Keyboard users still reach every button by Tab. The keys of
// the style above are made this way already. Buttons that never take the
// focus (the program's own title bar) keep that.
void focus_buttons_by_tab_only(QWidget* window);

// The dark window background of the calculator and the lottery.
void apply_panel_background(QWidget* window);
