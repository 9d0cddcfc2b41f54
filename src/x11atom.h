// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

// The X11 atom with this name on `connection`, made if the server has none
// yet; XCB_ATOM_NONE if the server does not answer.
xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name);
