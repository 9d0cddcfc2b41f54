// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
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

// Every platform hands a close request to the toolkit as the same kind of
// window-system event, whether it comes from a title bar that the server
// draws (X11 window managers, Wayland compositors with server-side
// decorations) or from the title bar that Qt draws itself on Wayland. The
// toolkit drops that event for a window blocked by a modal one before any
// event filter sees it, so this handler looks at the events first: a close
// request for the launcher or a form window closes that window, and every
// other event goes on to the toolkit unchanged.
class BlockedCloseHandler : public QWindowSystemEventHandler {
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (event->type == QWindowSystemInterfacePrivate::Close) {
            const auto* request = static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(event);
            if (QWidget* target = blocked_but_closable(widget_of(request->window))) {
                target->close();
                return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

private:
    static QWidget* widget_of(QWindow* window)
    {
        if (!window)
            return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                return widget;
        return nullptr;
    }
};

} // namespace

void keep_close_buttons_working()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    // The toolkit keeps one such handler for the whole process and keeps the
    // first one installed. One already there (a plugin's, a test's) is left
    // in place: replacing it would take its events away from its owner, and
    // chaining to it would outlive it when its owner removes it. Blocked
    // windows then keep the toolkit's behaviour, and stderr says so.
    if (QWindowSystemInterfacePrivate::eventHandler) {
        std::fputs("Another window-system event handler is installed: while a modal tool is "
                   "open, the close buttons of the windows behind it do nothing.\n",
                   stderr);
        std::fflush(stderr);
        return;
    }
    static BlockedCloseHandler handler;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
}
