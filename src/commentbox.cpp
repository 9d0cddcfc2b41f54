// SPDX-License-Identifier: GPL-3.0-or-later
#include "commentbox.h"

#include <QMimeData>
#include <QTextDocument>

#include <algorithm>

namespace {

bool breaks(QChar c) { return c.isSpace(); }

// Whether `text` holds a run of more than `limit` characters without white
// space that overlaps [from, to).
bool long_run_around(const QString& text, qsizetype from, qsizetype to, int limit)
{
    const qsizetype size = text.size();
    qsizetype at = std::clamp<qsizetype>(from, 0, size);
    const qsizetype end = std::clamp<qsizetype>(to, at, size);
    // Back to the start of the run the change begins in.
    qsizetype start = at;
    while (start > 0 && !breaks(text[start - 1]) && at - start <= limit)
        --start;
    qsizetype run = at - start;
    for (qsizetype i = at; i < size; ++i) {
        if (breaks(text[i])) {
            if (i >= end)
                return false;
            run = 0;
            continue;
        }
        if (++run > limit)
            return true;
    }
    return false;
}

bool long_run_anywhere(const QString& text, int limit)
{
    int run = 0;
    for (const QChar c : text) {
        run = breaks(c) ? 0 : run + 1;
        if (run > limit)
            return true;
    }
    return false;
}

} // namespace

CommentBox::CommentBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this, &CommentBox::contents_changed);
}

bool CommentBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
}

void CommentBox::insertFromMimeData(const QMimeData* source)
{
    if (source && !source->formats().isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
}

void CommentBox::contents_changed(int position, int, int added)
{
    // The document's own text, with its block separators: white space too.
    const QString text = document()->toRawText();
    if (anywhere)
        set_anywhere(long_run_anywhere(text, longest_word));
    else
        set_anywhere(long_run_around(text, position, position + added, longest_word));
}

void CommentBox::set_anywhere(bool on)
{
    if (on == anywhere)
        return;
    anywhere = on;
    setWordWrapMode(on ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}
