// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The close request that a window manager's close button sends, for tests
// that need it on a display with no window manager.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The X11 atom with this name on `connection`, made if the server has none
// yet; XCB_ATOM_NONE if the server does not answer.
inline xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Sends `window` the WM_DELETE_WINDOW message of the X11 protocol
// (WM_PROTOCOLS) through the X server on `connection`, and waits until the
// server has taken it. False if the server refused it: no such window.
inline bool send_close_request(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = intern_atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = intern_atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, sent), &std::free);
    return !error;
}
