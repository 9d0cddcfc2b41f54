// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While a modal tool holds the grab, the toolkit drops the window manager's
// close requests for every window that the grab blocks. The program's
// contract is narrower: the grab confines the mouse, while the close button
// keeps working on the launcher and on every form window. Installed once,
// this routes those close requests to the window itself. Modal tool windows
// keep the toolkit's own behaviour.
void keep_close_buttons_working();

// While a modal window (a modal tool, or a dialog over it) is open, the
// keyboard stays with it: when the window system gives the keyboard to a
// window that it blocks (after a click there), the modal window asks for it
// back, and keys meanwhile sent to the blocked window go to the modal one.
void keep_keyboard_with_modal_window();
