// SPDX-License-Identifier: GPL-3.0-or-later
// The program under KDE's compositor: KWin 5.27 headless (its virtual
// back end), the program a Wayland client of it driven by real input through
// KWin's fake input protocol (helper_fake_input), or an X11 client of its
// Xwayland driven by xdotool. Where KWin puts and stacks the windows is read
// from KWin itself, by a KWin script.

#include "desktop_env.h"

#include <QFile>
#include <QMap>
#include <QProcess>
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

    // `wayland`: the program a Wayland client of KWin; otherwise an X11
    // client of its Xwayland.
    bool start(QString* error, bool wayland = false)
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
        // What KWin scripts print goes to KWin's log.
        environment.insert("QT_LOGGING_RULES", "kwin_scripting=true");
        log = runtime.filePath("kwin.log");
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
                        environment, log)) {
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
        if (wayland) {
            environment.remove("DISPLAY");
            environment.insert("WAYLAND_DISPLAY", "kestrune-kwin");
            environment.insert("QT_QPA_PLATFORM", "wayland");
            wayland_input = environment;
        }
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

    // A window as KWin has it: the inside (the client's own surface), its
    // place in KWin's stacking order (higher: in front), whether it is the
    // active window, the caption of the window it is transient for and
    // whether KWin offers to maximise it, whether it offers to minimise it
    // and whether it is minimised.
    struct Window {
        QRect inside;
        int stacking = -1;
        bool active = false;
        QString transient_for;
        bool maximizable = false;
        bool minimizable = false;
        bool minimized = false;
    };

    // Every window KWin manages, by caption, read by a KWin script.
    QMap<QString, Window> windows(const QString& minimise = {})
    {
        static int scripts = 0;
        const QString name = QString("kestrune-windows-%1").arg(++scripts);
        const QString path = runtime.filePath(name + ".js");
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write("var minimise = \"" + minimise.toUtf8() + "\";\n");
        script.write(R"(var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    if (c.caption == minimise) c.minimized = true;
    var b = c.bufferGeometry;
    print("KESTRUNE-WINDOW|" + c.caption + "|" + b.x + "|" + b.y + "|" + b.width + "|" +
          b.height + "|" + c.stackingOrder + "|" + (c === workspace.activeClient) + "|" +
          (c.transientFor ? c.transientFor.caption : "") + "|" + c.maximizable + "|" +
          c.minimizable + "|" + c.minimized);
}
print("KESTRUNE-END|)" +
                     name.toUtf8() + R"(");
)");
        script.close();
        const qsizetype from = log_text().size();
        run(desk.input, "dbus-send",
            {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
             "org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + name});
        run(desk.input, "dbus-send",
            {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
             "org.kde.kwin.Scripting.start"});
        const QString end = "KESTRUNE-END|" + name;
        const QString printed = wait_for([&] {
            const QString text = log_text().mid(from);
            return text.contains(end) ? text : QString();
        });
        QMap<QString, Window> found;
        for (const QString& line : printed.split('\n')) {
            const QStringList f = line.mid(line.indexOf("KESTRUNE-WINDOW|")).split('|');
            if (!line.contains("KESTRUNE-WINDOW|") || f.size() < 12)
                continue;
            found[f[1]] = {QRect(qRound(f[2].toDouble()), qRound(f[3].toDouble()),
                                 qRound(f[4].toDouble()), qRound(f[5].toDouble())),
                           f[6].toInt(),
                           f[7] == "true",
                           f[8],
                           f[9] == "true",
                           f[10] == "true",
                           f[11].trimmed() == "true"};
        }
        return found;
    }

    std::optional<Window> wait_window(const QString& title)
    {
        std::optional<Window> window;
        wait_for([&] {
            const QMap<QString, Window> all = windows();
            if (all.contains(title))
                window = all[title];
            return window.has_value();
        });
        return window;
    }

    // Real input through KWin's fake input protocol: "move X Y", "click",
    // "type TEXT", "return", "sleep MS" (helper_fake_input).
    bool fake_input(const QStringList& steps)
    {
        QProcess helper;
        helper.setProcessEnvironment(wayland_input);
        helper.start(KESTRUNE_TEST_HELPERS "/helper_fake_input", steps);
        return helper.waitForFinished(20000) && helper.exitStatus() == QProcess::NormalExit &&
               helper.exitCode() == 0;
    }

    bool click(QPoint at)
    {
        return fake_input({"move", QString::number(at.x() + 30), QString::number(at.y() + 30),
                           "sleep", "50", "move", QString::number(at.x()), QString::number(at.y()),
                           "sleep", "100", "click", "sleep", "100"});
    }

    QString log_text() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString log;
    QProcessEnvironment wayland_input;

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
    void wayland_keyboard_stays_with_the_modal_tool();
    void wayland_form_does_not_hide_the_launcher();
    void wayland_fixed_size_windows_cannot_be_maximised_data();
    void wayland_fixed_size_windows_cannot_be_maximised();
    void modal_tools_cannot_be_minimised_data();
    void modal_tools_cannot_be_minimised();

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

// The same as a Wayland client, with real input: a click on the part of the
// launcher that the plotter leaves in view makes KWin activate the launcher;
// what the user types next still goes into the plotter's field.
void TestKwin::wayland_keyboard_stays_with_the_modal_tool()
{
    KwinDesk d;
    QString error;
    QVERIFY2(d.start(&error, true), qPrintable(error));
    const std::optional<KwinDesk::Window> launcher = d.wait_window(launcher_title);
    QVERIFY2(launcher, qPrintable("the launcher did not appear: " + d.program.ending()));
    QVERIFY(d.click(launcher->inside.topLeft() + layout.launcher_buttons.at(graph_button)));
    const std::optional<KwinDesk::Window> plotter = d.wait_window("Zolvane Data Plotter");
    QVERIFY2(plotter, "no plotter");
    QTRY_VERIFY_WITH_TIMEOUT(d.windows().value("Zolvane Data Plotter").active, 10000);

    // A point of the launcher that the plotter does not cover.
    std::optional<QPoint> spot;
    for (int y = launcher->inside.bottom() - 5; y > launcher->inside.top() && !spot; y -= 10)
        for (int x = launcher->inside.left() + 5; x < launcher->inside.right() && !spot; x += 10)
            if (!plotter->inside.adjusted(-10, -40, 10, 10).contains(x, y))
                spot = QPoint(x, y);
    QVERIFY2(spot, "the plotter hides the launcher");
    QVERIFY(d.click(*spot));
    QTest::qWait(500);
    QVERIFY(d.fake_input({"type", "3,4", "return"}));
    const QByteArray plotted = "data_values_list= [3.0, 4.0]\n";
    QVERIFY2(wait_for([&] { return d.program.output().contains(plotted); }, 5000),
             qPrintable("the typing did not reach the plotter; it wrote: " +
                        QString::fromUtf8(d.program.output())));
}

// KWin centres a window over the one it is transient for and keeps it above
// it, so a form made transient for the launcher hid it for good. The form is
// a window of its own: a click on the launcher brings it in front.
void TestKwin::wayland_form_does_not_hide_the_launcher()
{
    KwinDesk d;
    QString error;
    QVERIFY2(d.start(&error, true), qPrintable(error));
    const std::optional<KwinDesk::Window> launcher = d.wait_window(launcher_title);
    QVERIFY2(launcher, qPrintable("the launcher did not appear: " + d.program.ending()));
    QVERIFY(d.click(launcher->inside.topLeft() + layout.launcher_buttons.at(form_button)));
    const std::optional<KwinDesk::Window> form = d.wait_window("Registration form");
    QVERIFY2(form, "no form window");
    QCOMPARE(form->transient_for, QString());

    // Where the launcher shows beside the form, a click brings it in front.
    std::optional<QPoint> spot;
    for (int y = launcher->inside.top() + 5; y < launcher->inside.bottom() && !spot; y += 10)
        for (int x = launcher->inside.left() + 5; x < launcher->inside.right() && !spot; x += 10)
            if (!form->inside.adjusted(-10, -40, 10, 10).contains(x, y))
                spot = QPoint(x, y);
    QVERIFY2(spot, "the form hides the launcher completely");
    QVERIFY(d.click(*spot));
    QTRY_VERIFY_WITH_TIMEOUT(d.windows().value(launcher_title).stacking >
                                 d.windows().value("Registration form").stacking,
                             10000);
}

void TestKwin::wayland_fixed_size_windows_cannot_be_maximised_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("fixed"); // empty: the window can be resized
    QTest::newRow("calculator") << int(calculator_button) << "Zolvane Calculator"
                                << QSize(325, 250);
    QTest::newRow("form") << int(form_button) << "Registration form" << QSize(600, 700);
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << QSize();
}

// KWin draws the title bars here, and offers maximise only for the windows
// that can be resized. The program's own title bar is for compositors that
// leave the bars to Qt: a window of fixed size has just its own size here,
// with no bar of the program's inside KWin's frame.
void TestKwin::wayland_fixed_size_windows_cannot_be_maximised()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(QSize, fixed);
    KwinDesk d;
    QString error;
    QVERIFY2(d.start(&error, true), qPrintable(error));
    const std::optional<KwinDesk::Window> launcher = d.wait_window(launcher_title);
    QVERIFY2(launcher, qPrintable("the launcher did not appear: " + d.program.ending()));
    QVERIFY(d.click(launcher->inside.topLeft() + layout.launcher_buttons.at(button)));
    const std::optional<KwinDesk::Window> window = d.wait_window(title);
    QVERIFY2(window, "the window did not open");
    QCOMPARE(window->maximizable, fixed.isEmpty());
    if (!fixed.isEmpty())
        QCOMPARE(window->inside.size(), fixed);
}

void TestKwin::modal_tools_cannot_be_minimised_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modal");
    for (const bool wayland : {false, true}) {
        const char* client = wayland ? "Wayland" : "X11";
        QTest::addRow("%s calculator", client)
            << wayland << int(calculator_button) << "Zolvane Calculator" << true;
        QTest::addRow("%s plotter", client)
            << wayland << int(graph_button) << "Zolvane Data Plotter" << true;
        QTest::addRow("%s form", client)
            << wayland << int(form_button) << "Registration form" << false;
    }
}

// KWin minimises a window when its minimise button is pressed: a modal tool
// is back on the screen at once, as it cannot be minimised elsewhere, while
// the form stays minimised.
void TestKwin::modal_tools_cannot_be_minimised()
{
    QFETCH(bool, wayland);
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(bool, modal);
    KwinDesk d;
    QString error;
    QVERIFY2(d.start(&error, wayland), qPrintable(error));
    const std::optional<KwinDesk::Window> launcher = d.wait_window(launcher_title);
    QVERIFY2(launcher, qPrintable("the launcher did not appear: " + d.program.ending()));
    if (wayland)
        QVERIFY(d.click(launcher->inside.topLeft() + layout.launcher_buttons.at(button)));
    else
        QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
    QVERIFY2(d.wait_window(title), "the window did not open");
    QTest::qWait(500);
    d.windows(title);
    QTest::qWait(1000);
    QCOMPARE(d.windows().value(title).minimized, !modal);
}

QTEST_MAIN(TestKwin)
#include "tst_env_kwin.moc"
