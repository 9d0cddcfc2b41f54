// SPDX-License-Identifier: GPL-3.0-or-later
#include "linewindow.h"

#include "linebuffer.h"
#include "unitscan.h"

#include <QFontMetrics>
#include <QStringView>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>

namespace {

// How far the window reaches beyond the view on each side, in widths of the
// view: enough for the cursor to move and the view to scroll without a new
// layout on every key.
constexpr int window_views = 2;

// A tab reaches the next tab stop of the whole line, counted from the
// line's start; after a tab, the text is on a stop again. A window with a
// tab in it therefore begins at the previous tab (or the text's start), so
// that its tabs are as wide as in the whole text. Where that lies further
// back than this, the stops are counted from the last multiple of this many
// characters before the tab: the same for every window, so a tab keeps its
// width however the view moves.
constexpr int tab_origin_reach = 4096;

bool keeps_with_previous(QChar c) { return c.isLowSurrogate() || c.isMark(); }

} // namespace

LineWindow::LineWindow(const LineBuffer& buffer) : buffer(buffer) {}

void LineWindow::set_font(const QFont& new_font)
{
    font = new_font;
    valid = false;
    tall_height = -1;
}

namespace {

// Up to here, a text is as tall as its font, whichever font draws it.
constexpr char32_t last_of_latin = 0x24f;
// A text up to this long is measured whole, as a line edit measures it.
constexpr int measured_whole = 4096;

template <class Each> void for_each_tall(const QString& text, Each each)
{
    // Most texts have none: found out first in plain passes.
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype from =
        skip_units_up_to(units, 0, text.size(), static_cast<char16_t>(last_of_latin));
    if (std::none_of(units + from, units + text.size(),
                     [](char16_t u) { return u > last_of_latin; }))
        return;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= last_of_latin)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            each(char32_t(c.unicode()));
        }
    }
}

} // namespace

void LineWindow::note_change(int position, const QString& removed, const QString& inserted)
{
    // A line edit keeps its view where it was, counted in pixels from the
    // line's left end. That end is the text's start in a text read from left
    // to right, and its end in one read from right to left: there, a change
    // before the character at the view's edge leaves that character where it
    // was, and the view keeps to it.
    if (buffer.is_right_to_left() && position < view_anchor) {
        const int removed_length = static_cast<int>(removed.size());
        view_anchor = view_anchor >= position + removed_length
                          ? view_anchor - removed_length + static_cast<int>(inserted.size())
                          : position;
    }
    // With none counted, the removed text has none to take away: a result
    // of a million digits replacing as long a sum is not read again.
    if (!tall_characters.isEmpty())
        for_each_tall(removed, [&](char32_t c) {
            const auto found = tall_characters.find(c);
            if (found != tall_characters.end() && --found.value() == 0) {
                tall_characters.erase(found);
                tall_order.erase(std::find(tall_order.begin(), tall_order.end(), c));
                tall_height = -1;
            }
        });
    for_each_tall(inserted, [&](char32_t c) {
        if (tall_characters[c]++ == 0) {
            tall_order.push_back(c);
            tall_height = -1;
        }
    });
}

void LineWindow::measure_tall()
{
    if (tall_height >= 0)
        return;
    QString sample;
    for (const char32_t c : tall_order)
        sample += QString::fromUcs4(&c, 1);
    tall_height = 0;
    if (sample.isEmpty())
        return;
    tall_height = QFontMetrics(font).boundingRect(sample).height();
}

int LineWindow::text_height()
{
    const QFontMetrics fm(font);
    const QString& preedit = buffer.preedit();
    if (buffer.size() <= measured_whole)
        return std::max(fm.height(), fm.boundingRect(buffer.text() + preedit).height());
    measure_tall();
    int height = std::max(fm.height(), tall_height);
    if (valid)
        height = std::max(height, fm.boundingRect(text_layout.text() + preedit).height());
    return height;
}

void LineWindow::set_preedit_formats(const QList<QTextLayout::FormatRange>& formats)
{
    preedit_formats = formats;
    valid = false;
}

void LineWindow::text_changed()
{
    valid = false;
    view_anchor = std::min(view_anchor, buffer.size());
}

bool LineWindow::reaches_left() const
{
    return buffer.is_right_to_left() ? to == buffer.size() : from == 0;
}

bool LineWindow::reaches_right() const
{
    return buffer.is_right_to_left() ? from == 0 : to == buffer.size();
}

// The characters [start, stop) as laid out: each run of more marks than
// twice `kept_marks` with only its first and last `kept_marks` marks.
void LineWindow::lay_out(int start, int stop)
{
    from = start;
    to = stop;
    elisions.clear();
    const QString shown = buffer.shown(start, stop);
    QString text;
    const int size = static_cast<int>(shown.size());
    int copied = 0;
    for (int i = 0; i < size; ++i) {
        if (!shown.at(i).isMark())
            continue;
        int run_end = i + 1;
        while (run_end < size && shown.at(run_end).isMark())
            ++run_end;
        if (run_end - i > 2 * kept_marks) {
            text += QStringView(shown).mid(copied, i + kept_marks - copied);
            const int left_out = run_end - i - 2 * kept_marks;
            elisions.push_back({start + i + kept_marks, left_out, static_cast<int>(text.size())});
            copied = run_end - kept_marks;
        }
        i = run_end - 1;
    }
    if (elisions.empty())
        text = shown;
    else
        text += QStringView(shown).mid(copied);
    text_layout.setText(text);
    text_layout.setFont(font);
    QTextOption option;
    // The whole text's direction, which a piece of it may not show.
    option.setTextDirection(buffer.is_right_to_left() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    text_layout.setTextOption(option);
    text_layout.setCacheEnabled(true);
    const int cursor = buffer.cursor();
    if (!buffer.preedit().isEmpty() && cursor >= start && cursor <= stop) {
        const int at = to_layout(cursor);
        text_layout.setPreeditArea(at, buffer.preedit());
        QList<QTextLayout::FormatRange> formats = preedit_formats;
        for (QTextLayout::FormatRange& range : formats)
            range.start += at;
        text_layout.setFormats(formats);
    } else {
        text_layout.setPreeditArea(-1, QString());
        text_layout.clearFormats();
    }
    text_layout.beginLayout();
    const QTextLine line = text_layout.createLine();
    text_layout.endLayout();
    line_ascent = qRound(line.ascent());
    valid = true;
}

int LineWindow::to_layout(int position) const
{
    int index = position - from;
    for (const Elision& e : elisions) {
        if (position <= e.start)
            break;
        index -= std::min(position, e.start + e.length) - e.start;
    }
    return index;
}

int LineWindow::to_buffer(int index) const
{
    int position = from + index;
    for (const Elision& e : elisions) {
        if (index < e.layout_at)
            break;
        position += e.length;
    }
    return position;
}

qreal LineWindow::x(int position) const { return layout_x(to_layout(position)); }

int LineWindow::cursor_x() const
{
    const int preedit_shift = buffer.preedit().isEmpty() ? 0 : buffer.preedit_cursor();
    return qRound(layout_x(to_layout(buffer.cursor()) + preedit_shift));
}

bool LineWindow::covers(int position, int need) const
{
    if (!valid || position < from || position > to)
        return false;
    const qreal at = x(position);
    const qreal width = text_layout.lineAt(0).naturalTextWidth();
    return (reaches_left() || at >= need) && (reaches_right() || width - at >= need);
}

void LineWindow::ensure_around(int position, int need)
{
    if (covers(position, need))
        return;
    const QString& text = buffer.text();
    const int size = buffer.size();
    position = std::clamp(position, 0, size);
    const int average = std::max(1, QFontMetrics(font).averageCharWidth());
    int reach = std::max(64, 2 * need / average);
    for (;;) {
        int start = std::max(0, position - reach);
        int stop = std::min(size, position + reach);
        const qsizetype tab = QStringView(text).mid(start, stop - start).indexOf(u'\t');
        if (tab >= 0) {
            const int first_tab = start + static_cast<int>(tab);
            const int back = std::max(0, first_tab - tab_origin_reach);
            const qsizetype previous =
                QStringView(text).mid(back, first_tab - back).lastIndexOf(u'\t');
            int origin = 0;
            if (previous >= 0)
                origin = back + static_cast<int>(previous) + 1;
            else if (back > 0)
                origin = first_tab / tab_origin_reach * tab_origin_reach;
            start = std::min(start, origin);
        }
        // A character and its combining marks, or a surrogate pair, stay whole.
        while (start > 0 && keeps_with_previous(text.at(start)))
            --start;
        while (stop < size && keeps_with_previous(text.at(stop)))
            ++stop;
        lay_out(start, stop);
        if ((start == 0 && stop == size) || covers(position, need))
            return;
        reach *= 2;
    }
}

void LineWindow::ensure(int view_width)
{
    ensure_around(buffer.cursor(), window_views * view_width + margin);
}

int LineWindow::held_scroll() const { return qRound(x(view_anchor)) + view_offset; }

// A line edit's horizontal scrolling, reckoned in the window: the view keeps
// its place while the cursor is in it, follows the cursor to the nearer edge
// when it leaves, and shows the end of the text at the edge rather than
// empty room. A text shorter than the view stands at its reading start: the
// left edge, or the right one for a right-to-left text.
int LineWindow::scroll_for(int cursor_x, int width) const
{
    int scroll = 0;
    if (view_anchor >= from && view_anchor <= to)
        scroll = held_scroll();
    else if ((view_anchor < buffer.cursor()) != buffer.is_right_to_left())
        scroll = cursor_x - width; // the view is far away: the cursor comes in at the right
    else
        scroll = cursor_x + 1; // or at the left
    const int width_used = qRound(text_layout.lineAt(0).naturalTextWidth()) + 1;
    if (reaches_left() && reaches_right() && width_used <= width)
        return buffer.is_right_to_left() ? width_used - width + 1 : 0;
    if (cursor_x - scroll >= width)
        return cursor_x - width + 1;
    if (cursor_x - scroll < 0 && (!reaches_right() || scroll < width_used))
        return cursor_x;
    if (reaches_right() && width_used - scroll < width)
        return width_used - width + 1;
    if (reaches_left())
        return std::max(0, scroll);
    return scroll;
}

void LineWindow::remember_scroll(int scroll)
{
    const QTextLine line = text_layout.lineAt(0);
    view_anchor = to_buffer(line.xToCursor(std::max(0, scroll), QTextLine::CursorOnCharacter));
    view_offset = scroll - qRound(x(view_anchor));
}

int LineWindow::position_at(int local_x, int view_width, QTextLine::CursorPosition mode)
{
    ensure(view_width);
    int need = window_views * view_width + margin;
    for (;;) {
        ensure_around(view_anchor, need);
        const int px = held_scroll() + local_x;
        const qreal width = text_layout.lineAt(0).naturalTextWidth();
        if ((px >= 0 || reaches_left()) && (px <= width || reaches_right()))
            return to_buffer(text_layout.lineAt(0).xToCursor(px, mode));
        need = std::max(need * 2, std::abs(local_x) * 2);
    }
}
