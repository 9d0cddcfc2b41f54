// SPDX-License-Identifier: GPL-3.0-or-later
#include "closebuttons.h"

#include "x11atom.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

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

        QWidget* modal = QApplication::activeModalWidget();
        QWidget* target = top_level_with_id(client->window);
        if (!modal || !target || target == modal || target->isModal() ||
            qobject_cast<QDialog*>(target))
            return false; // the toolkit's own handling is right here
        target->close();
        return true;
    }

private:
    xcb_atom_t protocols;
    xcb_atom_t delete_window;
};

} // namespace

void keep_close_buttons_working()
{
    static bool installed = false;
    if (installed)
        return;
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
