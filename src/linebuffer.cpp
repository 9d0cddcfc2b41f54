// SPDX-License-Identifier: GPL-3.0-or-later
#include "linebuffer.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool keeps_with_previous(QChar c) { return c.isLowSurrogate() || c.isMark(); }

// How far back a stretch read for character boundaries looks for a
// character of a script of its own.
constexpr int script_reach = 4096;

// Where a stretch of the text read for character boundaries begins: at or
// before `from`, at a character of a script of its own (not digits, signs,
// blanks or marks, whose script is that of the characters before them). The
// toolkit finds the boundaries of a piece of text by its scripts (those of
// Indic scripts by their syllables, and a piece that begins with signs and
// marks before a Devanagari letter is all Devanagari to it): a stretch that
// begins there is read as the whole text is.
int boundary_stretch_start(const QString& text, int from)
{
    const int limit = std::max(0, from - script_reach);
    for (int i = from; i > limit; --i) {
        const QChar c = text.at(i);
        if (keeps_with_previous(c))
            continue;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
        const QChar::Script script = QChar::script(code);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited)
            return i;
    }
    return limit;
}

// What a line edit shows as a blank, and so treats as one when it moves by
// words: control characters and line or paragraph separators are drawn as
// spaces (no font draws a box for them).
bool shown_as_space(QChar c)
{
    return (c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

bool is_blank(QChar c) { return shown_as_space(c) || c.isSpace(); }

// The signs that end a word of a line edit's word moves on their own: ASCII
// punctuation and symbols but the underscore.
bool is_word_separator(QChar c)
{
    const char16_t u = c.unicode();
    return u != 0 && u < 0x80 && u != u'_' &&
           std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~", static_cast<int>(u)) != nullptr;
}

QString shown_piece(const QString& text, int from, int to)
{
    QString piece = text.mid(from, to - from);
    for (QChar& c : piece)
        if (shown_as_space(c))
            c = QChar(0x20);
    return piece;
}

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

// The old text less its first `prefix` and last `suffix` characters. When
// that is most of it (a result replacing a long sum), the old text, which
// nothing else holds any more, is cut where it lies instead of copied: its
// end and its start are moved in place.
QString removed_part(QString old, qsizetype prefix, qsizetype suffix)
{
    const qsizetype length = old.size() - prefix - suffix;
    if (length < 8 * (prefix + suffix))
        return old.mid(prefix, length);
    old.truncate(old.size() - suffix);
    old.remove(0, prefix);
    return old;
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

// Where one undo or redo step ends, by the kinds of two neighbouring
// commands: a step is a run of one kind of edit together with the selection
// it replaced, as QLineEdit takes it.
bool is_plain_edit(int type) { return type < 4; } // separator, insert, remove, delete

} // namespace

LineBuffer::LineBuffer(QObject* parent) : QObject(parent) {}

QString LineBuffer::selected_text() const
{
    return has_selection() ? content.mid(sel_start, sel_end - sel_start) : QString();
}

QString LineBuffer::shown(int from, int to) const { return shown_piece(content, from, to); }

int LineBuffer::anchor() const
{
    if (sel_end > sel_start && cursor_at == sel_start)
        return sel_end;
    if (sel_end > sel_start && cursor_at == sel_end)
        return sel_start;
    return cursor_at;
}

// ---------------------------------------------------------------------------
// The program's edits

void LineBuffer::set_text(const QString& text)
{
    if (!preedit_text.isEmpty())
        emit preedit_reset_requested();
    internal_deselect();
    QString old = content;
    content = text.isNull() ? QString(QLatin1String("")) : text;
    history.clear();
    undo_state = 0;
    cursor_at = size();
    if (old != content) {
        const qsizetype prefix = common_prefix(old, content);
        const qsizetype suffix =
            common_suffix(old, content, std::min(old.size(), content.size()) - prefix);
        text_dirty = true;
        report(static_cast<int>(prefix), removed_part(std::move(old), prefix, suffix),
               content.mid(prefix, content.size() - prefix - suffix));
    }
    finish_change(false);
}

// The keypad's edits: a change at the very end, whatever the text's length;
// the cursor keeps its character position and the history starts anew, as
// when the program sets the whole text.
void LineBuffer::replace_program_text(int position, int removed, const QString& inserted)
{
    if (!preedit_text.isEmpty())
        emit preedit_reset_requested();
    internal_deselect();
    history.clear();
    undo_state = 0;
    const QString taken = content.mid(position, removed);
    content.replace(position, removed, inserted);
    cursor_at = std::min(cursor_at, size());
    text_dirty = true;
    report(position, taken, inserted);
    finish_change(false);
}

void LineBuffer::append(const QString& text)
{
    if (!text.isEmpty())
        replace_program_text(size(), 0, text);
}

void LineBuffer::remove_last()
{
    if (content.isEmpty())
        return;
    qsizetype cut = content.size() - 1;
    // One whole character: a surrogate pair goes together.
    if (cut > 0 && content.at(cut).isLowSurrogate() && content.at(cut - 1).isHighSurrogate())
        --cut;
    replace_program_text(static_cast<int>(cut), size() - static_cast<int>(cut), QString());
}

void LineBuffer::clear()
{
    sel_start = 0;
    sel_end = size();
    remove_selected_text();
    separate();
    finish_change(false);
}

// ---------------------------------------------------------------------------
// The user's edits

void LineBuffer::insert(const QString& text)
{
    remove_selected_text();
    internal_insert(text);
    finish_change();
}

void LineBuffer::backspace()
{
    if (has_selection()) {
        remove_selected_text();
    } else if (cursor_at > 0) {
        --cursor_at;
        if (cursor_at > 0 && content.at(cursor_at).isLowSurrogate() &&
            content.at(cursor_at - 1).isHighSurrogate()) {
            internal_delete(true);
            --cursor_at;
        }
        internal_delete(true);
    }
    finish_change();
}

void LineBuffer::del()
{
    if (has_selection()) {
        remove_selected_text();
    } else {
        int n = next_position(cursor_at, Step::character) - cursor_at;
        while (n-- > 0)
            internal_delete(false);
    }
    finish_change();
}

void LineBuffer::move_cursor(int position, bool mark)
{
    commit_preedit();
    if (position != cursor_at)
        separate();
    if (mark) {
        const int fixed = anchor();
        sel_start = std::min(fixed, position);
        sel_end = std::max(fixed, position);
    } else {
        internal_deselect();
    }
    cursor_at = position;
    if (mark || sel_dirty) {
        sel_dirty = false;
        selection_changed_here();
    }
    emit_cursor_moved();
}

void LineBuffer::set_cursor_position(int position)
{
    if (position <= size())
        move_cursor(std::max(0, position), false);
}

void LineBuffer::set_selection(int start, int length)
{
    commit_preedit();
    if (start < 0 || start > size())
        return;
    if (length > 0) {
        if (start == sel_start && start + length == sel_end && cursor_at == sel_end)
            return;
        sel_start = start;
        sel_end = std::min(start + length, size());
        cursor_at = sel_end;
    } else if (length < 0) {
        if (start == sel_end && start + length == sel_start && cursor_at == sel_start)
            return;
        sel_start = std::max(start + length, 0);
        sel_end = start;
        cursor_at = sel_start;
    } else if (sel_start != sel_end) {
        sel_start = 0;
        sel_end = 0;
        cursor_at = start;
    } else {
        cursor_at = start;
        emit_cursor_moved();
        return;
    }
    selection_changed_here();
    emit_cursor_moved();
}

void LineBuffer::select_all()
{
    sel_start = sel_end = cursor_at = 0;
    move_cursor(size(), true);
}

void LineBuffer::deselect()
{
    internal_deselect();
    finish_change();
}

void LineBuffer::cursor_forward(bool mark, int steps)
{
    int c = cursor_at;
    for (; steps > 0; --steps)
        c = next_position(c, Step::character);
    for (; steps < 0; ++steps)
        c = previous_position(c, Step::character);
    move_cursor(c, mark);
}

void LineBuffer::cursor_word_forward(bool mark)
{
    move_cursor(next_position(cursor_at, Step::word), mark);
}

void LineBuffer::cursor_word_backward(bool mark)
{
    move_cursor(previous_position(cursor_at, Step::word), mark);
}

void LineBuffer::delete_word(bool forward)
{
    // As a line edit does it: with a selection too, the cursor's end of it
    // moves on by a word, and all that is then selected goes.
    if (forward)
        cursor_word_forward(true);
    else
        cursor_word_backward(true);
    if (has_selection())
        del();
}

void LineBuffer::remove_selection()
{
    if (!has_selection())
        return;
    remove_selected_text();
    separate();
    finish_change();
}

void LineBuffer::select_word_at(int position)
{
    int next = position + 1;
    if (next > size())
        --next;
    const int start = previous_position(next, Step::word);
    move_cursor(start, false);
    int stop = next_position(start, Step::word);
    while (stop > position && content.at(stop - 1).isSpace())
        --stop;
    move_cursor(stop, true);
}

void LineBuffer::paste(const QString& text)
{
    if (!text.isEmpty() || has_selection()) {
        separate();
        insert(text);
        separate();
    }
}

void LineBuffer::undo()
{
    internal_undo();
    finish_change();
}

void LineBuffer::redo()
{
    internal_redo();
    finish_change();
}

// ---------------------------------------------------------------------------
// The input method

void LineBuffer::input_method_edit(const InputMethodEdit& edit)
{
    const bool getting_input =
        !edit.commit.isEmpty() || edit.preedit != preedit_text || edit.replacement_length > 0;
    bool cursor_changed = false;
    bool selection_moved = false;
    if (getting_input)
        remove_selected_text();

    const int size_before = size();
    int after = cursor_at; // where the cursor stands after the commit string
    if (edit.replacement_start <= 0)
        after += static_cast<int>(edit.commit.size()) -
                 std::min(-edit.replacement_start, edit.replacement_length);
    cursor_at = std::clamp(cursor_at + edit.replacement_start, 0, size_before);
    if (edit.replacement_length > 0) {
        sel_start = cursor_at;
        sel_end = std::min(size_before, sel_start + edit.replacement_length);
        remove_selected_text();
    }
    if (!edit.commit.isEmpty()) {
        internal_insert(edit.commit);
        cursor_changed = true;
    } else {
        cursor_at = std::clamp(after, 0, size());
    }
    if (edit.sets_selection) {
        cursor_at = std::clamp(edit.selection_start + edit.selection_length, 0, size());
        if (edit.selection_length != 0) {
            sel_start = std::clamp(edit.selection_start, 0, size());
            sel_end = cursor_at;
            if (sel_end < sel_start)
                std::swap(sel_start, sel_end);
            selection_moved = true;
        } else {
            selection_moved = sel_start != sel_end;
            sel_start = sel_end = 0;
        }
        cursor_changed = true;
    }

    preedit_text = edit.preedit;
    preedit_at = edit.preedit_cursor;
    emit preedit_changed();
    if (cursor_changed)
        emit_cursor_moved();
    if (getting_input)
        finish_change();
    if (selection_moved)
        selection_changed_here();
}

void LineBuffer::commit_preedit()
{
    if (preedit_text.isEmpty())
        return;
    emit preedit_commit_requested();
    if (preedit_text.isEmpty()) // the input method's commit ended it
        return;
    preedit_at = 0;
    preedit_text.clear();
    emit preedit_changed();
}

// ---------------------------------------------------------------------------
// Cursor positions

namespace {

// A word move, as a line edit makes it: over a run of separators or of
// word characters, then the blanks after it.
int next_word_start(const QString& text, int p)
{
    const int n = static_cast<int>(text.size());
    if (is_word_separator(text.at(p))) {
        while (p < n && is_word_separator(text.at(p)))
            ++p;
    } else {
        while (p < n && !is_blank(text.at(p)) && !is_word_separator(text.at(p)))
            ++p;
    }
    while (p < n && is_blank(text.at(p)))
        ++p;
    return p;
}

// Back over the blanks before `p`, then a run of separators or of word
// characters.
int previous_word_start(const QString& text, int p)
{
    while (p > 0 && is_blank(text.at(p - 1)))
        --p;
    if (p > 0 && is_word_separator(text.at(p - 1))) {
        while (p > 0 && is_word_separator(text.at(p - 1)))
            --p;
    } else {
        while (p > 0 && !is_blank(text.at(p - 1)) && !is_word_separator(text.at(p - 1)))
            --p;
    }
    return p;
}

} // namespace

// A character's boundaries depend only on the text near a position: a
// stretch around it is asked, widened while the answer lies at its edge.
int LineBuffer::next_position(int position, Step step) const
{
    const int n = size();
    if (position >= n)
        return position;
    if (step == Step::word)
        return next_word_start(content, position);
    for (int reach = 256;; reach *= 4) {
        int from = std::max(0, position - 32);
        while (from > 0 && keeps_with_previous(content.at(from)))
            --from;
        from = boundary_stretch_start(content, from);
        // Past the marks that follow, at least: a character of a hundred
        // thousand marks is read once, not in ever longer stretches.
        int to = std::min(n, position + reach);
        while (to < n && keeps_with_previous(content.at(to)))
            ++to;
        to = std::min(n, to + 32);
        const QString piece = shown_piece(content, from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
        finder.setPosition(position - from);
        const qsizetype next = finder.toNextBoundary();
        const int found = next < 0 ? to : from + static_cast<int>(next);
        if (found < to || to == n)
            return found;
    }
}

int LineBuffer::previous_position(int position, Step step) const
{
    const int n = size();
    if (position <= 0)
        return 0;
    position = std::min(position, n);
    if (step == Step::word)
        return previous_word_start(content, position);
    for (int reach = 256;; reach *= 4) {
        // From before the character whose marks reach back to there, at
        // least.
        int from = std::max(0, position - reach);
        while (from > 0 && keeps_with_previous(content.at(from)))
            --from;
        from = boundary_stretch_start(content, std::max(0, from - 32));
        const int to = std::min(n, position + 32);
        const QString piece = shown_piece(content, from, to);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
        finder.setPosition(position - from);
        const qsizetype previous = finder.toPreviousBoundary();
        const int found = previous < 0 ? from : from + static_cast<int>(previous);
        if (found > from || from == 0)
            return found;
    }
}

// ---------------------------------------------------------------------------
// Editing, as a line edit's control does it

void LineBuffer::internal_deselect()
{
    sel_dirty = sel_dirty || sel_end > sel_start;
    sel_start = sel_end = 0;
}

void LineBuffer::add_command(Command command, int separator_position)
{
    history.erase(history.begin() + undo_state, history.end());
    if (separator_pending && undo_state > 0 && history.back().type != Command_type::separator)
        history.push_back({Command_type::separator,
                           separator_position < 0 ? cursor_at : separator_position,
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

void LineBuffer::internal_insert(const QString& text)
{
    if (has_selection())
        add_command({Command_type::set_selection, cursor_at, {}, sel_start, sel_end});
    if (text.isEmpty())
        return;
    const int at = cursor_at;
    // A line edit notes the cursor after the first character where an
    // insert begins a new undo step; redo puts it back there.
    add_command({Command_type::insert, at, text, -1, -1}, at + 1);
    content.insert(at, text);
    cursor_at = at + static_cast<int>(text.size());
    text_dirty = true;
    report(at, {}, text);
}

void LineBuffer::internal_delete(bool was_backspace)
{
    if (cursor_at >= size())
        return;
    if (has_selection())
        add_command({Command_type::set_selection, cursor_at, {}, sel_start, sel_end});
    const QString removed(content.at(cursor_at));
    add_command({was_backspace ? Command_type::remove : Command_type::remove_forward, cursor_at,
                 removed, -1, -1});
    content.remove(cursor_at, 1);
    text_dirty = true;
    report(cursor_at, removed, {});
}

void LineBuffer::remove_selected_text()
{
    if (sel_start >= sel_end || sel_end > size())
        return;
    separate();
    add_command({Command_type::set_selection, cursor_at, {}, sel_start, sel_end});
    const QString removed = content.mid(sel_start, sel_end - sel_start);
    const bool cursor_at_start = sel_start <= cursor_at && cursor_at < sel_end;
    add_command({cursor_at_start ? Command_type::delete_selection : Command_type::remove_selection,
                 sel_start, removed, -1, -1});
    content.remove(sel_start, sel_end - sel_start);
    if (cursor_at > sel_start)
        cursor_at -= std::min(cursor_at, sel_end) - sel_start;
    const int at = sel_start;
    internal_deselect();
    text_dirty = true;
    report(at, removed, {});
}

void LineBuffer::internal_undo()
{
    if (!is_undo_available())
        return;
    internal_deselect();
    while (undo_state > 0) {
        const Command& command = history[--undo_state];
        const auto length = static_cast<int>(command.text.size());
        switch (command.type) {
        case Command_type::insert:
            content.remove(command.position, length);
            cursor_at = command.position;
            report(command.position, command.text, {});
            break;
        case Command_type::set_selection:
            sel_start = command.sel_start;
            sel_end = command.sel_end;
            cursor_at = command.position;
            break;
        case Command_type::remove:
        case Command_type::remove_selection:
            content.insert(command.position, command.text);
            cursor_at = command.position + length;
            report(command.position, {}, command.text);
            break;
        case Command_type::remove_forward:
        case Command_type::delete_selection:
            content.insert(command.position, command.text);
            cursor_at = command.position;
            report(command.position, {}, command.text);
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
    emit_cursor_moved();
}

void LineBuffer::internal_redo()
{
    if (!is_redo_available())
        return;
    internal_deselect(); // a selection the user had is reported gone, as a line edit does
    while (undo_state < static_cast<int>(history.size())) {
        const Command& command = history[undo_state++];
        const auto length = static_cast<int>(command.text.size());
        switch (command.type) {
        case Command_type::insert:
            content.insert(command.position, command.text);
            cursor_at = command.position + length;
            report(command.position, {}, command.text);
            break;
        case Command_type::set_selection:
        case Command_type::separator:
            sel_start = command.sel_start;
            sel_end = command.sel_end;
            cursor_at = command.position;
            break;
        case Command_type::remove:
        case Command_type::remove_forward:
        case Command_type::remove_selection:
        case Command_type::delete_selection:
            content.remove(command.position, length);
            sel_start = sel_end = 0;
            cursor_at = command.position;
            report(command.position, command.text, {});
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
    text_dirty = true;
    emit_cursor_moved();
}

void LineBuffer::finish_change(bool by_user)
{
    if (text_dirty) {
        text_dirty = false;
        emit text_changed(by_user);
    }
    if (sel_dirty) {
        sel_dirty = false;
        selection_changed_here();
    }
    emit_cursor_moved();
}

void LineBuffer::emit_cursor_moved()
{
    if (cursor_at == last_cursor)
        return;
    const int old = last_cursor;
    last_cursor = cursor_at;
    emit cursor_moved(old, cursor_at);
}

void LineBuffer::selection_changed_here() { emit selection_changed(); }

void LineBuffer::report(int position, const QString& removed, const QString& inserted)
{
    direction.edited(content, position, static_cast<int>(removed.size()),
                     static_cast<int>(inserted.size()));
    emit changed(position, removed, inserted);
}
