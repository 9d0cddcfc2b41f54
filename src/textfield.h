// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFont;
class QWidget;

// The width of `characters` average characters of `font`: how the program
// sizes its keys, labels and fields "so many characters wide".
int characters_wide(const QFont& font, int characters);

// Gives a single-line text field (a QLineEdit or a LongLineEdit, which have
// the same frame and margins) the width that shows `characters` average
// characters of its own font, plus `extra` pixels, and lifts QLineEdit's
// length limit of 32767 characters: what the program shows or the user types
// is kept whole. Set the field's font first.
void fit_text_field(QWidget* field, int characters, int extra = 0);
