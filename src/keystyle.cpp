// SPDX-License-Identifier: GPL-3.0-or-later
#include "keystyle.h"

#include "textfield.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int key_characters = 7;
constexpr int key_padding = 4; // inside the border, on each side
constexpr int key_border = 1;
// The focused key's border grows inwards, inside the key's fixed size, and
// turns black: against the key's own border and background it stands out by
// at least 4 : 1 on every key colour, where the style's dotted focus
// rectangle showed barely at all.
constexpr int focus_border = 3;

QFont key_font()
{
    QFont font("Arial", 12);
    font.setBold(true);
    return font;
}

} // namespace

void apply_key_style(QPushButton* key, const QString& background)
{
    const QFont font = key_font();
    key->setFont(font);
    set_key_background(key, background);
    const QFontMetrics metrics(font);
    const int extra = 2 * (key_padding + key_border);
    key->setFixedSize(characters_wide(font, key_characters) + extra, metrics.height() + extra);
    key->setFocusPolicy(Qt::TabFocus);
}

void focus_buttons_by_tab_only(QWidget* window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->focusPolicy() != Qt::NoFocus) // a title bar's buttons stay out of the way
            button->setFocusPolicy(Qt::TabFocus);
}

void set_key_background(QPushButton* key, const QString& background)
{
    // A style sheet, so the background shows whatever the widget style.
    key->setStyleSheet(QStringLiteral("QPushButton { color: black; background-color: %1;"
                                      " border: %2px solid #6b6f7c; padding: 0px; }"
                                      "QPushButton:focus { border: %3px solid black; }"
                                      "QPushButton:pressed { background-color: #a9acb6; }")
                           .arg(background)
                           .arg(key_border)
                           .arg(focus_border));
}

QGridLayout* add_key_grid(QWidget* window)
{
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return grid;
}

QPushButton* add_grid_key(QGridLayout* grid, const QString& text, int row, int column,
                          const QString& background, Qt::Alignment alignment)
{
    auto* key = new QPushButton(text, grid->parentWidget());
    apply_key_style(key, background);
    grid->addWidget(key, row, column, alignment);
    return key;
}

void apply_panel_background(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor("#595e6d"));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}
