// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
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

constexpr char works_while_blocked[] = "kestrune_works_while_blocked";

// The widget under `at` in `window` that takes the mouse while the window
// is blocked, or null.
QWidget* blocked_mouse_target(QWidget* window, QPoint at)
{
    QWidget* hit = window->childAt(at);
    for (QWidget* widget = hit; widget && widget != window; widget = widget->parentWidget())
        if (widget->property(works_while_blocked).toBool())
            return hit;
    return nullptr;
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
//
// The mouse. The program's own title bar is a widget, and the toolkit drops
// the mouse for it with every other widget of a blocked window. A press, the
// moves while it is held and its release go to the widgets that take the
// mouse while blocked, as the toolkit would deliver them, so the bar's
// buttons click and the bar moves the window.
class BlockedWindowHandler : public QWindowSystemEventHandler {
public:
    bool close_requests = false;
    bool keyboard = false;

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (close_requests && event->type == QWindowSystemInterfacePrivate::Mouse &&
            deliver_blocked_mouse(*static_cast<QWindowSystemInterfacePrivate::MouseEvent*>(event)))
            return true;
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

private:
    // The widget that took the press on a blocked window, until its release.
    QPointer<QWidget> held;

    // Only a press looks the window up; the moves and the release that
    // follow it go to the widget that took it. Every other mouse event of
    // the program passes with two comparisons.
    bool deliver_blocked_mouse(const QWindowSystemInterfacePrivate::MouseEvent& mouse)
    {
        const QEvent::Type type = mouse.buttonType;
        QWidget* target = nullptr;
        if (type == QEvent::MouseButtonPress) {
            // A press starts afresh: the window system may have kept the
            // last release (it moved the window in between).
            held = nullptr;
            if (!blocking_window(mouse.window))
                return false;
            QWidget* window = blocked_but_closable(widget_of(mouse.window));
            if (!window)
                return false;
            target = blocked_mouse_target(window, mouse.localPos.toPoint());
        } else if (held && (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) &&
                   held->window()->windowHandle() == mouse.window) {
            target = held.data();
        }
        if (!target)
            return false;
        held = mouse.buttons == Qt::NoButton ? nullptr : target;
        QMouseEvent delivered(type, target->mapFrom(target->window(), mouse.localPos),
                              mouse.localPos, mouse.globalPos, mouse.button, mouse.buttons,
                              mouse.modifiers, static_cast<const QPointingDevice*>(mouse.device));
        QApplication::sendEvent(target, &delivered);
        return true;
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

void keep_working_while_blocked(QWidget* widget) { widget->setProperty(works_while_blocked, true); }

void keep_keyboard_with_modal_window()
{
    if (!qApp)
        return;
    if (BlockedWindowHandler* handler = blocked_window_handler())
        handler->keyboard = true;
}
