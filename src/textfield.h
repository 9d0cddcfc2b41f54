// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFont;
class QWidget;

// The width of `characters` average characters of `font`: how the program
// sizes its keys, labels and boxes "so many characters wide".
int characters_wide(const QFont& font, int characters);

// Gives a single-line text field (a QLineEdit or a LongLineEdit, which have
// the same frame and margins) the width that shows `characters` average
// characters of its own font inside its frame and margins, with room for the
// cursor after them, plus `extra` pixels; a character of typed text counts
// as wide as the digit 0 (or the font's average, where that is wider). Lifts
// QLineEdit's length limit of 32767 characters: what the program shows or
// the user types is kept whole. Set the field's font first.
void fit_text_field(QWidget* field, int characters, int extra = 0);
