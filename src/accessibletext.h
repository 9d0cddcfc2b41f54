// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Accessible interfaces of the program's own for its single-line text fields
// (the form's QLineEdits and the long field, LongLineEdit, through one
// interface over a small adapter of each kind) and its choice boxes, in
// place of the toolkit's. Qt 6.4's own mislead a
// screen reader: a text field reports its text attributes in empty runs
// (the run at an offset starts and ends there), from which Orca cuts the
// field's text one character short ("1 selected." for a selected "12"); it
// never answers when asked for the word or the sentence at the end of the
// text (the program hangs); and a choice box that cannot be typed in shows
// no text, so Orca says no value when the user comes to it, nor when Down
// changes it.

#include <QAccessible>
#include <QString>

class QObject;

// The piece of `text` that `boundary` delimits at, before or after `offset`,
// and its bounds, as a text interface reports it. Words and sentences are
// the toolkit's (QTextBoundaryFinder): a run of word characters, of blanks,
// or a mark, is a piece; a line is the whole text, or when longer than
// spoken_length no text (empty, both bounds at the offset); a longer piece
// comes in pieces of that length. At the end of the text, the
// piece at the offset is the last one (not so for a character). Where there
// is no piece, the text is empty and both bounds are -1.
enum class Piece { before, at, after };
QString text_piece(const QString& text, int offset, QAccessible::TextBoundaryType boundary,
                   Piece which, int* start, int* end);

// The program's interface for `object` of class `class_name` where the
// toolkit's would mislead or is missing (a QLineEdit, a LongLineEdit, a
// QComboBox that cannot be typed in), or null.
QAccessibleInterface* text_accessible(const QString& class_name, QObject* object);

// Marks a text field's text as refused, and why: a screen reader hears why
// first in the field's description, while the field holds that text.
void mark_refused(QWidget* field, const QString& why);

// Makes a text field tell a screen reader of its selection so that coming
// to the field and leaving it are each heard once: the selection that Tab
// makes, and the one that leaving drops, are not heard besides the field
// itself. Installed once, for the whole application.
void keep_selection_over_focus_changes();
