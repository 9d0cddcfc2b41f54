// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into the program under test with LD_PRELOAD: every wl_callback that
// a thread other than the main one destroys is destroyed 30 ms late. The
// toolkit's Wayland frame-event thread destroys a window's frame callback
// when it fires while the main thread may destroy the same callback when it
// hides that window; the delay widens the gap between the two so that a
// program which shows and hides windows in quick succession (a completion
// popup on every keystroke) meets that race every time, not once in a while.

#include <wayland-client.h>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <cstring>

namespace {

pthread_t main_thread;

__attribute__((constructor)) void remember_main_thread() { main_thread = pthread_self(); }

using Destroy = void (*)(wl_proxy*);

Destroy real_destroy()
{
    static const auto real = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    return real;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void wl_proxy_destroy(wl_proxy* proxy)
{
    if (proxy && !pthread_equal(pthread_self(), main_thread) &&
        std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
        const timespec delay{0, 30 * 1000 * 1000};
        nanosleep(&delay, nullptr);
    }
    real_destroy()(proxy);
}
