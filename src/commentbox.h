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
// the user's character. A soft break lies where the box's wrapping ends a
// screen line, so that a pasted or typed paragraph shows as the toolkit's
// box shows it; an edit before it later moves no soft break, and the lines
// of the block it ends then end there, one line early, where the toolkit's
// box would carry them on. (With the box not yet laid out, and in a pasted
// text farther than 100,000 characters from its ends, whose lines would
// cost a millisecond a block to lay out, a soft break lies after a blank
// where one is near, or else at a fixed place; in words, the lines after
// it take the toolkit's wrapping again within a line or two.)
// A soft break lies only where a grapheme cluster starts (one inside a
// cluster would cut it, and the shaper would draw the marks after it on a
// dotted circle), and in a run of Arabic letters preferably where no two
// letters join, so that the letters keep their forms.
// Every edit is followed, in the same undo step, by the splits and joins
// that keep every block near the edit within bounds (`balance`).
//
// Long clusters: one letter can carry any number of combining marks, and
// the toolkit lays such a cluster out in a time that grows with the square
// of its length (about 90 ms a paint at 10,000 marks), and cuts it every
// 4,096 characters, drawing a dotted circle there. The box shows the first
// `longest_cluster` code units of a cluster; marks stack away from their
// letter, and from 256 on, further marks change no pixel of the three
// lines in view. The rest of the cluster is no character of the document:
// it is held aside (`hidden`), named by a property of the format of the
// cluster's shown characters, and `text`, a copy and the record give it in its
// place. The cursor steps over the cluster whole and Delete takes it whole,
// as in the toolkit's box; Backspace after it takes its last code point.
//
// Pasting: on Wayland, with nothing on the clipboard, the toolkit hands the
// text box a clipboard offer that lists no format at all, and Qt 6.4's text
// control reads the first format of that empty list and crashes. Every way
// in (Ctrl+V, Shift+Insert, the middle button, the context menu, a drop)
// goes through `insertFromMimeData`, which here takes nothing from a source
// that offers no format.

#include <QFont>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextOption>

#include <functional>
#include <vector>

class QKeyEvent;
class QMimeData;
class QTextBlock;
class QTextCursor;

// The font, options and width of the box's lines (no width: no wrapping).
struct Lines {
    QFont font;
    QTextOption option;
    qreal width = 0;
};

class CommentBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommentBox(QWidget* parent = nullptr);

    // Most characters of one block; a longer paragraph is split softly.
    static constexpr int longest_block = 1024;
    // Most code units of one grapheme cluster that the box shows.
    static constexpr int longest_cluster = 512;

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
    static bool cluster_start_between(const QTextBlock& block, const QTextBlock& next);
    QString text_between(int from, int to) const;
    void insert_text(QTextCursor& cursor, const QString& text);
    // A cluster of a paragraph cut short: where its shown part lies in the
    // paragraph as shown, and its hidden rest.
    struct Cut {
        qsizetype start;
        qsizetype end;
        int rest;
    };
    QString cut_long_clusters(QStringView paragraph, std::vector<Cut>& cuts);
    static void insert_shown(QTextCursor& cursor, QStringView shown, qsizetype from, qsizetype to,
                             std::vector<Cut>::const_iterator& cut,
                             std::vector<Cut>::const_iterator cuts_end,
                             const QTextCharFormat& plain);
    Lines screen_lines() const;
    void contents_changed(int position, int removed, int added);
    void balance();
    void settle_clusters(const QTextBlock& block, QTextCursor& edit,
                         const std::function<void()>& begin);
    bool take_hidden_back(QTextCursor& cursor);

    // The hidden rests of long clusters: the first `size` code units of
    // `text` (a Backspace shares the text of the rest it shortens). Never
    // shrinks: the undo history may bring any of them back.
    struct Rest {
        QString text;
        qsizetype size;
    };
    std::vector<Rest> hidden;
    int hide(const QString& rest, qsizetype size);
    QStringView rest_text(int index) const;
    // A run of characters that carry the index of a hidden rest, and the
    // place the rest goes (document positions).
    struct RestPlace {
        int index;
        int start;
        int end;
        int place;
    };
    static std::vector<RestPlace> rest_places(const QTextBlock& block);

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
