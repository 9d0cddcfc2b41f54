// SPDX-License-Identifier: GPL-3.0-or-later
#include "keystyle.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int key_characters = 7;
constexpr int key_padding = 4; // inside the border, on each side
constexpr int key_border = 1;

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
    key->setFixedSize(key_characters * metrics.averageCharWidth() + extra,
                      metrics.height() + extra);
}

void set_key_background(QPushButton* key, const QString& background)
{
    // A style sheet, so the background shows whatever the widget style.
    key->setStyleSheet(QStringLiteral("QPushButton { color: black; background-color: %1;"
                                      " border: %2px solid #6b6f7c; padding: 0px; }"
                                      "QPushButton:pressed { background-color: #a9acb6; }")
                           .arg(background)
                           .arg(key_border));
}

void apply_panel_background(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor("#595e6d"));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}
