// SPDX-License-Identifier: GPL-3.0-or-later
// The program as an X11 client of a rootless Xwayland under weston, where
// reading the screen gives black: the saved drawing must still be the
// drawing. Weston runs its x11 back end inside an Xvfb of its own so that
// xdotool input on that Xvfb reaches the program through weston.

#include "desktop_env.h"

#include <QtTest>

using namespace desktop;

class TestXwayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { layout = Layout::measure(); }
    void paint_save_gives_the_drawing_data();
    void paint_save_gives_the_drawing();

private:
    Layout layout;
};

void TestXwayland::paint_save_gives_the_drawing_data()
{
    // Whether the program is told that the session is Wayland: on a GNOME or
    // KDE session it is; started from a bare X11 environment it is not, and
    // only the image itself shows that the screen could not be read.
    QTest::addColumn<bool>("session_says_wayland");
    QTest::newRow("Wayland session") << true;
    QTest::newRow("no sign of Wayland") << false;
}

void TestXwayland::paint_save_gives_the_drawing()
{
    QFETCH(bool, session_says_wayland);
    Weston weston;
    QString error;
    QVERIFY2(weston.start(&error, true), qPrintable(error));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", weston.x_display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_RUNTIME_DIR", weston.runtime.path());
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("XDG_SESSION_TYPE");
    if (session_says_wayland) {
        environment.insert("XDG_SESSION_TYPE", "wayland");
        environment.insert("WAYLAND_DISPLAY", weston.socket);
    }
    Program program;
    QVERIFY2(program.start(environment), "the program did not start");

    Desk desk;
    desk.input = weston.input_environment();
    // Weston's frame around an X11 window leaves one pixel of border inside
    // the opaque region.
    desk.inside = [&weston](const QString& title) -> std::optional<QPoint> {
        const std::optional<View> view = weston.view(title);
        if (!view)
            return std::nullopt;
        return weston.to_input(view->opaque.topLeft() + QPoint(1, 1));
    };

    QTemporaryDir folder;
    const QString path = folder.filePath("xwayland.png");
    const SavedDrawing saved = save_and_check_drawing(desk, layout, program, path, path, 1);
    QVERIFY2(saved.problem.isEmpty(), qPrintable(saved.problem));
}

QTEST_MAIN(TestXwayland)
#include "tst_env_xwayland.moc"
