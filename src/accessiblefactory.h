// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installs, once, the program's one accessibility factory: the widgets of a
// role of the program's own (role_accessible in accessibility.h), then the
// text fields and choice boxes (text_accessible in accessibletext.h); and a
// style whose focus mark on buttons, radio and check buttons can be seen. It
// must run after the application object exists, before any widget is made:
// a factory installed earlier is never asked, since the toolkit's own
// factory answers first.
void install_accessibility();
