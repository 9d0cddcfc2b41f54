// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the test programs: capturing what the program writes to
// standard output or standard error, and clicking as the window system does.

#include <QByteArray>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

// Everything written to `fd` between construction and text() (or the end of
// the object's life) lands in a temporary file; text() restores the
// descriptor and returns what was written.
class FdCapture {
public:
    explicit FdCapture(int fd = STDOUT_FILENO) : fd(fd)
    {
        if (!file.open())
            qFatal("cannot create a temporary file");
        std::fflush(nullptr);
        saved = ::dup(fd);
        ::dup2(file.handle(), fd);
    }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;
    ~FdCapture() { restore(); }

    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }

    int fd;
    int saved = -1;
    QTemporaryFile file;
};

// Runs `action` with `fd` captured and returns what it wrote there.
inline QByteArray capture_fd(int fd, const std::function<void()>& action)
{
    FdCapture capture(fd);
    action();
    return capture.text();
}

inline QByteArray capture_stdout(const std::function<void()>& action)
{
    return capture_fd(STDOUT_FILENO, action);
}

// Clicks a widget the way the window system delivers a click, so that the
// toolkit's modality blocking applies as it does for a real user.
inline void click_through_window(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// Enters a file name into Qt's own save dialog and presses Return. Pasted
// rather than typed: the field's completer lists folders as they load and
// may take the Return for itself.
inline void enter_file_name(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Asks a window to close the way a window manager's close button does: the
// WM_DELETE_WINDOW message of the X11 protocol, sent through the X server.
inline void press_close_button(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11, "closing through the window system needs an X11 display");
    xcb_connection_t* connection = x11->connection();
    auto atom = [connection](const char* name) {
        auto cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}
