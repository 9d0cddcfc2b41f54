// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a text reads from right to left, kept up to date as the text is
// edited: the long field's keys and layout follow its text's direction, as
// a line edit's do, and finding it anew in a text of millions of digits
// (which have no direction of their own) on every keystroke would read the
// whole text each time. After an edit only the changed part is read, and
// the text after it only when the old first strong character went away.

#include <QString>

class TextDirection {
public:
    // The text's first strong character outside directional isolates is a
    // right-to-left one (as QString::isRightToLeft finds it).
    bool is_right_to_left() const { return rtl; }

    // After `content` changed at `position`: `removed` characters taken
    // out, `inserted` put in.
    void edited(const QString& content, int position, int removed, int inserted);
    // The whole text read from its start.
    void find(const QString& content);

private:
    // The text's first strong character (the text's length when there is
    // none), its direction, and whether directional isolates come before
    // it, with which a change is not judged by its own characters alone.
    int strong_at = 0;
    bool rtl = false;
    bool has_isolates = false;
};
