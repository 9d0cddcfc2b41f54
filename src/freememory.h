// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Giving freed memory back to the system after a large edit.
//
// Pasting or replacing millions of characters makes short-lived copies of
// the text (the clipboard's, the undo step's, the screen reader's). The C
// library keeps freed memory of that size in the process for later use,
// and raises its own threshold for doing so after each large block, so a
// field that holds a 20 MB text could keep twice as much again resident
// for as long as the program runs. After such an edit, once the event loop
// is idle, the freed memory is handed back.

#include <QtGlobal>

// Call after an edit that moved `characters` characters; small edits cost
// nothing.
void give_back_freed_memory(qsizetype characters);
