// SPDX-License-Identifier: GPL-3.0-or-later
#include "longlineedit.h"

#include "accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// QLineEdit's own space between its contents rectangle and its text.
constexpr int horizontal_margin = 2;
constexpr int vertical_margin = 1;

// How far the laid-out window reaches beyond the view on each side, in
// widths of the view: enough for the cursor to move and the view to scroll
// without a new layout on every key.
constexpr int window_views = 2;

// Around the cursor, how much of the text an input method sees.
constexpr int surrounding_reach = 1024;

bool keeps_with_previous(QChar c) { return c.isLowSurrogate() || c.isMark(); }

// The length of the common beginning of two texts, by blocks first.
qsizetype common_prefix(const QString& a, const QString& b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    constexpr qsizetype block = 4096;
    qsizetype at = 0;
    while (at + block <= limit &&
           std::memcmp(a.constData() + at, b.constData() + at, block * sizeof(QChar)) == 0)
        at += block;
    while (at < limit && a.at(at) == b.at(at))
        ++at;
    return at;
}

qsizetype common_suffix(const QString& a, const QString& b, qsizetype limit)
{
    constexpr qsizetype block = 4096;
    qsizetype n = 0;
    while (n + block <= limit &&
           std::memcmp(a.constData() + a.size() - n - block, b.constData() + b.size() - n - block,
                       block * sizeof(QChar)) == 0)
        n += block;
    while (n < limit && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

// Whether a key press types text into the field: a printable character
// (also one outside the Basic Multilingual Plane, a private-use one, or a
// format character such as a zero-width joiner), but not what Ctrl or
// Ctrl+Shift make of a letter, which are shortcuts; Ctrl with Alt is AltGr
// on some layouts and types.
bool types_text(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

QString shortcut_text(QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        return {};
    return u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent)
{
    // As QLineEdit sets itself up.
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_KeyCompression);
    setMouseTracking(true);
    setAttribute(Qt::WA_MacShowFocusRect);
    mouse_y_threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
}

LongLineEdit::~LongLineEdit() = default;

// ---------------------------------------------------------------------------
// Geometry and the laid-out window

void LongLineEdit::init_style_option(QStyleOptionFrame* option) const
{
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect LongLineEdit::contents_rect() const
{
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

QRect LongLineEdit::line_rect() const
{
    // As tall as the font, or as the laid-out text where that is taller (an
    // emoji from a fallback font).
    const QRect r = contents_rect();
    const QFontMetrics fm = fontMetrics();
    int height = fm.height();
    if (window.valid)
        height = std::max(height, fm.boundingRect(window.layout.text() + preedit).height());
    return {r.x() + horizontal_margin, r.y() + (r.height() - height + 1) / 2,
            r.width() - 2 * horizontal_margin, height};
}

int LongLineEdit::view_width() const { return std::max(1, line_rect().width()); }

QString LongLineEdit::shown_piece(int from, int to) const
{
    // As QLineEdit shows them: control characters and line or paragraph
    // separators as spaces, so that no font draws a box for them.
    QString piece = content.mid(from, to - from);
    for (QChar& c : piece) {
        if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QChar(0x20);
    }
    return piece;
}

void LongLineEdit::lay_out(int from, int to) const
{
    window.start = from;
    window.end = to;
    QTextLayout& layout = window.layout;
    layout.setText(shown_piece(from, to));
    layout.setFont(font());
    QTextOption option;
    const bool whole = from == 0 && to == content.size();
    option.setTextDirection(whole ? Qt::LayoutDirectionAuto : layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    if (!preedit.isEmpty() && cursor >= from && cursor <= to) {
        layout.setPreeditArea(cursor - from, preedit);
        QList<QTextLayout::FormatRange> formats = preedit_formats;
        for (QTextLayout::FormatRange& range : formats)
            range.start += cursor - from;
        layout.setFormats(formats);
    } else {
        layout.setPreeditArea(-1, QString());
        layout.clearFormats();
    }
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    window.ascent = qRound(line.ascent());
    window.valid = true;
}

qreal LongLineEdit::window_x(int position) const
{
    return window.layout.lineAt(0).cursorToX(position - window.start);
}

bool LongLineEdit::window_covers(int position, int need) const
{
    if (!window.valid || position < window.start || position > window.end)
        return false;
    const qreal x = window_x(position);
    const qreal width = window.layout.lineAt(0).naturalTextWidth();
    return (window.start == 0 || x >= need) && (window.end == content.size() || width - x >= need);
}

void LongLineEdit::ensure_window_around(int position, int need) const
{
    if (window_covers(position, need))
        return;
    const int size = static_cast<int>(content.size());
    position = std::clamp(position, 0, size);
    const int average = std::max(1, fontMetrics().averageCharWidth());
    int reach = std::max(64, 2 * need / average);
    for (;;) {
        int from = std::max(0, position - reach);
        int to = std::min(size, position + reach);
        // A character and its combining marks, or a surrogate pair, stay whole.
        while (from > 0 && keeps_with_previous(content.at(from)))
            --from;
        while (to < size && keeps_with_previous(content.at(to)))
            ++to;
        lay_out(from, to);
        if ((from == 0 && to == size) || window_covers(position, need))
            return;
        reach *= 2;
    }
}

void LongLineEdit::ensure_window() const
{
    ensure_window_around(cursor, window_views * view_width() + 32);
}

int LongLineEdit::cursor_x_in_window() const
{
    return qRound(window_x(cursor + (preedit.isEmpty() ? 0 : preedit_cursor)));
}

int LongLineEdit::held_scroll() const { return qRound(window_x(view_anchor)) + view_offset; }

// QLineEdit's horizontal scrolling, reckoned in the window: the view keeps
// its place while the cursor is in it, follows the cursor to the nearer edge
// when it leaves, and shows the end of the text at the right edge rather
// than empty room.
int LongLineEdit::scroll_for(int cursor_x) const
{
    const int width = view_width();
    int scroll = 0;
    if (view_anchor >= window.start && view_anchor <= window.end)
        scroll = held_scroll();
    else // the view is far away: the cursor comes in at the nearer edge
        scroll = view_anchor < cursor ? cursor_x - width : cursor_x + 1;
    const bool reaches_end = window.end == content.size();
    const int width_used = qRound(window.layout.lineAt(0).naturalTextWidth()) + 1;
    if (window.start == 0 && reaches_end && width_used <= width)
        return 0;
    if (cursor_x - scroll >= width)
        return cursor_x - width + 1;
    if (cursor_x - scroll < 0 && (!reaches_end || scroll < width_used))
        return cursor_x;
    if (reaches_end && width_used - scroll < width)
        return width_used - width + 1;
    if (window.start == 0)
        return std::max(0, scroll);
    return scroll;
}

void LongLineEdit::remember_scroll(int scroll)
{
    const QTextLine line = window.layout.lineAt(0);
    view_anchor = window.start + line.xToCursor(std::max(0, scroll), QTextLine::CursorOnCharacter);
    view_offset = scroll - qRound(window_x(view_anchor));
}

int LongLineEdit::position_at(int x, QTextLine::CursorPosition mode) const
{
    ensure_window();
    const int local = x - (contents_rect().x() + horizontal_margin);
    const int size = static_cast<int>(content.size());
    int need = window_views * view_width() + 32;
    for (;;) {
        ensure_window_around(view_anchor, need);
        const int px = held_scroll() + local;
        const qreal width = window.layout.lineAt(0).naturalTextWidth();
        if ((px >= 0 || window.start == 0) && (px <= width || window.end == size))
            return window.start + window.layout.lineAt(0).xToCursor(px, mode);
        need = std::max(need * 2, std::abs(local) * 2);
    }
}

int LongLineEdit::cursorPositionAt(const QPoint& pos) const
{
    return position_at(pos.x(), QTextLine::CursorBetweenCharacters);
}

QRect LongLineEdit::cursorRect() const
{
    ensure_window();
    const int cursor_x = cursor_x_in_window();
    const int scroll = scroll_for(cursor_x);
    QStyleOptionFrame option;
    init_style_option(&option);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    const QRect line = line_rect();
    const int height = qRound(window.layout.lineAt(0).height()) + 1;
    return {line.x() + cursor_x - scroll - 5, line.y(), width + 9, height};
}

// Cursor boundaries (characters, words) depend only on the text near a
// position: a stretch around it is asked, widened while the answer lies at
// its edge.
int LongLineEdit::next_boundary(int position, QTextLayout::CursorMode mode) const
{
    const int size = static_cast<int>(content.size());
    if (position >= size)
        return position;
    for (int reach = 256;; reach *= 4) {
        int from = std::max(0, position - 32);
        while (from > 0 && keeps_with_previous(content.at(from)))
            --from;
        const int to = std::min(size, position + reach);
        QTextLayout piece(shown_piece(from, to), font());
        const int found = from + piece.nextCursorPosition(position - from, mode);
        if (found < to || to == size)
            return found;
    }
}

int LongLineEdit::previous_boundary(int position, QTextLayout::CursorMode mode) const
{
    const int size = static_cast<int>(content.size());
    if (position <= 0)
        return 0;
    for (int reach = 256;; reach *= 4) {
        const int from = std::max(0, position - reach);
        const int to = std::min(size, position + 32);
        QTextLayout piece(shown_piece(from, to), font());
        const int found = from + piece.previousCursorPosition(position - from, mode);
        if (found > from || from == 0)
            return found;
    }
}

// ---------------------------------------------------------------------------
// The value and its editing

QString LongLineEdit::selectedText() const
{
    return hasSelectedText() ? content.mid(sel_start, sel_end - sel_start) : QString();
}

void LongLineEdit::setText(const QString& text)
{
    if (!preedit.isEmpty())
        QGuiApplication::inputMethod()->reset();
    internal_deselect();
    const QString old = content;
    content = text.isNull() ? QString(QLatin1String("")) : text;
    history.clear();
    undo_state = 0;
    cursor = static_cast<int>(content.size());
    text_dirty = old != content;
    const bool changed = text_dirty;
    finish_change(false);
    if (changed && QAccessible::isActive()) {
        const qsizetype prefix = common_prefix(old, content);
        const qsizetype suffix =
            common_suffix(old, content, std::min(old.size(), content.size()) - prefix);
        text_changed_here(static_cast<int>(prefix), old.mid(prefix, old.size() - prefix - suffix),
                          content.mid(prefix, content.size() - prefix - suffix));
    }
}

void LongLineEdit::clear()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->reset();
    sel_start = 0;
    sel_end = static_cast<int>(content.size());
    remove_selected_text();
    separate();
    finish_change(false);
}

void LongLineEdit::setCursorPosition(int position)
{
    if (position <= content.size())
        move_cursor(std::max(0, position), false);
}

void LongLineEdit::setSelection(int start, int length)
{
    commit_preedit();
    const int size = static_cast<int>(content.size());
    if (start < 0 || start > size)
        return;
    if (length > 0) {
        if (start == sel_start && start + length == sel_end && cursor == sel_end)
            return;
        sel_start = start;
        sel_end = std::min(start + length, size);
        cursor = sel_end;
    } else if (length < 0) {
        if (start == sel_end && start + length == sel_start && cursor == sel_start)
            return;
        sel_start = std::max(start + length, 0);
        sel_end = start;
        cursor = sel_start;
    } else if (sel_start != sel_end) {
        sel_start = 0;
        sel_end = 0;
        cursor = start;
    } else {
        cursor = start;
        emit_cursor_position_changed();
        return;
    }
    selection_changed_here();
    emit_cursor_position_changed();
}

void LongLineEdit::selectAll()
{
    sel_start = sel_end = cursor = 0;
    move_cursor(static_cast<int>(content.size()), true);
}

void LongLineEdit::deselect()
{
    internal_deselect();
    finish_change();
}

void LongLineEdit::insert(const QString& text)
{
    remove_selected_text();
    internal_insert(text);
    finish_change();
}

void LongLineEdit::backspace()
{
    if (hasSelectedText()) {
        remove_selected_text();
    } else if (cursor > 0) {
        --cursor;
        if (cursor > 0 && content.at(cursor).isLowSurrogate() &&
            content.at(cursor - 1).isHighSurrogate()) {
            internal_delete(true);
            --cursor;
        }
        internal_delete(true);
    }
    finish_change();
}

void LongLineEdit::del()
{
    if (hasSelectedText()) {
        remove_selected_text();
    } else {
        int n = next_boundary(cursor, QTextLayout::SkipCharacters) - cursor;
        while (n-- > 0)
            internal_delete(false);
    }
    finish_change();
}

void LongLineEdit::home(bool mark) { move_cursor(0, mark); }

void LongLineEdit::end(bool mark) { move_cursor(static_cast<int>(content.size()), mark); }

void LongLineEdit::cursorForward(bool mark, int steps)
{
    int c = cursor;
    for (; steps > 0; --steps)
        c = next_boundary(c, QTextLayout::SkipCharacters);
    for (; steps < 0; ++steps)
        c = previous_boundary(c, QTextLayout::SkipCharacters);
    move_cursor(c, mark);
}

void LongLineEdit::cursorBackward(bool mark, int steps) { cursorForward(mark, -steps); }

void LongLineEdit::cursorWordForward(bool mark)
{
    move_cursor(next_boundary(cursor, QTextLayout::SkipWords), mark);
}

void LongLineEdit::cursorWordBackward(bool mark)
{
    move_cursor(previous_boundary(cursor, QTextLayout::SkipWords), mark);
}

void LongLineEdit::cut()
{
    if (hasSelectedText()) {
        copy();
        del();
    }
}

void LongLineEdit::copy_to(QClipboard::Mode mode) const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, mode);
}

void LongLineEdit::paste_from(QClipboard::Mode mode)
{
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (!clip.isEmpty() || hasSelectedText()) {
        separate(); // a paste is an undo step of its own
        insert(clip);
        separate();
    }
}

void LongLineEdit::delete_selected()
{
    if (!hasSelectedText())
        return;
    QGuiApplication::inputMethod()->reset();
    remove_selected_text();
    separate();
    finish_change();
}

void LongLineEdit::undo()
{
    internal_undo();
    finish_change();
}

void LongLineEdit::redo()
{
    internal_redo();
    finish_change();
}

void LongLineEdit::move_cursor(int position, bool mark)
{
    commit_preedit();
    if (position != cursor)
        separate();
    if (mark) {
        int fixed = cursor;
        if (sel_end > sel_start && cursor == sel_start)
            fixed = sel_end;
        else if (sel_end > sel_start && cursor == sel_end)
            fixed = sel_start;
        sel_start = std::min(fixed, position);
        sel_end = std::max(fixed, position);
    } else {
        internal_deselect();
    }
    cursor = position;
    if (mark || sel_dirty) {
        sel_dirty = false;
        selection_changed_here();
    }
    emit_cursor_position_changed();
}

void LongLineEdit::internal_deselect()
{
    sel_dirty = sel_dirty || sel_end > sel_start;
    sel_start = sel_end = 0;
}

void LongLineEdit::add_command(Command command, int separator_position)
{
    history.erase(history.begin() + undo_state, history.end());
    if (separator_pending && undo_state > 0 && history.back().type != Command_type::separator)
        history.push_back({Command_type::separator,
                           separator_position < 0 ? cursor : separator_position,
                           {},
                           sel_start,
                           sel_end});
    separator_pending = false;
    // A run of characters typed, backspaced or deleted one after another is
    // one command: undo never stops inside such a run.
    if (!history.empty()) {
        Command& last = history.back();
        const auto length = static_cast<int>(last.text.size());
        if (command.type == last.type && command.type == Command_type::insert &&
            last.position + length == command.position) {
            last.text += command.text;
            undo_state = static_cast<int>(history.size());
            return;
        }
        if (command.type == last.type && command.type == Command_type::remove &&
            command.position + command.text.size() == last.position) {
            last.text.prepend(command.text);
            last.position = command.position;
            undo_state = static_cast<int>(history.size());
            return;
        }
        if (command.type == last.type && command.type == Command_type::remove_forward &&
            command.position == last.position) {
            last.text += command.text;
            undo_state = static_cast<int>(history.size());
            return;
        }
    }
    history.push_back(std::move(command));
    undo_state = static_cast<int>(history.size());
}

void LongLineEdit::internal_insert(const QString& text)
{
    if (hasSelectedText())
        add_command({Command_type::set_selection, cursor, {}, sel_start, sel_end});
    if (text.isEmpty())
        return;
    const int at = cursor;
    // QLineEdit notes the cursor after the first character where an insert
    // begins a new undo step; redo puts it back there.
    add_command({Command_type::insert, at, text, -1, -1}, at + 1);
    content.insert(at, text);
    cursor = at + static_cast<int>(text.size());
    text_dirty = true;
    text_changed_here(at, {}, text);
}

void LongLineEdit::internal_delete(bool was_backspace)
{
    if (cursor >= content.size())
        return;
    if (hasSelectedText())
        add_command({Command_type::set_selection, cursor, {}, sel_start, sel_end});
    const QString removed(content.at(cursor));
    add_command({was_backspace ? Command_type::remove : Command_type::remove_forward, cursor,
                 removed, -1, -1});
    content.remove(cursor, 1);
    text_dirty = true;
    text_changed_here(cursor, removed, {});
}

void LongLineEdit::remove_selected_text()
{
    if (sel_start >= sel_end || sel_end > content.size())
        return;
    separate();
    add_command({Command_type::set_selection, cursor, {}, sel_start, sel_end});
    const QString removed = content.mid(sel_start, sel_end - sel_start);
    const bool cursor_at_start = sel_start <= cursor && cursor < sel_end;
    add_command({cursor_at_start ? Command_type::delete_selection : Command_type::remove_selection,
                 sel_start, removed, -1, -1});
    content.remove(sel_start, sel_end - sel_start);
    if (cursor > sel_start)
        cursor -= std::min(cursor, sel_end) - sel_start;
    const int at = sel_start;
    internal_deselect();
    text_dirty = true;
    text_changed_here(at, removed, {});
}

namespace {

// Where one undo or redo step ends, by the kinds of two neighbouring
// commands: a step is a run of one kind of edit together with the selection
// it replaced, as QLineEdit takes it.
bool is_plain_edit(int type) { return type < 4; } // separator, insert, remove, delete

} // namespace

void LongLineEdit::internal_undo()
{
    if (!isUndoAvailable())
        return;
    internal_deselect();
    while (undo_state > 0) {
        const Command& command = history[--undo_state];
        const auto length = static_cast<int>(command.text.size());
        switch (command.type) {
        case Command_type::insert:
            content.remove(command.position, length);
            cursor = command.position;
            text_changed_here(command.position, command.text, {});
            break;
        case Command_type::set_selection:
            sel_start = command.sel_start;
            sel_end = command.sel_end;
            cursor = command.position;
            break;
        case Command_type::remove:
        case Command_type::remove_selection:
            content.insert(command.position, command.text);
            cursor = command.position + length;
            text_changed_here(command.position, {}, command.text);
            break;
        case Command_type::remove_forward:
        case Command_type::delete_selection:
            content.insert(command.position, command.text);
            cursor = command.position;
            text_changed_here(command.position, {}, command.text);
            break;
        case Command_type::separator:
            continue;
        }
        if (undo_state > 0) {
            const int type = static_cast<int>(command.type);
            const int next = static_cast<int>(history[undo_state - 1].type);
            if (next != type && is_plain_edit(next) &&
                (is_plain_edit(type) || next == static_cast<int>(Command_type::separator)))
                break;
        }
    }
    text_dirty = true;
    emit_cursor_position_changed();
}

void LongLineEdit::internal_redo()
{
    if (!isRedoAvailable())
        return;
    internal_deselect();
    while (undo_state < static_cast<int>(history.size())) {
        const Command& command = history[undo_state++];
        const auto length = static_cast<int>(command.text.size());
        switch (command.type) {
        case Command_type::insert:
            content.insert(command.position, command.text);
            cursor = command.position + length;
            text_changed_here(command.position, {}, command.text);
            break;
        case Command_type::set_selection:
        case Command_type::separator:
            sel_start = command.sel_start;
            sel_end = command.sel_end;
            cursor = command.position;
            break;
        case Command_type::remove:
        case Command_type::remove_forward:
        case Command_type::remove_selection:
        case Command_type::delete_selection:
            content.remove(command.position, length);
            sel_start = sel_end = 0;
            cursor = command.position;
            text_changed_here(command.position, command.text, {});
            break;
        }
        if (undo_state < static_cast<int>(history.size())) {
            const int type = static_cast<int>(command.type);
            const int next = static_cast<int>(history[undo_state].type);
            const int separator = static_cast<int>(Command_type::separator);
            if (next != type && is_plain_edit(type) && next != separator &&
                (is_plain_edit(next) || type == separator))
                break;
        }
    }
    sel_dirty = true;
    text_dirty = true;
    emit_cursor_position_changed();
}

bool LongLineEdit::finish_change(bool edited_by_user)
{
    if (text_dirty) {
        text_dirty = false;
        window.valid = false;
        view_anchor = std::min(view_anchor, static_cast<int>(content.size()));
        if (edited_by_user) {
            edited = true;
            emit textEdited(content);
        }
        emit textChanged(content);
        update();
    }
    if (sel_dirty) {
        sel_dirty = false;
        selection_changed_here();
    }
    if (cursor == last_cursor)
        updateMicroFocus();
    emit_cursor_position_changed();
    return true;
}

void LongLineEdit::emit_cursor_position_changed()
{
    if (cursor == last_cursor)
        return;
    const int old = last_cursor;
    last_cursor = cursor;
    update();
    emit cursorPositionChanged(old, cursor);
    updateMicroFocus();
    if (!hasSelectedText()) { // otherwise the selection event carries the cursor
        QAccessibleTextCursorEvent event(this, cursor);
        QAccessible::updateAccessibility(&event);
    }
}

void LongLineEdit::selection_changed_here()
{
    if (preedit.isEmpty()) {
        QStyleOptionFrame option;
        init_style_option(&option);
        set_cursor_visible(
            hasSelectedText()
                ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this) != 0
                : hasFocus());
    }
    update();
    emit selectionChanged();
    updateMicroFocus();
    // Coming to a field selects all its text. A screen reader reads a new
    // selection out whole, besides telling the field when it takes the focus
    // ("selected" included); so a text too long to be read out is left to
    // the field's own presentation, which tells its length and beginning.
    if (selecting_on_focus && content.size() > spoken_length)
        return;
    QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
    event.setCursorPosition(cursor);
    QAccessible::updateAccessibility(&event);
}

// A screen reader learns of a change by the part that changed: one typed
// character is one character, however long the text.
void LongLineEdit::text_changed_here(int position, const QString& removed, const QString& inserted)
{
    if (!QAccessible::isActive() || (removed.isEmpty() && inserted.isEmpty()))
        return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        event.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        event.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        event.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&event);
    }
}

void LongLineEdit::select_word_at(int position)
{
    int next = position + 1;
    if (next > content.size())
        --next;
    const int start = previous_boundary(next, QTextLayout::SkipWords);
    move_cursor(start, false);
    int stop = next_boundary(start, QTextLayout::SkipWords);
    while (stop > position && content.at(stop - 1).isSpace())
        --stop;
    move_cursor(stop, true);
}

void LongLineEdit::commit_preedit()
{
    if (preedit.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    if (preedit.isEmpty())
        return;
    preedit_cursor = 0;
    preedit.clear();
    preedit_formats.clear();
    window.valid = false;
    update();
}

// ---------------------------------------------------------------------------
// The cursor's blink

void LongLineEdit::update_cursor_blinking()
{
    if (blink_timer != 0) {
        killTimer(blink_timer);
        blink_timer = 0;
    }
    if (blinking) {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash >= 2)
            blink_timer = startTimer(flash / 2);
    }
    blink_on = true;
    update(cursorRect());
}

void LongLineEdit::set_blinking(bool enabled)
{
    if (blinking == enabled)
        return;
    blinking = enabled;
    update_cursor_blinking();
}

void LongLineEdit::set_cursor_visible(bool visible)
{
    if (cursor_visible == visible)
        return;
    cursor_visible = visible;
    update(cursorRect());
}

void LongLineEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_timer) {
        // Only the cursor's rectangle: found in the window, not the text.
        blink_on = !blink_on;
        update(cursorRect());
    } else if (event->timerId() == triple_click_timer.timerId()) {
        triple_click_timer.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

// ---------------------------------------------------------------------------
// Events

QSize LongLineEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics fm(font());
    const int icon_size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int h = std::max(fm.height(), std::max(14, icon_size - 2)) + 2 * vertical_margin;
    const int w = fm.horizontalAdvance(u'x') * 17 + 2 * horizontal_margin;
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

QSize LongLineEdit::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height() + std::max(2 * vertical_margin, fm.leading());
    const int w = fm.maxWidth() + 2 * horizontal_margin;
    QStyleOptionFrame option;
    init_style_option(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w, h), this);
}

void LongLineEdit::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    init_style_option(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    painter.setClipRect(contents);

    ensure_window();
    const int cursor_x = cursor_x_in_window();
    const int scroll = scroll_for(cursor_x);
    remember_scroll(scroll);

    const QFontMetrics fm = fontMetrics();
    const QRect line = line_rect();
    // The baseline stays where QLineEdit keeps it.
    const QPoint top_left = line.topLeft() - QPoint(scroll, window.ascent - fm.ascent());
    const QPalette& colours = palette();
    painter.setPen(colours.text().color());

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int from = std::max(sel_start, window.start);
        const int to = std::min(sel_end, window.end);
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = from - window.start;
            range.length = to - from;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    window.layout.draw(&painter, top_left, selections, contents);
    if (cursor_visible && blink_on && !hide_cursor) {
        const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
        window.layout.drawCursor(&painter, top_left,
                                 cursor - window.start + (preedit.isEmpty() ? 0 : preedit_cursor),
                                 width);
    }
}

bool LongLineEdit::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        handle_shortcut_override(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        update_cursor_blinking();
        break;
    case QEvent::ContextMenu:
        if (!preedit.isEmpty())
            return true;
        break;
    case QEvent::WindowActivate:
        QTimer::singleShot(0, this, [this] {
            if (!hasFocus() && hasSelectedText())
                deselect();
        });
        break;
    case QEvent::Show:
        if (hasFocus()) {
            set_blinking(true);
            QStyleOptionFrame option;
            init_style_option(&option);
            if ((!hasSelectedText() && preedit.isEmpty()) ||
                style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
                set_cursor_visible(true);
        }
        break;
    case QEvent::StyleChange:
        mouse_y_threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        window.valid = false;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LongLineEdit::handle_shortcut_override(QKeyEvent* event)
{
    // The keys the field takes itself before any shortcut may, as QLineEdit.
    static const QKeySequence::StandardKey taken[] = {
        QKeySequence::Copy,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectAll,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::Paste,
        QKeySequence::Cut,
        QKeySequence::Redo,
        QKeySequence::Undo,
        QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey key : taken) {
        if (event->matches(key)) {
            event->accept();
            return;
        }
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ||
        modifiers == Qt::KeypadModifier) {
        if (event->key() < Qt::Key_Escape) {
            event->accept();
            return;
        }
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
            event->accept();
            break;
        default:
            break;
        }
    }
}

void LongLineEdit::keyPressEvent(QKeyEvent* event)
{
    process_key(event);
    if (event->isAccepted())
        update_cursor_blinking();
}

bool LongLineEdit::take_standard_key(QKeyEvent* event)
{
    // The standard keys of a line edit, in the order QLineEdit tries them.
    using Action = void (*)(LongLineEdit*, QKeyEvent*);
    struct Binding {
        QKeySequence::StandardKey key;
        Action action;
    };
    static constexpr auto forward = [](LongLineEdit* e) {
        return e->layoutDirection() == Qt::LeftToRight ? 1 : -1;
    };
    static constexpr auto word = [](LongLineEdit* e, bool ahead, bool mark) {
        if (ahead == (e->layoutDirection() == Qt::LeftToRight))
            e->cursorWordForward(mark);
        else
            e->cursorWordBackward(mark);
    };
    static constexpr auto remove_marked = [](LongLineEdit* e, bool ahead) {
        if (!e->hasSelectedText() && ahead)
            e->cursorWordForward(true);
        else if (!e->hasSelectedText())
            e->cursorWordBackward(true);
        if (e->hasSelectedText())
            e->del();
    };
    static const Binding bindings[] = {
        {QKeySequence::Undo, [](LongLineEdit* e, QKeyEvent*) { e->undo(); }},
        {QKeySequence::Redo, [](LongLineEdit* e, QKeyEvent*) { e->redo(); }},
        {QKeySequence::SelectAll, [](LongLineEdit* e, QKeyEvent*) { e->selectAll(); }},
        {QKeySequence::Copy, [](LongLineEdit* e, QKeyEvent*) { e->copy(); }},
        {QKeySequence::Paste,
         [](LongLineEdit* e, QKeyEvent* k) {
             // Ctrl+Shift+Insert pastes the X11 primary selection (every
             // desktop this program runs on keeps the X11 key bindings).
             const bool primary =
                 k->modifiers() == (Qt::CTRL | Qt::SHIFT) && k->key() == Qt::Key_Insert;
             e->paste_from(primary ? QClipboard::Selection : QClipboard::Clipboard);
         }},
        {QKeySequence::Cut, [](LongLineEdit* e, QKeyEvent*) { e->cut(); }},
        {QKeySequence::DeleteEndOfLine,
         [](LongLineEdit* e, QKeyEvent*) {
             e->setSelection(e->cursor, static_cast<int>(e->content.size()));
             e->copy();
             e->del();
         }},
        {QKeySequence::MoveToStartOfLine, [](LongLineEdit* e, QKeyEvent*) { e->home(false); }},
        {QKeySequence::MoveToStartOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->home(false); }},
        {QKeySequence::MoveToEndOfLine, [](LongLineEdit* e, QKeyEvent*) { e->end(false); }},
        {QKeySequence::MoveToEndOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->end(false); }},
        {QKeySequence::SelectStartOfLine, [](LongLineEdit* e, QKeyEvent*) { e->home(true); }},
        {QKeySequence::SelectStartOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->home(true); }},
        {QKeySequence::SelectEndOfLine, [](LongLineEdit* e, QKeyEvent*) { e->end(true); }},
        {QKeySequence::SelectEndOfBlock, [](LongLineEdit* e, QKeyEvent*) { e->end(true); }},
        {QKeySequence::MoveToNextChar,
         [](LongLineEdit* e, QKeyEvent*) {
             // With a selection, the arrow goes to its end.
             if (e->hasSelectedText())
                 e->move_cursor(e->sel_end, false);
             else
                 e->cursorForward(false, forward(e));
         }},
        {QKeySequence::SelectNextChar,
         [](LongLineEdit* e, QKeyEvent*) { e->cursorForward(true, forward(e)); }},
        {QKeySequence::MoveToPreviousChar,
         [](LongLineEdit* e, QKeyEvent*) {
             if (e->hasSelectedText())
                 e->move_cursor(e->sel_start, false);
             else
                 e->cursorForward(false, -forward(e));
         }},
        {QKeySequence::SelectPreviousChar,
         [](LongLineEdit* e, QKeyEvent*) { e->cursorForward(true, -forward(e)); }},
        {QKeySequence::MoveToNextWord, [](LongLineEdit* e, QKeyEvent*) { word(e, true, false); }},
        {QKeySequence::MoveToPreviousWord,
         [](LongLineEdit* e, QKeyEvent*) { word(e, false, false); }},
        {QKeySequence::SelectNextWord, [](LongLineEdit* e, QKeyEvent*) { word(e, true, true); }},
        {QKeySequence::SelectPreviousWord,
         [](LongLineEdit* e, QKeyEvent*) { word(e, false, true); }},
        {QKeySequence::Delete, [](LongLineEdit* e, QKeyEvent*) { e->del(); }},
        {QKeySequence::DeleteEndOfWord,
         [](LongLineEdit* e, QKeyEvent*) { remove_marked(e, true); }},
        {QKeySequence::DeleteStartOfWord,
         [](LongLineEdit* e, QKeyEvent*) { remove_marked(e, false); }},
        {QKeySequence::DeleteCompleteLine,
         [](LongLineEdit* e, QKeyEvent*) {
             e->setSelection(0, static_cast<int>(e->content.size()));
             e->copy();
             e->del();
         }},
    };
    for (const Binding& binding : bindings) {
        if (event->matches(binding.key)) {
            binding.action(this, event);
            return true;
        }
    }
    return false;
}

void LongLineEdit::process_key(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        QInputMethod* input_method = QGuiApplication::inputMethod();
        input_method->commit();
        input_method->hide();
        emit returnPressed();
        emit editingFinished();
        event->ignore();
        return;
    }

    bool known = take_standard_key(event);
    if (!known && event->key() == Qt::Key_Backspace) {
        known = true;
        if (event->modifiers() & Qt::ControlModifier) {
            cursorWordBackward(true);
            del();
        } else {
            backspace();
        }
    }
    if (!known) {
        if (types_text(event)) {
            insert(event->text());
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (QGuiApplication::clipboard()->supportsSelection())
        copy_to(QClipboard::Selection);
    event->accept();
}

void LongLineEdit::take_preedit(const QInputMethodEvent* event)
{
    preedit = event->preeditString();
    preedit_cursor = static_cast<int>(preedit.size());
    hide_cursor = false;
    preedit_formats.clear();
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preedit_cursor = a.start;
            hide_cursor = a.length == 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid()) {
                QTextLayout::FormatRange range;
                range.start = a.start;
                range.length = a.length;
                range.format = format;
                preedit_formats.append(range);
            }
        }
    }
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const bool getting_input = !event->commitString().isEmpty() ||
                               event->preeditString() != preedit || event->replacementLength() > 0;
    bool cursor_moved = false;
    bool selection_moved = false;
    if (getting_input)
        remove_selected_text();

    const int size_before = static_cast<int>(content.size());
    int after = cursor; // where the cursor stands after the commit string
    if (event->replacementStart() <= 0)
        after += static_cast<int>(event->commitString().size()) -
                 std::min(-event->replacementStart(), event->replacementLength());
    cursor = std::clamp(cursor + event->replacementStart(), 0, size_before);
    if (event->replacementLength() > 0) {
        sel_start = cursor;
        sel_end = std::min(size_before, sel_start + event->replacementLength());
        remove_selected_text();
    }
    if (!event->commitString().isEmpty()) {
        internal_insert(event->commitString());
        cursor_moved = true;
    } else {
        cursor = std::clamp(after, 0, static_cast<int>(content.size()));
    }
    const int size = static_cast<int>(content.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        cursor = std::clamp(a.start + a.length, 0, size);
        if (a.length != 0) {
            sel_start = std::clamp(a.start, 0, size);
            sel_end = cursor;
            if (sel_end < sel_start)
                std::swap(sel_start, sel_end);
            selection_moved = true;
        } else {
            selection_moved = selection_moved || sel_start != sel_end;
            sel_start = sel_end = 0;
        }
        cursor_moved = true;
    }

    const int old_preedit_cursor = preedit_cursor;
    take_preedit(event);
    window.valid = false;
    update();
    if (cursor_moved)
        emit_cursor_position_changed();
    else if (preedit_cursor != old_preedit_cursor)
        updateMicroFocus();
    if (getting_input)
        finish_change();
    if (selection_moved)
        selection_changed_here();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the cursor, not all of it: an input method asks on
    // every move of the cursor.
    const int size = static_cast<int>(content.size());
    const int from = std::max(0, cursor - surrounding_reach);
    const int to = std::min(size, cursor + surrounding_reach);
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return cursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return cursor - from;
    case Qt::ImSurroundingText:
        return content.mid(from, to - from);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImMaximumTextLength:
        return INT_MAX;
    case Qt::ImAnchorPosition: {
        int fixed = cursor;
        if (hasSelectedText())
            fixed = cursor == sel_start ? sel_end : sel_start;
        return std::clamp(fixed, from, to) - from;
    }
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void LongLineEdit::mousePressEvent(QMouseEvent* event)
{
    mouse_press_pos = event->position().toPoint();
    if (!preedit.isEmpty()) {
        const int offset = cursorPositionAt(mouse_press_pos) - cursor;
        if (offset >= 0 && offset <= preedit.size())
            return;
    }
    if (event->button() == Qt::RightButton)
        return;
    if (triple_click_timer.isActive() &&
        (mouse_press_pos - triple_click).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    const bool mark = event->modifiers().testFlag(Qt::ShiftModifier);
    move_cursor(cursorPositionAt(mouse_press_pos), mark);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (mouse_y_threshold > 0 && pos.y() > mouse_press_pos.y() + mouse_y_threshold) {
        end(true);
    } else if (mouse_y_threshold > 0 && pos.y() + mouse_y_threshold < mouse_press_pos.y()) {
        home(true);
    } else if (!preedit.isEmpty()) {
        const int start = cursorPositionAt(mouse_press_pos);
        const int current = cursorPositionAt(pos);
        if (start != current)
            setSelection(start, current - start);
    } else {
        // Beyond either edge the cursor goes past the view, which then
        // scrolls to it: dragging scrolls.
        move_cursor(cursorPositionAt(pos), true);
    }
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!preedit.isEmpty()) {
        const int offset = cursorPositionAt(event->position().toPoint()) - cursor;
        if (offset >= 0 && offset <= preedit.size()) {
            QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, offset);
            return;
        }
    }
    if (QGuiApplication::clipboard()->supportsSelection()) {
        if (event->button() == Qt::LeftButton) {
            copy_to(QClipboard::Selection);
        } else if (event->button() == Qt::MiddleButton) {
            deselect();
            paste_from(QClipboard::Selection);
        }
    }
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int position = cursorPositionAt(event->position().toPoint());
    if (!preedit.isEmpty()) {
        const int preedit_at = cursor;
        const int in_preedit = position - cursor;
        const int preedit_length = static_cast<int>(preedit.size());
        const int length_before = static_cast<int>(content.size());
        commit_preedit();
        const int grown = static_cast<int>(content.size()) - length_before;
        if (in_preedit >= 0 && in_preedit <= preedit_length)
            position = grown == 0 ? -1 : std::clamp(position, preedit_at, preedit_at + grown);
        else if (position > preedit_at)
            position += grown - preedit_length;
    }
    if (position >= 0)
        select_word_at(position);
    triple_click_timer.start(QApplication::doubleClickInterval(), this);
    triple_click = event->position().toPoint();
}

void LongLineEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selecting_on_focus = true;
        selectAll();
        selecting_on_focus = false;
    }
    set_blinking(true);
    QStyleOptionFrame option;
    init_style_option(&option);
    if ((!hasSelectedText() && preedit.isEmpty()) ||
        style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this))
        set_cursor_visible(true);
    update();
}

void LongLineEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    set_cursor_visible(false);
    set_blinking(false);
    if (reason != Qt::PopupFocusReason ||
        !(QApplication::activePopupWidget() &&
          QApplication::activePopupWidget()->parentWidget() == this)) {
        if (edited) {
            edited = false;
            emit editingFinished();
        }
    }
    QWidget::focusOutEvent(event);
}

QMenu* LongLineEdit::createStandardContextMenu()
{
    // QLineEdit's menu, in its words (and so in its translations).
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    auto add = [&](const char* text, const QString& shortcut, bool enabled, const char* icon,
                   auto action) {
        QAction* item = menu->addAction(QLineEdit::tr(text) + shortcut);
        item->setEnabled(enabled);
        const QIcon themed = QIcon::fromTheme(QLatin1String(icon));
        if (!themed.isNull())
            item->setIcon(themed);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    add("&Undo", shortcut_text(QKeySequence::Undo), isUndoAvailable(), "edit-undo",
        [this] { undo(); });
    add("&Redo", shortcut_text(QKeySequence::Redo), isRedoAvailable(), "edit-redo",
        [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", shortcut_text(QKeySequence::Cut), hasSelectedText(), "edit-cut", [this] { cut(); });
    add("&Copy", shortcut_text(QKeySequence::Copy), hasSelectedText(), "edit-copy",
        [this] { copy(); });
    add("&Paste", shortcut_text(QKeySequence::Paste),
        !QGuiApplication::clipboard()->text().isEmpty(), "edit-paste", [this] { paste(); });
    add("Delete", QString(), !content.isEmpty() && hasSelectedText(), "edit-delete",
        [this] { delete_selected(); });
    menu->addSeparator();
    const bool all_selected = !content.isEmpty() && sel_start == 0 && sel_end == content.size();
    add("Select All", shortcut_text(QKeySequence::SelectAll), !content.isEmpty() && !all_selected,
        "edit-select-all", [this] { selectAll(); });
    return menu;
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LongLineEdit::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        window.valid = false;
        update();
        break;
    case QEvent::ActivationChange:
        if (!palette().isEqual(QPalette::Active, QPalette::Inactive))
            update();
        break;
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        window.valid = false;
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
