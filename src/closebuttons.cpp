// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface_p.h>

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
    static BlockedCloseHandler handler;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
}
