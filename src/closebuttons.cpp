// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <cstdio>

namespace {

// The window whose close request the toolkit would drop although the close
// button must work: the launcher or a form window while a modal tool holds
// the grab. Modal windows and dialogs keep the toolkit's own handling.
QWidget* blocked_but_closable(QWidget* target)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !target || target == modal || target->isModal() || qobject_cast<QDialog*>(target))
        return nullptr;
    return target;
}

// The modal window that blocks `window` (a tool window, or a dialog that a
// tool opened over it), or null where nothing blocks it.
QWindow* blocking_window(QWindow* window)
{
    QWindow* blocking = nullptr;
    if (!window || !QGuiApplicationPrivate::instance()->isWindowBlocked(window, &blocking))
        return nullptr;
    return blocking;
}

QWidget* widget_of(QWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// Looks at the window-system events before the toolkit does.
//
// Close requests. Every platform hands a close request to the toolkit as the
// same kind of window-system event, whether it comes from a title bar that
// the server draws (X11 window managers, Wayland compositors with
// server-side decorations) or from the title bar that Qt draws itself on
// Wayland. The toolkit drops that event for a window blocked by a modal one
// before any event filter sees it, so a close request for the launcher or a
// form window closes that window here.
//
// The keyboard. A click on a blocked window makes the window system give
// that window the keyboard (KWin, mutter and weston do; X11 window managers
// may), and the toolkit drops every key for it: the user's typing would be
// lost until they click the modal window again. So the modal window asks for
// the keyboard back as soon as a blocked one gets it, and keys that still
// arrive for a blocked window go to the modal window that blocks it, where
// its focused control takes them.
class BlockedWindowHandler : public QWindowSystemEventHandler {
public:
    bool close_requests = false;
    bool keyboard = false;

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (close_requests && event->type == QWindowSystemInterfacePrivate::Close) {
            const auto* request = static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event);
            if (QWidget* target = blocked_but_closable(widget_of(request->window))) {
                target->close();
                return true;
            }
        }
        if (keyboard && event->type == QWindowSystemInterfacePrivate::Key) {
            auto* key = static_cast<QWindowSystemInterfacePrivate::KeyEvent*>(event);
            QWindow* target = key->window ? key->window.data() : QGuiApplication::focusWindow();
            if (QWindow* modal = blocking_window(target)) {
                key->window = modal;
                key->flags &= ~QWindowSystemInterfacePrivate::WindowSystemEvent::NullWindow;
            }
        }
        if (keyboard && event->type == QWindowSystemInterfacePrivate::ActivatedWindow) {
            const auto* activated =
                static_cast<QWindowSystemInterfacePrivate::ActivatedWindowEvent*>(event);
            if (QWindow* modal = blocking_window(activated->activated)) {
                const bool handled = QWindowSystemEventHandler::sendEvent(event);
                // Once the toolkit has taken the activation in, as a request
                // of its own to the window system.
                QTimer::singleShot(0, modal, [window = QPointer<QWindow>(modal)] {
                    if (window && window->isVisible()) {
                        window->raise();
                        window->requestActivate();
                    }
                });
                return handled;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }
};

// The program's one window-system event handler, installed on first use; null
// when another was there first. The toolkit keeps one such handler for the
// whole process and keeps the first one installed. One already there (a
// plugin's, a test's) is left in place: replacing it would take its events
// away from its owner, and chaining to it would outlive it when its owner
// removes it. Blocked windows then keep the toolkit's behaviour, and stderr
// says so.
BlockedWindowHandler* blocked_window_handler()
{
    static BlockedWindowHandler* handler = []() -> BlockedWindowHandler* {
        if (QWindowSystemInterfacePrivate::eventHandler) {
            std::fputs("Another window-system event handler is installed: while a modal tool is "
                       "open, the close buttons of the windows behind it do nothing.\n",
                       stderr);
            std::fflush(stderr);
            return nullptr;
        }
        static BlockedWindowHandler instance;
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&instance);
        return &instance;
    }();
    return handler;
}

} // namespace

void keep_close_buttons_working()
{
    if (!qApp)
        return;
    if (BlockedWindowHandler* handler = blocked_window_handler())
        handler->close_requests = true;
}

void keep_keyboard_with_modal_window()
{
    if (!qApp)
        return;
    if (BlockedWindowHandler* handler = blocked_window_handler())
        handler->keyboard = true;
}
