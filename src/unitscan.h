// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Passing over a long run of plain code units at once. The long field reads
// a changed text for what matters to it (a character with a direction, a
// character beyond Latin), and most texts it holds are millions of digits
// that have none: each block of 64 units is read in one plain pass with no
// early exit, which the compiler vectorises at -O2 (a search that stops at
// the first unit found, or that keeps its flag in a bool, it leaves unit by
// unit), some 8 times faster.

#include <QtGlobal>

// From `from` on, the start of the first block of 64 units before `to` that
// holds a unit above `highest`, or of the last few units before `to`.
inline qsizetype skip_units_up_to(const char16_t* units, qsizetype from, qsizetype to,
                                  char16_t highest)
{
    constexpr qsizetype block = 64;
    for (; from + block <= to; from += block) {
        unsigned above = 0;
        for (qsizetype k = 0; k < block; ++k)
            above |= units[from + k] > highest ? 1U : 0U;
        if (above != 0)
            break;
    }
    return from;
}
