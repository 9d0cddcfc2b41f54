// SPDX-License-Identifier: GPL-3.0-or-later
#include "commentbox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The block format property that marks a block as the continuation of the
// paragraph before it. The mark is part of the block's format, so undo and
// redo restore it with the break they restore.
constexpr int continues_property = QTextFormat::UserProperty + 1;

QTextBlockFormat soft(QTextBlockFormat format)
{
    format.setProperty(continues_property, true);
    return format;
}

QTextBlockFormat hard(QTextBlockFormat format)
{
    format.clearProperty(continues_property);
    return format;
}

// The characters that the text box's own insertion turns into a paragraph
// break ("\r\n" is one break).
bool paragraph_break(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0 ||
           c.unicode() == 0xfdd1;
}

// A blank after which a line may end; a no-break space is none.
bool blank(QChar c) { return c == u' ' || c == u'\t'; }

// Whether a block may end just before `text[at]`: not inside a surrogate
// pair, not before a combining mark.
bool boundary(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isLowSurrogate())
        return false;
    if (c.isHighSurrogate() && at + 1 < text.size())
        return !QChar::isMark(QChar::surrogateToUcs4(c, text[at + 1]));
    return !c.isMark();
}

// The end of the piece of `text` that starts at `from` and fits one block:
// after the first blank past the block's middle, or else at the first
// character boundary there, or else (a single cluster that long) at the
// middle itself. Both pieces of a split block then have room to grow.
qsizetype piece_end(QStringView text, qsizetype from)
{
    constexpr qsizetype limit = CommentBox::longest_block;
    if (text.size() - from <= limit)
        return text.size();
    const qsizetype middle = from + limit / 2;
    for (qsizetype at = middle; at < from + limit; ++at)
        if (blank(text[at - 1]))
            return at;
    for (qsizetype at = middle; at < from + limit; ++at)
        if (boundary(text, at))
            return at;
    return middle;
}

// Inserts `text` at the cursor as the text box would, its paragraph breaks
// as hard breaks and its long paragraphs in pieces with soft breaks between.
void insert_text(QTextCursor& cursor, const QString& text)
{
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const QStringView all(text);
    qsizetype at = 0;
    for (;;) {
        qsizetype end = at;
        while (end < all.size() && !paragraph_break(all[end]))
            ++end;
        const QStringView paragraph = all.first(end);
        for (qsizetype piece = at; piece < end;) {
            const qsizetype piece_stop = piece_end(paragraph, piece);
            cursor.insertText(paragraph.sliced(piece, piece_stop - piece).toString());
            if (piece_stop < end)
                cursor.insertBlock(soft(cursor.blockFormat()));
            piece = piece_stop;
        }
        if (end == all.size())
            break;
        cursor.insertBlock(hard(cursor.blockFormat()));
        at = end + 1;
        if (all[end] == u'\r' && at < all.size() && all[at] == u'\n')
            ++at;
    }
}

bool deletes_backward(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Backspace) ||
           event->matches(QKeySequence::DeleteStartOfWord);
}

bool deletes_forward(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Delete || event->matches(QKeySequence::Delete) ||
           event->matches(QKeySequence::DeleteEndOfWord);
}

} // namespace

// The edits that the box makes itself: a typed text, Backspace, Delete and
// the two line breaks, without a modifier that gives them another meaning.
CommentBox::Edit CommentBox::plain_edit(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (modifiers == Qt::NoModifier)
            return Edit::paragraph;
        return modifiers == Qt::ShiftModifier ? Edit::line : Edit::other;
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Backspace)
        return Edit::backward;
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Delete)
        return Edit::forward;
    const QString text = event->text();
    if (text.isEmpty() || (modifiers & ~Qt::ShiftModifier) != Qt::NoModifier)
        return Edit::other;
    for (const QChar c : text)
        if (!c.isPrint())
            return Edit::other;
    return Edit::typed;
}

CommentBox::CommentBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this, &CommentBox::contents_changed);
}

bool CommentBox::continues(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().boolProperty(continues_property);
}

QString CommentBox::text() const { return text_between(0, document()->characterCount() - 1); }

QString CommentBox::text_between(int from, int to) const
{
    QString text;
    text.reserve(std::max(0, to - from));
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = std::max(from, block.position());
        const int end = std::min(to, block.position() + block.length() - 1);
        if (block.position() > from && !continues(block))
            text += u'\n';
        text += QStringView(block.text()).sliced(start - block.position(), end - start);
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

bool CommentBox::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    balance();
    return handled;
}

bool CommentBox::viewportEvent(QEvent* event)
{
    const bool handled = QPlainTextEdit::viewportEvent(event);
    balance();
    return handled;
}

void CommentBox::keyPressEvent(QKeyEvent* event)
{
    // Beside a soft break, Backspace and Delete remove the user's character
    // beyond it, not the break.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        if (deletes_backward(event) && cursor.atBlockStart() && continues(cursor.block()))
            cursor.setPosition(cursor.position() - 1);
        else if (deletes_forward(event) && cursor.atBlockEnd() && continues(cursor.block().next()))
            cursor.setPosition(cursor.position() + 1);
    }
    const Edit edit = plain_edit(event);
    if (edit != Edit::other && !isReadOnly() && !overwriteMode()) {
        // The box makes the plain edits itself, each in one undo step with
        // the balancing after it; a run of typed characters (or of
        // Backspaces, or of Deletes) in one place is one step, as in the
        // toolkit's text box.
        if (edit == last_edit && cursor.position() == last_edit_end &&
            changes == last_edit_changes && !cursor.hasSelection())
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        switch (edit) {
        case Edit::typed:
            cursor.insertText(event->text());
            break;
        case Edit::backward:
            cursor.deletePreviousChar();
            break;
        case Edit::forward:
            cursor.deleteChar();
            break;
        case Edit::paragraph:
            cursor.insertBlock(hard(cursor.blockFormat()));
            break;
        case Edit::line:
            cursor.insertText(QString(QChar::LineSeparator));
            break;
        case Edit::other:
            break;
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
        balance();
        ensureCursorVisible();
        last_edit = edit;
        last_edit_end = textCursor().position();
        last_edit_changes = changes;
        event->accept();
        return;
    }
    last_edit = Edit::other;
    if (cursor.position() != textCursor().position())
        setTextCursor(cursor);
    const int before = cursor.position();
    const int changes_before = changes;
    QPlainTextEdit::keyPressEvent(event);
    // A move that only crossed a soft break moved over nothing of the text:
    // it goes on by one more step.
    const int after = textCursor().position();
    if (changes == changes_before && std::abs(after - before) == 1) {
        const QTextBlock block = document()->findBlock(std::max(before, after));
        if (block.position() == std::max(before, after) && continues(block))
            QPlainTextEdit::keyPressEvent(event);
    }
}

bool CommentBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
}

void CommentBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || source->formats().isEmpty())
        return;
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insert_text(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* CommentBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(text_between(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void CommentBox::contents_changed(int position, int removed, int added)
{
    ++changes;
    if (balancing)
        return;
    const int end = position + added;
    if (dirty_from < 0) {
        dirty_from = position;
        dirty_to = end;
        return;
    }
    if (dirty_to >= position + removed)
        dirty_to += added - removed;
    else if (dirty_to > position)
        dirty_to = end;
    dirty_from = std::min(dirty_from, position);
    dirty_to = std::max(dirty_to, end);
}

// Splits every block of the edited stretch that is longer than
// `longest_block`, and joins a soft-broken block to the one before when
// either is empty or the two together are short, so that every state the
// undo history holds is balanced: undo and redo then leave nothing to do.
void CommentBox::balance()
{
    if (dirty_from < 0)
        return;
    QTextDocument* doc = document();
    const int last = doc->characterCount() - 1;
    QTextCursor end_mark(doc);
    end_mark.setPosition(std::clamp(dirty_to, 0, last));
    QTextBlock block = doc->findBlock(std::clamp(dirty_from, 0, last));
    dirty_from = dirty_to = -1;
    if (block.previous().isValid())
        block = block.previous();

    QTextCursor edit(doc);
    bool editing = false;
    const auto begin = [&] {
        if (editing)
            return;
        editing = true;
        balancing = true;
        if (doc->availableUndoSteps() > 0)
            edit.joinPreviousEditBlock();
        else
            edit.beginEditBlock();
    };
    while (block.isValid()) {
        const bool past = block.position() > end_mark.position();
        const QTextBlock next = block.next();
        if (continues(next)) {
            const int here = block.length() - 1;
            const int there = next.length() - 1;
            if (here == 0 || there == 0 || here + there < longest_block / 2) {
                begin();
                edit.setPosition(next.position() - 1);
                edit.deleteChar();
                continue;
            }
        }
        if (block.length() - 1 > longest_block) {
            begin();
            const QString text = block.text();
            std::vector<qsizetype> ends;
            for (qsizetype at = piece_end(text, 0); at < text.size(); at = piece_end(text, at))
                ends.push_back(at);
            const QTextBlockFormat format = soft(block.blockFormat());
            for (auto at = ends.rbegin(); at != ends.rend(); ++at) {
                edit.setPosition(block.position() + static_cast<int>(*at));
                edit.insertBlock(format);
            }
        }
        if (past)
            break;
        block = block.next();
    }
    if (editing) {
        edit.endEditBlock();
        balancing = false;
    }
}
