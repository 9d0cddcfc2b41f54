// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The form's comment box: a QPlainTextEdit that wraps its lines at word
// boundaries, with two guards around the toolkit's text box.
//
// Pasting: on Wayland, with nothing on the clipboard, the toolkit hands the
// text box a clipboard offer that lists no format at all, and Qt 6.4's text
// control reads the first format of that empty list and crashes. Every way
// in (Ctrl+V, Shift+Insert, the middle button, the context menu, a drop)
// goes through `insertFromMimeData`, which here takes nothing from a source
// that offers no format.
//
// Wrapping: Qt's wrap mode "at word boundaries, or anywhere when a word is
// longer than the line" takes time quadratic in the length of a run of
// characters with no place to break, on every change: 14 ms per key at
// 10,000 such characters, 0.2 s at 40,000, 3 s at 160,000. Breaking anywhere
// takes linear time, as the word wrap does on ordinary text. So the box
// wraps at word boundaries while every run without a blank is short, and
// anywhere while the text holds a longer one: such a run is broken anywhere
// in both modes, and only the words of the rest may then be broken too.

#include <QPlainTextEdit>

class QMimeData;

class CommentBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommentBox(QWidget* parent = nullptr);

    // Longest run of characters without white space that still wraps at
    // word boundaries.
    static constexpr int longest_word = 200;

    // Whether the box breaks its lines anywhere at present (see above).
    bool wraps_anywhere() const { return anywhere; }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void contents_changed(int position, int removed, int added);
    void set_anywhere(bool on);

    bool anywhere = false;
};
