// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The form's comment box: a QPlainTextEdit that wraps its lines at word
// boundaries, holds a text of any length at a steady cost per key, and
// guards the toolkit's paste.
//
// Length: the toolkit's text box lays out a whole paragraph on every change
// and on every blink of the cursor, so a pasted paragraph of ten million
// characters costs seconds per key and keeps a core busy. The box therefore
// holds a long paragraph as blocks of at most `longest_block` characters.
// The break between two such blocks is soft: it is no character of the
// user's text (`text` and a copied selection leave it out), the cursor
// steps over it as over nothing, and Backspace and Delete beside it remove
// the user's character. A soft break lies after a blank where one is near,
// so on screen it ends a line where the wrap could have ended it; in a run
// without blanks it lies at a fixed place and ends one line early there.
// Every edit is followed, in the same undo step, by the splits and joins
// that keep every block near the edit within bounds (`balance`).
//
// Pasting: on Wayland, with nothing on the clipboard, the toolkit hands the
// text box a clipboard offer that lists no format at all, and Qt 6.4's text
// control reads the first format of that empty list and crashes. Every way
// in (Ctrl+V, Shift+Insert, the middle button, the context menu, a drop)
// goes through `insertFromMimeData`, which here takes nothing from a source
// that offers no format.

#include <QPlainTextEdit>

class QKeyEvent;
class QMimeData;
class QTextBlock;

class CommentBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommentBox(QWidget* parent = nullptr);

    // Most characters of one block; a longer paragraph is split softly.
    static constexpr int longest_block = 1024;

    // The text as the user entered it: soft breaks left out, every line
    // break a plain "\n", no-break spaces kept.
    QString text() const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Whether the block begins at a soft break (it continues the paragraph
    // of the block before it).
    static bool continues(const QTextBlock& block);
    QString text_between(int from, int to) const;
    void contents_changed(int position, int removed, int added);
    void balance();

    // Document positions that the edits since the last `balance` touched.
    int dirty_from = -1;
    int dirty_to = -1;
    // How many changes the document has had.
    int changes = 0;
    // The kind, end and change count of the last key's edit, which the
    // next key's edit of the same kind at the same place joins.
    enum class Edit { other, typed, backward, forward, paragraph, line };
    static Edit plain_edit(const QKeyEvent* event);
    Edit last_edit = Edit::other;
    int last_edit_end = -1;
    int last_edit_changes = -1;
    // Set while `balance` edits, whose own changes need no balancing.
    bool balancing = false;
};
