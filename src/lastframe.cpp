// SPDX-License-Identifier: GPL-3.0-or-later
#include "lastframe.h"

#include "eventfilter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// A compositor that shows the windows answers within a frame or two; one
// that has stopped showing them may never answer.
constexpr int longest_wait_ms = 500;

struct Wait {
    int pending = 0;
    bool finished = false;
    std::function<void()> then;
    QList<QPointer<QObject>> watches;
};

} // namespace

void after_last_frames(const QList<QWidget*>& windows, QObject* context, std::function<void()> then)
{
    if (!QGuiApplication::platformName().startsWith("wayland")) {
        then();
        return;
    }
    auto wait = std::make_shared<Wait>();
    wait->then = std::move(then);
    const QPointer<QObject> owner(context);
    auto finish = [wait, owner] {
        if (wait->finished || !owner)
            return;
        wait->finished = true;
        for (const QPointer<QObject>& watch : wait->watches)
            delete watch.data();
        wait->then();
    };
    for (QWidget* window : windows) {
        QWindow* handle = window ? window->windowHandle() : nullptr;
        if (!handle || !window->isVisible())
            continue;
        window->setUpdatesEnabled(false);
        ++wait->pending;
        // Twice: the toolkit may draw the title bar of its own (a window
        // that the compositor has just made active) while the window waits,
        // and the second request is answered once that frame is done too.
        auto answers = std::make_shared<int>(0);
        wait->watches << new EventFilter(
            handle, [wait, answers, handle, finish, context](QEvent* event) {
                if (event->type() != QEvent::UpdateRequest || *answers == 2)
                    return false;
                if (++*answers == 1)
                    handle->requestUpdate();
                else if (--wait->pending == 0)
                    QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection);
                return false;
            });
        handle->requestUpdate();
    }
    if (wait->pending == 0) {
        QMetaObject::invokeMethod(context, finish, Qt::QueuedConnection);
        return;
    }
    QTimer::singleShot(longest_wait_ms, context, finish);
}
