// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPoint;
class QSize;
class QWidget;

// Gives a top-level window a size that the user cannot change, and a title
// bar without a maximise button: title, window menu, minimise and close
// only. Qt's default flags ask every X11 window manager for a maximise
// button (the maximise function and decoration of the Motif hints) even for
// a window whose least and greatest sizes are the same. Where Qt draws the
// title bars itself (Wayland without title bars from the compositor), its
// bar offers maximise on every window, so the window gets the program's own
// title bar instead (`TitleBar`): the window grows by the bar's height and
// its contents start below it, at `content_origin`. Call it before the
// window is shown and before its contents are built.
void fix_window_size(QWidget* window, const QSize& size);

// Keeps a modal tool window from being minimised, on every platform:
// desktops do not minimise their dialogs, and a minimised modal window
// leaves the program blocked with nothing on the screen to bring it back.
// Its title bar offers maximise and close; one of fixed size has had its
// title bar from `fix_window_size` (which gives a modal window no minimise
// button either). Where Qt draws the title bars, whose bar minimises every
// window, the window gets the program's own title bar and is resized by its
// edges. Call it once the tool has given the window its size, before the
// window is shown.
void keep_from_minimising(QWidget* window);

// Where the contents of `window` start: below the program's own title bar
// where it has one, else at its top-left corner. Widgets placed by position
// are placed from here; layouts keep to it by themselves.
QPoint content_origin(const QWidget* window);

// Whether Qt draws the title bars of this program's windows: on Wayland,
// unless the compositor draws them (it gives Qt's windows no frame then) or
// the user has turned Qt's off.
bool toolkit_draws_title_bars();

// Installed once: every dialog of fixed size that the program shows (the
// message boxes, the colour chooser, the questions of the save dialog)
// offers no way to maximise it, on every platform. Qt's own title bar on
// Wayland offers maximise on every window, and weston ends the program when a
// window of fixed size is maximised; there such a dialog gets the program's
// own title bar, with a close button alone, as it is shown.
void keep_fixed_size_dialogs_unmaximised();
