// SPDX-License-Identifier: GPL-3.0-or-later
// Real input for a KWin session, as a user's devices give it: pointer and
// keyboard events through KWin's fake input protocol (org_kde_kwin_fake_input),
// which KWin feeds into its input stack like those of any device. Steps, in
// the order given:
//   move X Y     the pointer to (X, Y) in the compositor's coordinates
//   click        the left button pressed and released
//   type TEXT    keys for the digits, letters, "," "." "-" of TEXT
//   return       the Return key
//   sleep MS
// Exit status 0 when every step was sent and the compositor took them.

#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

org_kde_kwin_fake_input* fake_input = nullptr;
uint32_t bound_version = 0;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        bound_version = version < 4 ? version : 4;
        fake_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, bound_version));
    }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// The evdev key of a character, 0 for one that has none here.
uint32_t key_of(char c)
{
    static const char* const letters = "abcdefghijklmnopqrstuvwxyz";
    static const uint32_t letter_keys[] = {
        KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
        KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    if (c >= '1' && c <= '9')
        return KEY_1 + static_cast<uint32_t>(c - '1');
    if (c == '0')
        return KEY_0;
    if (const char* at = c ? std::strchr(letters, c) : nullptr)
        return letter_keys[at - letters];
    switch (c) {
    case ',':
        return KEY_COMMA;
    case '.':
        return KEY_DOT;
    case '-':
        return KEY_MINUS;
    default:
        return 0;
    }
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void press_key(wl_display* display, uint32_t key)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_display_roundtrip(display);
    pause_ms(15);
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display);
    pause_ms(15);
}

} // namespace

int main(int argc, char* argv[])
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "helper_fake_input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (!fake_input || bound_version < 4) {
        std::fprintf(stderr, "helper_fake_input: the compositor offers no fake input (v4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "kestrune tests", "drives the program");
    wl_display_roundtrip(display);

    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "move" && i + 2 < argc) {
            const double x = std::atof(argv[i + 1]);
            const double y = std::atof(argv[i + 2]);
            i += 2;
            org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
        } else if (step == "click") {
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            pause_ms(50);
            org_kde_kwin_fake_input_button(fake_input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "type" && i + 1 < argc) {
            for (const char* c = argv[++i]; *c; ++c) {
                const uint32_t key = key_of(*c);
                if (!key) {
                    std::fprintf(stderr, "helper_fake_input: no key for '%c'\n", *c);
                    return 2;
                }
                press_key(display, key);
            }
        } else if (step == "return") {
            press_key(display, KEY_ENTER);
        } else if (step == "sleep" && i + 1 < argc) {
            pause_ms(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "helper_fake_input: unknown step %s\n", step.c_str());
            return 2;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "helper_fake_input: the compositor closed the connection\n");
            return 1;
        }
    }
    wl_display_disconnect(display);
    return 0;
}
