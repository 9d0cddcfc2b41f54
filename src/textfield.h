// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLineEdit;

// Gives a single-line text field the width that shows `characters` average
// characters of its own font, plus `extra` pixels, and lifts the toolkit's
// length limit of 32767 characters: what the program shows or the user types
// is kept whole. Set the field's font first.
void fit_text_field(QLineEdit* field, int characters, int extra = 0);
