// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// While a modal tool holds the grab, the toolkit drops the window manager's
// close requests for every window that the grab blocks. The program's
// contract is narrower: the grab confines the mouse, while the close button
// keeps working on the launcher and on every form window. Installed once,
// this routes those close requests to the window itself. Modal tool windows
// keep the toolkit's own behaviour.
void keep_close_buttons_working();
