// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started as a user or a desktop starts it: its answers on
// a console with no display, its start on each Qt platform and its clean end.
#include "close_request.h"
#include "commandline.h"
#include "mainwindow.h"
#include "program_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// A console with no display: constructing the GUI there would fail, so an
// answer proves the program gave it before starting the GUI.
QProcessEnvironment without_display()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

QByteArray run_command(const QString& command, const QStringList& arguments)
{
    QProcess process;
    process.start(command, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput();
}

// The id of the visible window with this exact title, as the window system knows it.
QByteArray window_with_title(const QString& title)
{
    return run_command("xdotool", {"search", "--sync", "--onlyvisible", "--name",
                                   "^" + QRegularExpression::escape(title) + "$"})
        .split('\n')
        .value(0)
        .trimmed();
}

// The same, at once: empty when no such window is visible now.
QByteArray visible_window_with_title(const QString& title)
{
    return run_command("xdotool", {"search", "--onlyvisible", "--name",
                                   "^" + QRegularExpression::escape(title) + "$"})
        .split('\n')
        .value(0)
        .trimmed();
}

// A visible window of the program other than `launcher`; empty when none.
QByteArray other_window_of(const QProcess& program, const QByteArray& launcher)
{
    for (const QByteArray& window :
         run_command("xdotool", {"search", "--onlyvisible", "--pid",
                                 QString::number(program.processId()), "--name", "."})
             .split('\n'))
        if (!window.trimmed().isEmpty() && window.trimmed() != launcher)
            return window.trimmed();
    return {};
}

// The files that the program has mapped, one a line.
QByteArray mapped_files(const QProcess& program)
{
    QFile maps(QString("/proc/%1/maps").arg(program.processId()));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// What only the tools need, and the program loads when one is first opened.
constexpr const char* tools_libraries[] = {
    "/kestrune-tools.so",    "/kestrune-plotter.so",  "/libgmp.so", "/libmpfr.so", "/libasound.so",
    "/libQCustomPlotQt6.so", "/libQt6PrintSupport.so"};

// A property of a window on the test's own X11 display: 8- or 32-bit items.
QByteArray x11_property(xcb_window_t window, const char* name, xcb_atom_t type)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const xcb_atom_t atom = intern_atom(connection, name);
    if (atom == XCB_ATOM_NONE)
        return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom, type, 0, 1 << 22), nullptr),
        &std::free);
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The sizes of the pictures in a window's _NET_WM_ICON: width, height, pixels...
QList<int> icon_sizes(xcb_window_t window)
{
    const QByteArray data = x11_property(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    const auto* items = reinterpret_cast<const quint32*>(data.constData());
    const qsizetype count = data.size() / 4;
    QList<int> sizes;
    for (qsizetype i = 0; i + 1 < count; i += 2 + qsizetype(items[i]) * items[i + 1]) {
        if (items[i] != items[i + 1])
            return {}; // not square: not our icon
        sizes << int(items[i]);
    }
    return sizes;
}

// False, with the helper's complaint as a warning, if the request was not sent.
[[nodiscard]] bool send_close_request(const QByteArray& window)
{
    QProcess helper;
    helper.start(KESTRUNE_TEST_HELPERS "/helper_close_request", {QString::fromLatin1(window)});
    if (!helper.waitForFinished(10000) || helper.exitCode() != 0) {
        qWarning("no close request: %s", helper.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

private slots:
    void answers_on_a_console_without_display_data();
    void answers_on_a_console_without_display();
    void console_without_display_cannot_start_the_gui_data();
    void console_without_display_cannot_start_the_gui();
    void starts_and_ends_cleanly_data();
    void starts_and_ends_cleanly();
    void x11_window_class_icon_and_close_request();
    void tools_come_from_their_modules_data();
    void tools_come_from_their_modules();
};

void TestMain::answers_on_a_console_without_display_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // standard output starts with this
    QTest::addColumn<QString>("error");  // standard error holds this, on one line
    QTest::newRow("--version prints name and version")
        << QStringList{"--version"} << 0 << "kestrune " KESTRUNE_VERSION "\n"
        << "";
    QTest::newRow("--help prints the usage") << QStringList{"--help"} << 0 << "Usage: kestrune"
                                             << "";
    QTest::newRow("-h prints the usage") << QStringList{"-h"} << 0 << "Usage: kestrune"
                                         << "";
    QTest::newRow("--help after a Qt option")
        << QStringList{"-platform", "xcb", "--help"} << 0 << "Usage: kestrune"
        << "";
    QTest::newRow("unknown option is refused") << QStringList{"--frobnicate"} << 2 << ""
                                               << "unknown option '--frobnicate'";
    QTest::newRow("an argument is refused") << QStringList{"notes.txt"} << 2 << ""
                                            << "takes no arguments";
    QTest::newRow("Qt option without its value is refused") << QStringList{"-style"} << 2 << ""
                                                            << "'-style' needs a value";
}

void TestMain::answers_on_a_console_without_display()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);

    QProcess program;
    program.setProcessEnvironment(without_display());
    program.start(KESTRUNE_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    if (error.isEmpty()) {
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QVERIFY2(out.startsWith(output), qPrintable(out));
        if (output.startsWith("Usage"))
            QVERIFY(out.contains("--version"));
    } else {
        QVERIFY2(out.isEmpty(), qPrintable(out));
        QCOMPARE(err.count('\n'), 1);
        QVERIFY2(err.startsWith("kestrune: ") && err.contains(error), qPrintable(err));
    }
}

void TestMain::console_without_display_cannot_start_the_gui_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM
    QTest::addColumn<QString>("qt_says");  // part of Qt's own message
    // The first row is also the control for the test above: there, the GUI
    // really cannot start.
    QTest::newRow("X11 with no display") << "xcb"
                                         << "could not connect to display";
    // As in a Wayland session without qt6-wayland: Qt finds no such plugin.
    QTest::newRow("a platform plugin that is not installed")
        << "no-such-platform"
        << "Could not find the Qt platform plugin";
    QTest::newRow("Wayland with no compositor") << "wayland"
                                                << "no Qt platform plugin could be";
}

// Where no window can be opened, the user reads why and what to do, and the
// program ends with status 1, not by a signal with a core file.
void TestMain::console_without_display_cannot_start_the_gui()
{
    QFETCH(QString, platform);
    QFETCH(QString, qt_says);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment environment = without_display();
    environment.insert("QT_QPA_PLATFORM", platform);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("WAYLAND_DISPLAY", "no-compositor-here");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTRUNE_PROGRAM, {});
    QVERIFY(program.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit,
             qPrintable("ended by a signal:\n" + err));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(err.contains(qt_says), qPrintable(err));
    QVERIFY2(err.endsWith(QString::fromStdString(platform_failure_text())), qPrintable(err));
    QVERIFY2(err.contains("qt6-wayland") && err.contains("DISPLAY"), qPrintable(err));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

void TestMain::starts_and_ends_cleanly_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: not set
    QTest::addColumn<bool>("display");     // keep the test's X11 display
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("offscreen platform") << "offscreen" << false << QStringList{};
    QTest::newRow("minimal platform") << "minimal" << false << QStringList{};
    QTest::newRow("platform chosen with Qt's -platform option")
        << "" << false << QStringList{"-platform", "offscreen"};
    QTest::newRow("X11 display") << "xcb" << true << QStringList{};
    QTest::newRow("X11 display with Qt's -style option")
        << "xcb" << true << QStringList{"-style", "fusion"};
}

void TestMain::starts_and_ends_cleanly()
{
    QFETCH(QString, platform);
    QFETCH(bool, display);
    QFETCH(QStringList, arguments);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    if (!display)
        environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTRUNE_PROGRAM, arguments);
    const QString problem = ::starts_and_ends_cleanly(program);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestMain::x11_window_class_icon_and_close_request()
{
    // Where the real program puts its "Calculator" button: the same layout here.
    QPoint calculator_point;
    {
        auto* root = new QWidget;
        MainWindow main_window(root);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        calculator_point = main_window.calculator_button->mapTo(
            root, main_window.calculator_button->rect().center());
        delete root;
    }

    QProcess program;
    program.start(KESTRUNE_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    const QByteArray launcher = window_with_title("Kestrune 2 Apps by Zolvane");
    QVERIFY2(!launcher.isEmpty(), "the launcher window did not appear");
    const auto launcher_id = static_cast<xcb_window_t>(launcher.toULong());

    // The class the desktop entry's StartupWMClass names, and the icon,
    // which follows the launcher's first frame.
    QCOMPARE(x11_property(launcher_id, "WM_CLASS", XCB_ATOM_STRING),
             QByteArray("kestrune\0kestrune\0", 18));
    QTRY_COMPARE(icon_sizes(launcher_id), QList<int>({48, 64, 128, 256}));

    // A tool window carries the same icon.
    QVERIFY2(wait_until_up(program), "the program did not come up");
    run_command("xdotool", click_arguments(QString::fromLatin1(launcher), calculator_point));
    const QByteArray calculator = window_with_title("Zolvane Calculator");
    QVERIFY2(!calculator.isEmpty(), "the calculator window did not appear");
    QCOMPARE(icon_sizes(static_cast<xcb_window_t>(calculator.toULong())),
             QList<int>({48, 64, 128, 256}));

    // The window manager's close button on the launcher ends the program.
    QVERIFY(send_close_request(launcher));
    QVERIFY2(program.waitForFinished(20000), "the program did not end on the close request");
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(failure_text(program)));
}

// The tools as the real program has them: two modules, loaded on the first
// press of a tool's button, beside the program in the build tree or in the
// program's private library folder of an installed tree. The calculator
// comes from the tools' module; the plotter from its own, which takes the
// values and console lines from the tools' module (its console line is
// written by that module's code, through the program's own console).
// Without a module the press fails as a handler does, and the program goes
// on.
void TestMain::tools_come_from_their_modules_data()
{
    QTest::addColumn<QString>("module_place"); // from the program's folder
    QTest::addColumn<bool>("with_tools");      // whether the tools' module is there
    QTest::addColumn<bool>("with_plotter");    // whether the plotter's module is there
    QTest::newRow("build tree: the modules beside the program") << "." << true << true;
    QTest::newRow("installed tree: the modules in the private library folder")
        << KESTRUNE_MODULES_FROM_PROGRAM << true << true;
    QTest::newRow("no modules") << "." << false << false;
    QTest::newRow("the plotter's module without the tools' module") << "." << false << true;
    QTest::newRow("the tools' module without the plotter's module") << "." << true << false;
}

void TestMain::tools_come_from_their_modules()
{
    QFETCH(QString, module_place);
    QFETCH(bool, with_tools);
    QFETCH(bool, with_plotter);
    QPoint calculator_point;
    QPoint graph_point;
    {
        auto* root = new QWidget;
        MainWindow main_window(root);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root));
        calculator_point = main_window.calculator_button->mapTo(
            root, main_window.calculator_button->rect().center());
        graph_point =
            main_window.graph_button->mapTo(root, main_window.graph_button->rect().center());
        delete root;
    }
    // A tree of its own: the program, and the modules where the row puts them.
    const QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(QDir().mkpath(tree.filePath("bin")));
    const QString program_path = tree.filePath("bin/kestrune");
    QVERIFY(QFile::copy(KESTRUNE_PROGRAM, program_path));
    QVERIFY(QFile::setPermissions(program_path, QFile::ReadOwner | QFile::ExeOwner));
    const QString folder = QDir::cleanPath(tree.filePath("bin/" + module_place));
    QVERIFY(QDir().mkpath(folder));
    if (with_tools)
        QVERIFY(QFile::copy(KESTRUNE_TOOLS_MODULE, folder + "/kestrune-tools.so"));
    if (with_plotter)
        QVERIFY(QFile::copy(KESTRUNE_PLOTTER_MODULE, folder + "/kestrune-plotter.so"));

    QProcess program;
    program.start(program_path, {});
    QVERIFY(program.waitForStarted());
    const QByteArray launcher = window_with_title("Kestrune 2 Apps by Zolvane");
    QVERIFY2(!launcher.isEmpty(), "the launcher window did not appear");
    QVERIFY2(wait_until_up(program), "the program did not come up");
    // The launcher is up with none of the tools' libraries loaded.
    for (const char* library : tools_libraries)
        QVERIFY2(!mapped_files(program).contains(library),
                 qPrintable(QString("%1 is loaded before any tool is opened").arg(library)));
    QByteArray complaint;

    run_command("xdotool", click_arguments(QString::fromLatin1(launcher), calculator_point));
    if (with_tools) {
        const QByteArray calculator = window_with_title("Zolvane Calculator");
        QVERIFY2(!calculator.isEmpty(), "the calculator window did not appear");
        for (const char* library : {"/kestrune-tools.so", "/libgmp.so", "/libmpfr.so"})
            QVERIFY2(mapped_files(program).contains(library),
                     qPrintable(QString("the calculator is open without %1").arg(library)));
        QVERIFY(send_close_request(calculator));
        QTRY_VERIFY2(visible_window_with_title("Zolvane Calculator").isEmpty(),
                     "the calculator window did not close");
    } else {
        QTRY_VERIFY2((complaint += program.readAllStandardError())
                         .contains("Exception in handler CalculatorGUI: cannot load the "
                                   "calculator: "),
                     complaint.constData());
        // The tool's window stays, empty and modal, until its close button.
        QByteArray empty;
        QTRY_VERIFY(!(empty = other_window_of(program, launcher)).isEmpty());
        QVERIFY(send_close_request(empty));
        QTRY_VERIFY2(other_window_of(program, launcher).isEmpty(),
                     "the empty tool window did not close");
    }

    run_command("xdotool", click_arguments(QString::fromLatin1(launcher), graph_point));
    if (with_tools && with_plotter) {
        const QByteArray plotter = window_with_title("Zolvane Data Plotter");
        QVERIFY2(!plotter.isEmpty(), "the plotter window did not appear");
        // The field has the keyboard; Return plots.
        run_command("xdotool", {"type", "--window", QString::fromLatin1(plotter), "7,2.5"});
        run_command("xdotool", {"key", "--window", QString::fromLatin1(plotter), "Return"});
        QByteArray written;
        QTRY_COMPARE((written += program.readAllStandardOutput()),
                     QByteArray("data_values_list= [7.0, 2.5]\ncategories= [1, 2]\n"));
    } else {
        QTRY_VERIFY2((complaint += program.readAllStandardError())
                         .contains("Exception in handler CSVPlotterApp: cannot load the bar "
                                   "graph plotter: "),
                     complaint.constData());
    }
    // Either way the program goes on, and ends as usual.
    QVERIFY(send_close_request(launcher));
    QVERIFY2(program.waitForFinished(20000), "the program did not end on the close request");
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(failure_text(program)));
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"
