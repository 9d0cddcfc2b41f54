// SPDX-License-Identifier: GPL-3.0-or-later
#include "commentbox.h"

#include "freememory.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <utility>
#include <vector>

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

// The character format property that marks the last shown character of a
// grapheme cluster longer than `longest_cluster`: the index of the rest of
// the cluster, which follows that character in the user's text, in the
// box's `hidden` list. Kept in the format, so that undo and redo restore it
// with the characters they restore.
constexpr int hidden_property = QTextFormat::UserProperty + 2;

QTextCharFormat without_hidden(QTextCharFormat format)
{
    format.clearProperty(hidden_property);
    return format;
}

// Where grapheme clusters start in `text`: `at[i]` tells whether a block
// may end just before `text[i]` (`at[text.size()]` is true). A break inside
// a cluster would cut it in two, and the shaper would draw the marks after
// the break on a dotted circle of their own.
std::vector<bool> cluster_starts(QStringView text)
{
    std::vector<bool> at(static_cast<size_t>(text.size()) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype boundary = 0; boundary >= 0; boundary = finder.toNextBoundary())
        at[static_cast<size_t>(boundary)] = true;
    at.back() = true;
    return at;
}

bool joins_following(QChar c)
{
    const QChar::JoiningType type = c.joiningType();
    return type == QChar::Joining_Dual || type == QChar::Joining_Causing ||
           type == QChar::Joining_Left;
}

bool joins_preceding(QChar c)
{
    const QChar::JoiningType type = c.joiningType();
    return type == QChar::Joining_Dual || type == QChar::Joining_Causing ||
           type == QChar::Joining_Right;
}

// Whether the letters on either side of `text[at]` join (Arabic script): a
// block ending there would give them the forms of a word's end and start.
bool joined(QStringView text, qsizetype at)
{
    qsizetype before = at - 1;
    while (before > 0 && at - before < 64 &&
           text[before].joiningType() == QChar::Joining_Transparent)
        --before;
    return before >= 0 && joins_following(text[before]) && joins_preceding(text[at]);
}

// The direction of the first letter with a strong direction in `text`, or
// `fallback` when there is none.
Qt::LayoutDirection first_strong(QStringView text, Qt::LayoutDirection fallback)
{
    for (const QChar c : text)
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    return fallback;
}

// Where the box's wrapping ends a screen line in the block's second half,
// at a cluster's start, preferably before a letter of `direction`; -1 where
// no line ends so.
qsizetype line_end_piece(QStringView text, const std::vector<bool>& starts, qsizetype from,
                         const Lines& lines, Qt::LayoutDirection direction)
{
    constexpr qsizetype limit = CommentBox::longest_block;
    const qsizetype middle = from + limit / 2;
    // The last line of the window may end only because the window does.
    QTextLayout layout(text.sliced(from, limit + 1).toString(), lines.font);
    layout.setTextOption(lines.option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    qsizetype end = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lines.width);
        const qsizetype line_end = from + line.textStart() + line.textLength();
        if (line_end >= from + limit)
            break;
        if (line_end < middle || !starts[static_cast<size_t>(line_end)])
            continue;
        if (end < 0)
            end = line_end;
        // Within what the next piece can hold: a run without a strong
        // letter (digits) is not scanned to its end at every line.
        const QStringView next = text.sliced(line_end, std::min(limit, text.size() - line_end));
        if (first_strong(next, direction) == direction) {
            end = line_end;
            break;
        }
    }
    layout.endLayout();
    return end > from ? end : -1;
}

// The end of the piece of `text` that starts at `from` and fits one block,
// always at the start of a grapheme cluster (`starts`): where the box's
// wrapping ends a screen line past the block's middle, the piece starting
// at the start of a line, preferably where the next piece's first strong
// letter has the paragraph's `direction` (the toolkit sets a block's
// direction by its first such letter, and the next piece is a block of
// its own: of the other direction, its lines would be ordered as in a
// paragraph of their own); or else (no wrapping known) after the first blank
// past the middle, or else where no letters join, or else at any cluster's
// start there, or else at the last one before the middle. Both pieces of a
// split block then have room to grow.
qsizetype piece_end(QStringView text, const std::vector<bool>& starts, qsizetype from,
                    const Lines& lines, Qt::LayoutDirection direction)
{
    constexpr qsizetype limit = CommentBox::longest_block;
    if (text.size() - from <= limit)
        return text.size();
    const qsizetype middle = from + limit / 2;
    const auto start = [&](qsizetype at) { return starts[static_cast<size_t>(at)]; };
    if (lines.width > 0) {
        const qsizetype end = line_end_piece(text, starts, from, lines, direction);
        if (end > from)
            return end;
    }
    for (qsizetype at = middle; at < from + limit; ++at)
        if (blank(text[at - 1]) && start(at))
            return at;
    for (qsizetype at = middle; at < from + limit; ++at)
        if (start(at) && !joined(text, at))
            return at;
    for (qsizetype at = middle; at < from + limit; ++at)
        if (start(at))
            return at;
    for (qsizetype at = middle - 1; at > from; --at)
        if (start(at))
            return at;
    return middle;
}

// The end of the part of the cluster text[from, to) that is shown:
// `longest_cluster` code units, not splitting a surrogate pair.
qsizetype shown_end(QStringView text, qsizetype from, qsizetype to)
{
    qsizetype end = std::min(to, from + CommentBox::longest_cluster);
    if (end < to && text[end].isLowSurrogate())
        --end;
    return end;
}

// The start of the code point that ends just before `end`.
qsizetype code_point_start(QStringView text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate())
        return end - 2;
    return end - 1;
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

// How far from either end of a pasted text its pieces end where the box's
// lines end.
constexpr qsizetype aligned_reach = 100'000;

// Inserts `text` at the cursor as the text box would, its paragraph breaks
// as hard breaks and its long paragraphs in pieces with soft breaks between,
// each cluster longer than `longest_cluster` shown in part, its rest hidden.
void CommentBox::insert_text(QTextCursor& cursor, const QString& text)
{
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const QTextCharFormat plain = without_hidden(cursor.charFormat());
    const Lines lines = screen_lines();
    const QStringView all(text);
    qsizetype at = 0;
    for (;;) {
        qsizetype end = at;
        while (end < all.size() && !paragraph_break(all[end]))
            ++end;
        // The paragraph as shown: each long cluster cut short, with the end
        // of its shown part and its hidden rest in `cuts`.
        std::vector<Cut> cuts;
        const QString shown = cut_long_clusters(all.sliced(at, end - at), cuts);
        const std::vector<bool> starts = cluster_starts(shown);
        // The paragraph's direction: that of the block it continues, as the
        // first block of a paragraph has the direction of the paragraph.
        const QString before = cursor.block().text();
        const Qt::LayoutDirection direction =
            first_strong(QStringView(before).first(cursor.positionInBlock()),
                         first_strong(shown, first_strong(before, Qt::LeftToRight)));
        auto cut = cuts.cbegin();
        for (qsizetype piece = 0; piece < shown.size();) {
            // Laying the lines out costs about a millisecond a piece: only
            // the pieces near the ends of a long paste, which are in view
            // first, end where a line ends; the others where a line might.
            const qsizetype place = at + piece;
            const bool near_an_end = place < aligned_reach || all.size() - place < aligned_reach;
            const qsizetype piece_stop =
                piece_end(shown, starts, piece, near_an_end ? lines : Lines{}, direction);
            insert_shown(cursor, shown, piece, piece_stop, cut, cuts.cend(), plain);
            if (piece_stop < shown.size())
                cursor.insertBlock(soft(cursor.blockFormat()), plain);
            piece = piece_stop;
        }
        if (end == all.size())
            break;
        cursor.insertBlock(hard(cursor.blockFormat()), plain);
        at = end + 1;
        if (all[end] == u'\r' && at < all.size() && all[at] == u'\n')
            ++at;
    }
}

// The paragraph as the box shows it: each cluster longer than
// `longest_cluster` cut short, its rest held aside and noted in `cuts`.
QString CommentBox::cut_long_clusters(QStringView paragraph, std::vector<Cut>& cuts)
{
    QString shown;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, paragraph.data(), paragraph.size());
    qsizetype from = 0;
    qsizetype taken = 0; // of the paragraph, into `shown`
    for (qsizetype boundary = finder.toNextBoundary(); boundary >= 0;
         boundary = finder.toNextBoundary()) {
        if (boundary - from > longest_cluster) {
            const qsizetype kept = shown_end(paragraph, from, boundary);
            const qsizetype start = shown.size() + (from - taken);
            shown += paragraph.sliced(taken, kept - taken);
            cuts.push_back(
                Cut{start, shown.size(),
                    hide(paragraph.sliced(kept, boundary - kept).toString(), boundary - kept)});
            taken = boundary;
        }
        from = boundary;
    }
    if (cuts.empty())
        return paragraph.toString();
    shown += paragraph.sliced(taken);
    return shown;
}

// Inserts shown[from, to), the shown parts of cut clusters marked with
// their rests.
void CommentBox::insert_shown(QTextCursor& cursor, QStringView shown, qsizetype from, qsizetype to,
                              std::vector<Cut>::const_iterator& cut,
                              std::vector<Cut>::const_iterator cuts_end,
                              const QTextCharFormat& plain)
{
    for (; cut != cuts_end && cut->end <= to; ++cut) {
        if (cut->start > from)
            cursor.insertText(shown.sliced(from, cut->start - from).toString(), plain);
        QTextCharFormat marked = plain;
        marked.setProperty(hidden_property, cut->rest);
        cursor.insertText(shown.sliced(cut->start, cut->end - cut->start).toString(), marked);
        from = cut->end;
    }
    if (to > from)
        cursor.insertText(shown.sliced(from, to - from).toString(), plain);
}

int CommentBox::hide(const QString& rest, qsizetype size)
{
    hidden.push_back({rest, size});
    return static_cast<int>(hidden.size() - 1);
}

QStringView CommentBox::rest_text(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= hidden.size())
        return {};
    const Rest& rest = hidden[static_cast<size_t>(index)];
    return QStringView(rest.text).first(rest.size);
}

// Where the hidden rests of the block's long clusters go: after the shown
// part of each, the first `longest_cluster` code units of a run of
// characters that carry the rest's index. (A character typed after the
// cluster takes its format, and with it the index, until `balance`.)
std::vector<CommentBox::RestPlace> CommentBox::rest_places(const QTextBlock& block)
{
    std::vector<RestPlace> places;
    RestPlace run{-1, 0, 0, 0};
    QString text;
    const auto close = [&] {
        if (run.index < 0)
            return;
        if (text.isNull())
            text = block.text();
        const int offset = block.position();
        run.place =
            offset + static_cast<int>(shown_end(text, run.start - offset, run.end - offset));
        places.push_back(run);
        run.index = -1;
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int index =
            format.hasProperty(hidden_property) ? format.intProperty(hidden_property) : -1;
        if (index != run.index || fragment.position() != run.end) {
            close();
            run.index = index;
            run.start = fragment.position();
        }
        run.end = fragment.position() + fragment.length();
    }
    close();
    return places;
}

// How the box lays its lines out, for `piece_end`.
Lines CommentBox::screen_lines() const
{
    if (lineWrapMode() == NoWrap)
        return {};
    const QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    qreal width = viewport()->width() - 2 * doc->documentMargin();
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        width -= QFontMetricsF(doc->defaultFont()).horizontalAdvance(QChar(0x21B5));
    return {doc->defaultFont(), option, width};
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
        const QString shown = block.text();
        int at = start;
        for (const RestPlace& rest : rest_places(block)) {
            if (rest.place <= from || rest.place > to)
                continue;
            text += QStringView(shown).sliced(at - block.position(), rest.place - at);
            text += rest_text(rest.index);
            at = rest.place;
        }
        text += QStringView(shown).sliced(at - block.position(), end - at);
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
        const QTextCharFormat plain = without_hidden(cursor.charFormat());
        switch (edit) {
        case Edit::typed:
            cursor.insertText(event->text(), plain);
            break;
        case Edit::backward:
            if (!take_hidden_back(cursor))
                cursor.deletePreviousChar();
            break;
        case Edit::forward:
            cursor.deleteChar();
            break;
        case Edit::paragraph:
            cursor.insertBlock(hard(cursor.blockFormat()), plain);
            break;
        case Edit::line:
            cursor.insertText(QString(QChar::LineSeparator), plain);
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

// Backspace at the end of a cluster shown in part takes the last code point
// of its hidden rest, as the toolkit's box takes the cluster's last one.
bool CommentBox::take_hidden_back(QTextCursor& cursor)
{
    if (cursor.hasSelection() || cursor.atBlockStart())
        return false;
    for (const RestPlace& rest : rest_places(cursor.block())) {
        if (rest.place != cursor.position())
            continue;
        const Rest& whole = hidden[static_cast<size_t>(rest.index)];
        const qsizetype size =
            code_point_start(QStringView(whole.text).first(whole.size), whole.size);
        QTextCursor cluster(document());
        cluster.setPosition(rest.start);
        cluster.setPosition(rest.place, QTextCursor::KeepAnchor);
        QTextCharFormat format = cluster.charFormat();
        if (size == 0)
            format.clearProperty(hidden_property);
        else
            format.setProperty(hidden_property, hide(whole.text, size));
        cluster.setCharFormat(format);
        return true;
    }
    return false;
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
    give_back_freed_memory(qsizetype(removed) + added);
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
            if (here == 0 || there == 0 || here + there < longest_block / 2 ||
                !cluster_start_between(block, next)) {
                begin();
                edit.setPosition(next.position() - 1);
                edit.deleteChar();
                continue;
            }
        }
        settle_clusters(block, edit, begin);
        if (block.length() - 1 > longest_block) {
            begin();
            const QString text = block.text();
            const std::vector<bool> starts = cluster_starts(text);
            std::vector<qsizetype> ends;
            const Lines lines = screen_lines();
            const Qt::LayoutDirection direction = first_strong(text, Qt::LeftToRight);
            for (qsizetype at = piece_end(text, starts, 0, lines, direction); at < text.size();
                 at = piece_end(text, starts, at, lines, direction))
                ends.push_back(at);
            const QTextBlockFormat format = soft(block.blockFormat());
            for (auto at = ends.rbegin(); at != ends.rend(); ++at) {
                edit.setPosition(block.position() + static_cast<int>(*at));
                edit.insertBlock(format, without_hidden(edit.charFormat()));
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

// Whether a grapheme cluster starts where `next` starts after `block`, so
// that the soft break between them cuts no cluster (a mark typed or pasted
// at the start of `next` belongs to the cluster before it).
bool CommentBox::cluster_start_between(const QTextBlock& block, const QTextBlock& next)
{
    constexpr int context = 32;
    const QString before = block.text();
    const QString after = next.text();
    QString around = before.right(context);
    around += QStringView(after).first(std::min<qsizetype>(after.size(), context));
    const qsizetype at = std::min<qsizetype>(before.size(), context);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, around);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// Keeps every cluster of `block` within `longest_cluster` code units: the
// code units past that go to the hidden rest of the cluster, after what it
// held. Characters typed after a cluster that took its format give it up.
void CommentBox::settle_clusters(const QTextBlock& block, QTextCursor& edit,
                                 const std::function<void()>& begin)
{
    std::vector<RestPlace> places = rest_places(block);
    if (places.empty() && block.length() - 1 <= longest_cluster)
        return;
    bool copies = false;
    for (const RestPlace& rest : places)
        if (rest.end > rest.place) {
            begin();
            edit.setPosition(rest.place);
            edit.setPosition(rest.end, QTextCursor::KeepAnchor);
            QTextCharFormat format = edit.charFormat();
            format.clearProperty(hidden_property);
            edit.setCharFormat(format);
            copies = true;
        }
    if (copies)
        places = rest_places(block);
    const QString text = block.text();
    const int offset = block.position();
    const std::vector<bool> starts = cluster_starts(text);
    // From the block's end, so that the places before stay where they are.
    qsizetype end = text.size();
    for (qsizetype start = end - 1; start >= 0; --start) {
        if (!starts[static_cast<size_t>(start)])
            continue;
        if (end - start > longest_cluster) {
            const qsizetype kept = shown_end(text, start, end);
            QString rest;
            qsizetype at = kept;
            for (const RestPlace& place : places) {
                const qsizetype there = place.place - offset;
                if (there == kept)
                    rest += rest_text(place.index);
                if (there <= kept || there > end)
                    continue;
                rest += QStringView(text).sliced(at, there - at);
                rest += rest_text(place.index);
                at = there;
            }
            rest += QStringView(text).sliced(at, end - at);
            begin();
            edit.setPosition(offset + static_cast<int>(kept));
            edit.setPosition(offset + static_cast<int>(end), QTextCursor::KeepAnchor);
            edit.removeSelectedText();
            edit.setPosition(offset + static_cast<int>(start));
            edit.setPosition(offset + static_cast<int>(kept), QTextCursor::KeepAnchor);
            QTextCharFormat format = edit.charFormat();
            const qsizetype size = rest.size();
            format.setProperty(hidden_property, hide(rest, size));
            edit.setCharFormat(format);
        }
        end = start;
    }
}
