// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSize;
class QWidget;

// Gives a top-level window a size that the user cannot change, and a title
// bar without a maximise button: title, window menu, minimise and close
// only. Qt's default flags ask every X11 window manager for a maximise
// button (the maximise function and decoration of the Motif hints) even for
// a window whose least and greatest sizes are the same. (Qt 6.4's own title
// bar on Wayland draws the button whatever the flags say.) Call it before
// the window is shown.
void fix_window_size(QWidget* window, const QSize& size);
