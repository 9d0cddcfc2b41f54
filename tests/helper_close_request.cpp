// SPDX-License-Identifier: GPL-3.0-or-later
// Sends a top-level window the close request that a window manager's close
// button sends (WM_PROTOCOLS / WM_DELETE_WINDOW), as tests of the real
// program need it on a display with no window manager.
//   helper_close_request WINDOW_ID
#include "close_request.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: helper_close_request WINDOW_ID\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        std::fprintf(stderr, "helper_close_request: not a window id: %s\n", argv[1]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("helper_close_request: cannot connect to the display\n", stderr);
        xcb_disconnect(connection);
        return 1;
    }
    const bool sent = send_close_request(connection, static_cast<xcb_window_t>(window));
    xcb_disconnect(connection);
    if (!sent) {
        std::fprintf(stderr, "helper_close_request: no such window: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
