// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <functional>

class QObject;
class QWidget;

// Qt 6.4's Wayland plugin lets two threads destroy a window's frame
// callback: its frame-event thread when the callback fires, and the main
// thread when the window hides or is destroyed; the frame-event thread may
// also still be inside the window when the main thread deletes it. When the
// two meet, libwayland aborts the program or frees the callback twice, or
// the toolkit locks a mutex that is gone. A window that the program hides or
// destroys on Wayland therefore first stops painting and waits until the
// frame that it last showed is done (the toolkit delivers an update request
// only once the frame-event thread has finished with that frame's callback).
//
// Runs `then` once every visible one of `windows` has stopped painting and
// its last frame is done, or after half a second for a compositor that has
// stopped showing them; at once off Wayland or when none is visible. It runs
// from the event loop, never inside this call on Wayland, and not at all
// once `context` is destroyed.
void after_last_frames(const QList<QWidget*>& windows, QObject* context,
                       std::function<void()> then);
