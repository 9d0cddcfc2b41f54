// SPDX-License-Identifier: GPL-3.0-or-later
// The program under KDE's compositor: KWin 5.27 headless (its virtual
// back end) with its Xwayland, the program an X11 client of it, driven by
// real input on that X display (xdotool) and by KWin's own window
// activation.

#include "desktop_env.h"

#include <QFile>
#include <QtTest>

using namespace desktop;

namespace {

// A private session bus, KWin on it, and the program on KWin's Xwayland;
// each started here and stopped by its pid.
struct KwinDesk {
    QTemporaryDir runtime;
    Service bus;
    Service kwin;
    Program program;
    Desk desk;

    bool start(QString* error)
    {
        if (!runtime.isValid()) {
            *error = "no runtime folder";
            return false;
        }
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The installed kwin_wayland carries a file capability that this
        // container refuses to run; a plain copy runs, as long as its name
        // still ends in kwin_wayland.
        const QString copy = runtime.filePath("kwin_wayland");
        if (!QFile::copy("/usr/bin/kwin_wayland", copy) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner)) {
            *error = "cannot copy /usr/bin/kwin_wayland (package kwin-wayland)";
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", runtime.filePath("home"));
        environment.insert("XDG_CONFIG_HOME", runtime.filePath("home/config"));
        const QString bus_path = runtime.filePath("bus");
        if (!bus.start("dbus-daemon", {"--session", "--address=unix:path=" + bus_path, "--nofork"},
                       environment) ||
            !wait_for([&] { return QFile::exists(bus_path); })) {
            *error = "the session bus did not start";
            return false;
        }
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus_path);
        environment.insert("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
        // KWin hands its X display to the programs it starts: this one writes
        // it down and ends.
        const QString display_file = runtime.filePath("display");
        const QString tell = runtime.filePath("tell-display");
        QFile script(tell);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write(("#!/bin/sh\necho \"$DISPLAY\" > '" + display_file + "'\n").toUtf8()) <
                0) {
            *error = "cannot write " + tell;
            return false;
        }
        script.close();
        QFile::setPermissions(tell, QFile::ReadOwner | QFile::ExeOwner);
        if (!kwin.start(copy,
                        {"--virtual", "--width", "1600", "--height", "1000", "--socket",
                         "kestrune-kwin", "--xwayland", "--no-lockscreen", tell},
                        environment, runtime.filePath("kwin.log"))) {
            *error = "KWin did not start: " + kwin.process.errorString();
            return false;
        }
        const QString display = wait_for([&] {
            QFile file(display_file);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                                  : QString();
        });
        if (display.isEmpty()) {
            QFile log(runtime.filePath("kwin.log"));
            *error = "KWin started no Xwayland: " +
                     (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
            return false;
        }
        environment.insert("DISPLAY", display);
        desk.input = environment;
        environment.insert("QT_QPA_PLATFORM", "xcb");
        if (!program.start(environment)) {
            *error = "the program did not start";
            return false;
        }
        const QProcessEnvironment input = desk.input;
        desk.inside = [input](const QString& title) -> std::optional<QPoint> {
            const std::optional<QString> id = x11_window(input, title);
            if (!id)
                return std::nullopt;
            return x11_client_rect(input, *id).topLeft();
        };
        return true;
    }

    bool shown(const QString& title) { return x11_window(desk.input, title).has_value(); }

    void move(const QString& title, QPoint to)
    {
        if (const std::optional<QString> id = x11_window(desk.input, title)) {
            xdotool(desk.input,
                    {"windowmove", *id, QString::number(to.x()), QString::number(to.y())});
            QTest::qWait(300);
        }
    }

    // What KWin does when the user clicks a window: makes it the active one.
    // (The X11 input of xdotool reaches the program, not KWin itself.)
    bool activate(const QString& title)
    {
        const std::optional<QString> id = x11_window(desk.input, title);
        if (id)
            xdotool(desk.input, {"windowactivate", *id});
        return id.has_value();
    }
};

} // namespace

class TestKwin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { layout = Layout::measure(); }
    void keyboard_stays_with_the_modal_tool_data();
    void keyboard_stays_with_the_modal_tool();

private:
    Layout layout;
};

void TestKwin::keyboard_stays_with_the_modal_tool_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::newRow("launcher activated") << launcher_title;
    QTest::newRow("form activated") << "Registration form";
}

// KWin activates a window that the modal plotter blocks when the user
// clicks it; what the user types next still goes into the plotter's field.
void TestKwin::keyboard_stays_with_the_modal_tool()
{
    QFETCH(QString, clicked);
    KwinDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY2(press_launcher_button(d.desk, layout, form_button), "the launcher did not appear");
    QVERIFY2(wait_for([&] { return d.shown("Registration form"); }), "no form window");
    // KWin puts the form over the launcher; the user moves them apart.
    d.move("Registration form", QPoint(0, 0));
    d.move(launcher_title, QPoint(700, 0));
    QVERIFY(press_launcher_button(d.desk, layout, graph_button));
    QVERIFY2(wait_for([&] { return d.shown("Zolvane Data Plotter"); }), "no plotter");
    d.move("Zolvane Data Plotter", QPoint(700, 560));
    QTest::qWait(300);

    QVERIFY(d.activate(clicked));
    QTest::qWait(500);
    type_line(d.desk.input, "3,4");
    const QByteArray plotted = "data_values_list= [3.0, 4.0]\n";
    QVERIFY2(wait_for([&] { return d.program.output().contains(plotted); }, 5000),
             qPrintable("the typing did not reach the plotter; it wrote: " +
                        QString::fromUtf8(d.program.output()) + "; screen in " +
                        snapshot(d.desk.input, "kwin-" + QString(QTest::currentDataTag()))));
}

QTEST_MAIN(TestKwin)
#include "tst_env_kwin.moc"
