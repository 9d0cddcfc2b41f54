// SPDX-License-Identifier: GPL-3.0-or-later
#include "textdirection.h"

#include "unitscan.h"

#include <algorithm>

namespace {

enum class Found { nothing, strong, isolate };

// The character at `i`: a surrogate pair as one, and half a pair as the
// replacement character, which has no direction (as QString reads it).
char32_t code_point(const QString& text, int i, int to)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : c.unicode();
}

// A character's direction, at once for ASCII (a result of a million digits
// is read after every evaluation): letters are left to right, the rest has
// no direction of its own.
QChar::Direction direction_of(char32_t c)
{
    if (c < 0x80)
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? QChar::DirL : QChar::DirON;
    return QChar::direction(c);
}

// From `i` on, the start of the first block of the text that may hold a
// character with a direction: below 'A' nothing has one, so a text of
// digits is passed over whole.
int skip_plain(const QString& text, int i, int to)
{
    return static_cast<int>(
        skip_units_up_to(reinterpret_cast<const char16_t*>(text.utf16()), i, to, u'A' - 1));
}

// The first strong character or isolate control in [from, to).
Found scan_direction(const QString& text, int from, int to, int* at, bool* rtl)
{
    for (int i = skip_plain(text, from, to); i < to; ++i) {
        const char32_t c = code_point(text, i, to);
        switch (direction_of(c)) {
        case QChar::DirL:
            *at = i;
            *rtl = false;
            return Found::strong;
        case QChar::DirR:
        case QChar::DirAL:
            *at = i;
            *rtl = true;
            return Found::strong;
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return Found::isolate;
        default:
            break;
        }
        if (c > 0xffff)
            ++i;
    }
    return Found::nothing;
}

} // namespace

// The whole text read from its start: a strong character inside an isolate
// (between a directional isolate and its pop) does not count.
void TextDirection::find(const QString& content)
{
    has_isolates = false;
    rtl = false;
    strong_at = static_cast<int>(content.size());
    int depth = 0;
    const int size = static_cast<int>(content.size());
    for (int i = skip_plain(content, 0, size); i < size; ++i) {
        const char32_t c = code_point(content, i, size);
        switch (direction_of(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            has_isolates = true;
            ++depth;
            break;
        case QChar::DirPDI:
            has_isolates = true;
            depth = std::max(0, depth - 1);
            break;
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            if (depth == 0) {
                strong_at = i;
                rtl = direction_of(c) != QChar::DirL;
                return;
            }
            break;
        default:
            break;
        }
        if (c > 0xffff)
            ++i;
    }
}

// After an edit at `position`: only the changed part is read, and the text
// after it only when the old first strong character was taken away.
void TextDirection::edited(const QString& content, int position, int removed, int inserted)
{
    const int old_size = static_cast<int>(content.size()) - inserted + removed;
    // A surrogate pair may have been made or split at the edit's start.
    if (position > 0 && content.at(position - 1).isHighSurrogate()) {
        --position;
        ++removed;
        ++inserted;
    }
    if (position + inserted < static_cast<int>(content.size()) &&
        content.at(position + inserted).isLowSurrogate()) {
        ++removed;
        ++inserted;
    }
    if (strong_at < position)
        return; // the first strong character lies before the edit
    if (has_isolates) {
        find(content);
        return;
    }
    // Before `position` there is neither a strong character nor an isolate.
    int at = 0;
    bool right_to_left = false;
    Found found = scan_direction(content, position, position + inserted, &at, &right_to_left);
    if (found == Found::nothing) {
        if (strong_at < old_size && strong_at >= position + removed) {
            strong_at += inserted - removed;
            return;
        }
        found = scan_direction(content, position + inserted, static_cast<int>(content.size()), &at,
                               &right_to_left);
    }
    switch (found) {
    case Found::strong:
        strong_at = at;
        rtl = right_to_left;
        break;
    case Found::isolate:
        find(content);
        break;
    case Found::nothing:
        strong_at = static_cast<int>(content.size());
        rtl = false;
        break;
    }
}
