// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers shared by the test programs: tools and the launcher on shown
// windows, capturing what the program writes to standard output or standard
// error, typing and clicking as the window system does, answering modal
// dialogs, and reading what a widget shows.

#include "close_request.h"
#include "mainwindow.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QColor>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

template <class Fixture> std::unique_ptr<Fixture> shown();

// What the constructor of every fixture with a window takes: only shown()
// can make one, so no test can build a fixture that skips showing it.
class SetUpKey {
    SetUpKey() = default;
    template <class Fixture> friend std::unique_ptr<Fixture> shown();
};

// The launcher on a main window of its own. The window is on the heap:
// closing it destroys it, as in the program. Set up with shown<Launcher>().
struct Launcher {
    QPointer<QWidget> root = new QWidget;
    MainWindow main_window{root};

    explicit Launcher(SetUpKey) {}
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    ~Launcher() { delete root.data(); }

    QList<QPushButton*> buttons() const
    {
        return {main_window.form_button,  main_window.calculator_button, main_window.lottery_button,
                main_window.graph_button, main_window.paint_button,      main_window.exit_button};
    }
};

// The window a fixture shows: a tool fixture's own `window`, the launcher's
// main window.
template <class Fixture> QWidget* window_of(Fixture& fixture) { return &fixture.window; }
inline QWidget* window_of(Launcher& launcher) { return launcher.root; }

// Whether a fixture needs its window active (with the keyboard focus), not
// only on screen, before a test may use it.
template <class Fixture> constexpr bool needs_focus()
{
    if constexpr (requires { Fixture::needs_focus; })
        return Fixture::needs_focus;
    else
        return false;
}

// The one way a test sets up a fixture with a window: builds it, shows its
// window as the launcher does, and hands it out only once the window system
// shows it (and gives it the focus, where the fixture needs that). A test
// checks what it got, `QVERIFY(fixture)`, and so fails where the window did
// not come, instead of going on with a window that never showed.
template <class Fixture> std::unique_ptr<Fixture> shown()
{
    auto fixture = std::make_unique<Fixture>(SetUpKey());
    QWidget* window = window_of(*fixture);
    window->show();
    if constexpr (needs_focus<Fixture>()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) {
            qWarning("the window \"%s\" did not become active", qPrintable(window->windowTitle()));
            return nullptr;
        }
    } else if (!QTest::qWaitForWindowExposed(window)) {
        qWarning("the window \"%s\" did not show", qPrintable(window->windowTitle()));
        return nullptr;
    }
    return fixture;
}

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

// Clicks a button through the window system and returns the modal window
// that the click opens, once it holds the grab; null if none comes.
inline QWidget* open_modal_through(QWidget* button)
{
    click_through_window(button);
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }))
        return nullptr;
    return QApplication::activeModalWidget();
}

// Enters a file name into Qt's own save dialog and presses Return. Pasted
// rather than typed: the field's completer lists folders as they load and
// may take the Return for itself.
// False if the dialog has no file name field.
[[nodiscard]] inline bool enter_file_name(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (!name)
        return false;
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}

// Asks a window of any client to close the way a window manager's close
// button does: the WM_DELETE_WINDOW message of the X11 protocol, sent
// through the X server on a connection of its own. False if there is no X11
// display or no such window.
[[nodiscard]] inline bool press_close_button(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool sent =
        !xcb_connection_has_error(connection) && send_close_request(connection, window);
    xcb_disconnect(connection);
    return sent;
}

// The same for a window of this program, sent on the program's own
// connection to the display. False, with a warning that says why, if there
// is no X11 display or the server refused the request.
[[nodiscard]] inline bool press_close_button(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        qWarning("closing through the window system needs an X11 display");
        return false;
    }
    if (!send_close_request(x11->connection(), static_cast<xcb_window_t>(window->winId()))) {
        qWarning("the X server refused the close request for \"%s\"",
                 qPrintable(window->windowTitle()));
        return false;
    }
    return true;
}

// The Motif window manager hints that the X server holds for a window of
// this program, as xprop shows _MOTIF_WM_HINTS (flags, functions,
// decorations, ...), and what a window manager that follows them offers.
struct MotifHints {
    static constexpr uint32_t functions_given = 1, decorations_given = 2;
    static constexpr uint32_t all = 1; // in either field: all but those listed
    static constexpr uint32_t function_minimize = 8, function_maximize = 16, function_close = 32;
    static constexpr uint32_t decoration_minimize = 32, decoration_maximize = 64;
    uint32_t flags = 0, functions = 0, decorations = 0; // no property: everything offered

    static bool listed(uint32_t field, uint32_t bit)
    {
        return ((field & all) != 0) != ((field & bit) != 0);
    }
    bool function_offered(uint32_t function) const
    {
        return !(flags & functions_given) || listed(functions, function);
    }
    bool offered(uint32_t function, uint32_t decoration) const
    {
        return function_offered(function) &&
               (!(flags & decorations_given) || listed(decorations, decoration));
    }
    bool maximize_offered() const { return offered(function_maximize, decoration_maximize); }
    bool minimize_offered() const { return offered(function_minimize, decoration_minimize); }
    bool close_offered() const { return function_offered(function_close); }
};

// Read on a connection of its own, as a window manager reads them; nothing
// when there is no X display.
inline std::optional<MotifHints> motif_hints(QWidget* window)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    const xcb_atom_t atom = intern_atom(connection.get(), "_MOTIF_WM_HINTS");
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection.get(), 0, static_cast<xcb_window_t>(window->winId()), atom, XCB_ATOM_ANY, 0, 5);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    MotifHints hints;
    if (reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 12) {
        const auto* words = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        hints.flags = words[0];
        hints.functions = words[1];
        hints.decorations = words[2];
    }
    return hints;
}

// Types a text key by key into `widget`; a line break is the Return key.
// Characters that have no key of their own arrive as the text of a key
// press, as an input method or a keyboard layout delivers them, a surrogate
// pair as one character.
inline void type_text(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == '\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (character == '\t') {
            // Tab moves the focus on; a tab character goes in by pasting.
            QApplication::clipboard()->setText(QString(character));
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        } else if (character.unicode() < 0x80) {
            QTest::keyClick(widget, character.toLatin1());
        } else {
            QString piece(character);
            if (character.isHighSurrogate() && i + 1 < text.size())
                piece += text.at(++i);
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, piece, Qt::NoModifier);
        }
    }
}

// The background colour a key or swatch shows on screen, taken from its
// rendering just inside the border, away from any text in the middle.
inline QColor shown_background(QWidget* widget)
{
    return widget->grab().toImage().pixelColor(3, 3);
}

// The first visible top-level widget of type Widget, or null.
template <class Widget> Widget* visible_top_level()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Widget*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// The visible top-level window with this title, or null.
inline QWidget* visible_window(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    return nullptr;
}

// Calls `step` from the event loop every `interval_ms` until it returns true
// or the poller goes out of scope. Modal dialogs open inside a click and run
// an event loop of their own, so a test reaches them only from a timer; tied
// to a scope, a step whose dialog never came does not go on into the next
// test.
class [[nodiscard]] Poller {
public:
    explicit Poller(std::function<bool()> each_time, int interval_ms = 10)
    {
        timer.setInterval(interval_ms);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, step = std::move(each_time)] {
            if (step())
                timer.stop();
        });
        timer.start();
    }
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Whether `step` has returned true.
    bool done() const { return !timer.isActive(); }

private:
    QTimer timer;
};

// Runs `act` once on the first visible top-level widget of type Dialog, as
// soon as one shows up, while the returned poller lives.
template <class Dialog> Poller when_shown(std::function<void(Dialog*)> on_dialog)
{
    return Poller([act = std::move(on_dialog)] {
        Dialog* dialog = visible_top_level<Dialog>();
        if (dialog)
            act(dialog);
        return dialog != nullptr;
    });
}
