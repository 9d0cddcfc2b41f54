// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include "x11atom.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface_p.h>

#include <xcb/xcb.h>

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

QWidget* top_level_with_id(xcb_window_t id)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->testAttribute(Qt::WA_WState_Created) && widget->internalWinId() == id)
            return widget;
    return nullptr;
}

class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    CloseRequestFilter(xcb_atom_t protocols, xcb_atom_t delete_window)
        : protocols(protocols), delete_window(delete_window)
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != protocols || client->data.data32[0] != delete_window)
            return false;

        QWidget* target = blocked_but_closable(top_level_with_id(client->window));
        if (!target)
            return false; // the toolkit's own handling is right here
        target->close();
        return true;
    }

private:
    xcb_atom_t protocols;
    xcb_atom_t delete_window;
};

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
    if (installed)
        return;
    static bool handler_installed = false;
    if (!handler_installed && qApp) {
        handler_installed = true;
        static BlockedCloseHandler handler;
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&handler);
    }
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt's offscreen platform answers the X11 query too, with no connection
    // behind it; there, as on every platform without X11, nothing needs fixing.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    installed = true;
    static CloseRequestFilter filter(intern_atom(connection, "WM_PROTOCOLS"),
                                     intern_atom(connection, "WM_DELETE_WINDOW"));
    qApp->installNativeEventFilter(&filter);
}
