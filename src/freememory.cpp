// SPDX-License-Identifier: GPL-3.0-or-later
#include "freememory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Below this, what the C library keeps is a few megabytes at most.
constexpr qsizetype large_edit = 1 << 20;

bool pending = false;

} // namespace

void give_back_freed_memory(qsizetype characters)
{
#if defined(__GLIBC__)
    if (characters < large_edit || pending || !QCoreApplication::instance())
        return;
    // Once, after the edit's own events and its repaint: the copies they
    // make are freed by then.
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
#else
    Q_UNUSED(characters);
#endif
}
