// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The laid-out stretch of the long field's text: a window of the buffer's
// text around the insertion point, a few widths of the field wide, and the
// view's place in it.
//
// Laying out a whole text of millions of characters on every change is what
// makes a QLineEdit slow with long texts; the field lays out only this
// window, and the cursor's pixel place, the horizontal scrolling and the
// character under the mouse are all worked out in it. A window is laid out
// so that every pixel in it is where the whole text's layout would put it:
// it never cuts a character from its combining marks, it lays out with the
// whole text's direction, and it begins where the tab stops of the whole
// text begin.
//
// One exception: a character with more than 2 x `kept_marks` combining marks
// is laid out with only its first and its last `kept_marks` marks. Such a
// character is one grapheme, which the cursor passes whole; marks stacked
// on it beyond the first few dozen lie far above or below the line and are
// clipped, so the field shows what the whole character shows. (Marks that
// do not stack, overlays and hooks drawn again on one place, are drawn fewer
// times, a little lighter where their edges are smoothed; marks that no font
// has, drawn as boxes side by side, reach beyond the view from either end,
// though up to a pixel's fraction away from where the whole character puts
// them.) Laying out all of tens of thousands of marks takes seconds, and the
// toolkit's shaping itself stops placing marks beyond a few thousand. A
// position among the left-out marks is one inside the character, where the
// toolkit puts every position inside one character: at the character's end.

#include <QFont>
#include <QHash>
#include <QList>
#include <QTextLayout>

#include <vector>

class LineBuffer;

class LineWindow {
public:
    explicit LineWindow(const LineBuffer& buffer);

    // How far the cursor's caret rectangle reaches left of its pixel place
    // (the caret is drawn there, and its blink repainted), and the window's
    // room beyond the view on each side, in pixels, besides its widths of
    // the view.
    static constexpr int caret_reach = 5;
    static constexpr int margin = 32;
    // The marks of a long run of combining marks laid out at each end.
    static constexpr int kept_marks = 128;

    void set_font(const QFont& font);
    // Each change to the buffer's text, as the buffer reports it.
    void note_change(int position, const QString& removed, const QString& inserted);
    // How tall the whole text's bounding box is in the font, as a line edit
    // takes it for its line (taller than the font where a fallback font
    // draws some of its characters), with the preedit text and the laid-out
    // window; a long text is judged by the window and by one of each of its
    // characters beyond Latin.
    int text_height();
    void set_preedit_formats(const QList<QTextLayout::FormatRange>& formats);
    void invalidate() { valid = false; }
    // After the text changed: the view keeps a place inside it.
    void text_changed();

    // The window laid out around the cursor, wide enough for a view of
    // `view_width` pixels to scroll in either direction.
    void ensure(int view_width);
    void ensure_around(int position, int need);
    bool is_valid() const { return valid; }
    int start() const { return from; }
    int end() const { return to; }
    // Between positions of the buffer and of the window's layout, which
    // leaves out the middle of long runs of marks (a position there is the
    // layout's position where they were left out).
    int to_layout(int position) const;
    int to_buffer(int index) const;
    int ascent() const { return line_ascent; }
    QTextLayout& layout() { return text_layout; }
    const QTextLayout& layout() const { return text_layout; }

    // Pixels in the window's layout.
    qreal x(int position) const;
    int cursor_x() const;
    // The scroll that shows the cursor at `cursor_x` in a view `width` wide,
    // as a line edit scrolls; remember_scroll keeps it for the next.
    int scroll_for(int cursor_x, int width) const;
    void remember_scroll(int scroll);
    // The position at `x` pixels from the view's left edge.
    int position_at(int x, int view_width, QTextLine::CursorPosition mode);

private:
    void lay_out(int start, int stop);
    bool covers(int position, int need) const;
    int held_scroll() const;
    // Whether the window reaches the left or right end of the whole text's
    // line (its start or its end, as the text's direction puts them).
    bool reaches_left() const;
    bool reaches_right() const;
    void measure_tall();
    qreal layout_x(int index) const { return text_layout.lineAt(0).cursorToX(index); }

    // A run of marks left out of the layout: the marks [start, start +
    // length) of the buffer, and where they would be in the layout.
    struct Elision {
        int start;
        int length;
        int layout_at;
    };
    std::vector<Elision> elisions;

    const LineBuffer& buffer;
    QFont font;
    QList<QTextLayout::FormatRange> preedit_formats;
    // The text's characters beyond Latin, each with how often it comes,
    // in the order they came; and the height of one of each, once asked.
    QHash<char32_t, int> tall_characters;
    std::vector<char32_t> tall_order;
    int tall_height = -1;
    QTextLayout text_layout;
    int from = 0;
    int to = 0;
    bool valid = false;
    int line_ascent = 0;

    // The view: the character at the field's left edge and how many pixels
    // of the text before that edge lie left of it, as the last paint left them.
    int view_anchor = 0;
    int view_offset = 0;
};
