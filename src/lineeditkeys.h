// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which keys a line edit takes, as QLineEdit takes them, for the long field
// (LongLineEdit): what types text, which keys the field keeps from the
// window's shortcuts, and how a key is shown in its menu. Questions about a
// key alone, apart from the widget that turns keys into edits.

#include <QKeySequence>
#include <QString>

class QKeyEvent;

// Whether a key press types text into the field.
bool types_text(const QKeyEvent* event);
// Whether the field takes the key itself before any shortcut may.
bool taken_before_shortcuts(const QKeyEvent* event);
// The shortcut of a menu entry, as a context menu shows it after a tab.
QString shortcut_text(QKeySequence::StandardKey key);
