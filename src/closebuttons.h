// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// While a modal tool holds the grab, the toolkit drops the window manager's
// close requests for every window that the grab blocks. The program's
// contract is narrower: the grab confines the mouse, while the close button
// keeps working on the launcher and on every form window. Installed once,
// this routes those close requests to the window itself. Modal tool windows
// keep the toolkit's own behaviour.
void keep_close_buttons_working();

// Lets the mouse reach `widget` (and the widgets in it) on a launcher or
// form window that a modal tool blocks, as a title bar must: the program's
// own title bar moves and closes such a window as the window system's does.
void keep_working_while_blocked(QWidget* widget);

// While a modal window (a modal tool, or a dialog over it) is open, the
// keyboard stays with it: when the window system gives the keyboard to a
// window that it blocks (after a click there), the modal window asks for it
// back, and keys meanwhile sent to the blocked window go to the modal one.
void keep_keyboard_with_modal_window();
