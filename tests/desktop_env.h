// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of real desktops share: starting a display server, a
// window manager or a compositor, and the program itself, each stopped by
// its process id; real input through xdotool; finding windows on X11 and
// under weston; and where the program's widgets stand, learnt from the same
// widgets built in the test process.

#include "commentbox.h"
#include "form.h"
#include "graph.h"
#include "longlineedit.h"
#include "mainwindow.h"
#include "paintapp.h"
#include "program_support.h"
#include "titlebar.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace desktop {

// A process that the test started; stopped by its pid (SIGTERM, then SIGKILL)
// when the test is done with it, whatever the outcome.
class Service {
public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() { stop(); }

    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, const QString& log = {})
    {
        process.setProcessEnvironment(environment);
        if (!log.isEmpty())
            process.setStandardErrorFile(log);
        process.start(program, arguments);
        return process.waitForStarted(10000);
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
    void stop()
    {
        if (!running())
            return;
        const qint64 pid = process.processId();
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!process.waitForFinished(3000)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            process.waitForFinished(3000);
        }
    }

    QProcess process;
};

// Runs a short command to its end and gives its standard output.
inline QByteArray run(const QProcessEnvironment& environment, const QString& program,
                      const QStringList& arguments, int timeout_ms = 10000)
{
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(program, arguments);
    if (!command.waitForFinished(timeout_ms)) {
        command.kill();
        command.waitForFinished();
        return {};
    }
    return command.readAllStandardOutput();
}

inline bool present(const QString& value) { return !value.isEmpty(); }
template <class T> bool present(const T& value) { return static_cast<bool>(value); }

// Polls `found` until it gives a value or the time is up.
template <class F> auto wait_for(F found, int timeout_ms = 15000) -> decltype(found())
{
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        auto value = found();
        if (present(value) || deadline.hasExpired())
            return value;
        QTest::qWait(50);
    }
}

// A private X server of its own display number, picked by the server.
class Xvfb {
public:
    bool start(QString* error, QSize size = QSize(1280, 1024))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!server.start("Xvfb",
                          {"-displayfd", "1", "-screen", "0",
                           QString("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten",
                           "tcp", "-noreset"},
                          environment)) {
            *error = "Xvfb did not start: " + server.process.errorString();
            return false;
        }
        QByteArray number;
        QDeadlineTimer deadline(15000);
        while (!number.contains('\n') && !deadline.hasExpired() && server.running()) {
            server.process.waitForReadyRead(100);
            number += server.process.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            *error = "Xvfb gave no display number";
            return false;
        }
        display = ":" + QString::fromLatin1(number.trimmed());
        return true;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("XDG_SESSION_TYPE");
        return environment;
    }

    Service server;
    QString display;
};

// Real input on an X display: pointer and keyboard through XTEST.
inline void xdotool(const QProcessEnvironment& environment, const QStringList& arguments)
{
    run(environment, "xdotool", arguments);
}

inline void click_at(const QProcessEnvironment& environment, QPoint at)
{
    // Leaving and entering again makes every server send the pointer's
    // motion, also when it already stood there.
    xdotool(environment, {"mousemove", QString::number(at.x() + 40), QString::number(at.y() + 40),
                          "sleep", "0.05", "mousemove", QString::number(at.x()),
                          QString::number(at.y()), "sleep", "0.1", "click", "1"});
}

// Presses the left button at the first point, moves through the others and
// releases it at the last.
inline void drag_through(const QProcessEnvironment& environment, const QList<QPoint>& points)
{
    QStringList arguments{"mousemove",
                          QString::number(points.first().x()),
                          QString::number(points.first().y()),
                          "sleep",
                          "0.1",
                          "mousedown",
                          "1"};
    for (qsizetype i = 1; i < points.size(); ++i)
        arguments << "sleep"
                  << "0.05"
                  << "mousemove" << QString::number(points[i].x())
                  << QString::number(points[i].y());
    arguments << "sleep"
              << "0.1"
              << "mouseup"
              << "1";
    xdotool(environment, arguments);
}

inline void type_line(const QProcessEnvironment& environment, const QString& text)
{
    xdotool(environment, {"type", "--delay", "15", text});
    xdotool(environment, {"key", "Return"});
}

// Saves what the X display shows, for the person reading a failure:
// $TMPDIR/kestrune-shots/NAME.png.
inline QString snapshot(const QProcessEnvironment& environment, const QString& name)
{
    const QString folder = QDir::temp().filePath("kestrune-shots");
    QDir().mkpath(folder);
    QString file = folder + "/" + name + ".png";
    file.replace(' ', '-');
    run(environment, "import", {"-window", "root", file});
    return file;
}

// Waits until the X display shows `expected` pixel for pixel with its
// top-left corner at `origin` (root pixels); gives what differs when it never
// does, or nothing.
inline QString screen_differs(const QProcessEnvironment& environment, QPoint origin,
                              const QImage& expected)
{
    const QImage wanted = expected.convertToFormat(QImage::Format_RGB32);
    QTemporaryDir folder;
    const QString file = folder.filePath("screen.png");
    QString difference = "no screenshot";
    const bool same = wait_for(
        [&] {
            run(environment, "import", {"-window", "root", file});
            const QImage screen = QImage(file).convertToFormat(QImage::Format_RGB32);
            if (screen.isNull())
                return false;
            const QImage shown = screen.copy(QRect(origin, wanted.size()));
            int wrong = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < wanted.height(); ++y)
                for (int x = 0; x < wanted.width(); ++x)
                    if (shown.pixel(x, y) != wanted.pixel(x, y) && wrong++ == 0)
                        first = QPoint(x, y);
            difference = QString("%1 pixels differ, the first at (%2, %3)")
                             .arg(wrong)
                             .arg(first.x())
                             .arg(first.y());
            return wrong == 0;
        },
        10000);
    return same ? QString() : difference + "; screen in " + snapshot(environment, "differs");
}

// The visible X11 window of the exact title, or nothing.
inline std::optional<QString> x11_window(const QProcessEnvironment& environment,
                                         const QString& title)
{
    const QByteArray out =
        run(environment, "xdotool",
            {"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"});
    const QByteArray first = out.split('\n').value(0).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(first);
}

// The inside of an X11 window in root coordinates.
inline QRect x11_client_rect(const QProcessEnvironment& environment, const QString& id)
{
    const QString info = QString::fromLatin1(run(environment, "xwininfo", {"-id", id}));
    auto value = [&info](const char* key) {
        const QRegularExpression pattern(QString(key) + R"(:\s*(-?\d+))");
        return pattern.match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

// The close button of a window manager's frame around an X11 window: the
// right-most small square child window above the window's inside.
inline std::optional<QPoint> x11_frame_close_button(const QProcessEnvironment& environment,
                                                    const QString& id)
{
    const QRect client = x11_client_rect(environment, id);
    // The frame is the child of the root that holds the window.
    const QString tree = QString::fromLatin1(run(environment, "xwininfo", {"-root", "-tree"}));
    const QRegularExpression child(R"((\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))");
    std::optional<QPoint> best;
    for (const QString& line : tree.split('\n')) {
        const QRegularExpressionMatch m = child.match(line);
        if (!m.hasMatch())
            continue;
        const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
        const int x = m.captured(3).toInt(), y = m.captured(4).toInt();
        if (w != h || w < 8 || w > 24 || y >= client.top() || y < client.top() - 40 ||
            x < client.left() || x > client.right() + 10)
            continue;
        if (!best || x + w / 2 > best->x())
            best = QPoint(x + w / 2, y + h / 2);
    }
    return best;
}

// One top-level surface in weston's scene graph, in output coordinates.
struct View {
    QString title;
    QRect whole;  // with the title bar and frame
    QRect opaque; // the window's inside, or all of it with the program's title bar
    bool own_title_bar = false;

    // Where the window's contents start, on an output of `scale` device
    // pixels per logical pixel.
    QPoint inside(qreal scale = 1) const
    {
        return own_title_bar
                   ? whole.topLeft() +
                         QPoint(0, qRound(TitleBar::height_for(QApplication::font()) * scale))
                   : opaque.topLeft();
    }
};

// Weston with its x11 back end, inside an Xvfb of its own, so that xdotool
// input on that Xvfb reaches weston's seat. Optionally with a rootless
// Xwayland.
class Weston {
public:
    bool start(QString* error, bool xwayland = false, QSize output = QSize(1200, 900))
    {
        if (!xvfb.start(error, output + QSize(80, 124)))
            return false;
        if (!runtime.isValid()) {
            *error = "no runtime folder";
            return false;
        }
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket = "kestrune-test";
        log = runtime.filePath("weston.log");
        QProcessEnvironment environment = xvfb.environment();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        QStringList arguments{"--backend=x11-backend.so",
                              "--socket=" + socket,
                              "--idle-time=0",
                              "--width=" + QString::number(output.width()),
                              "--height=" + QString::number(output.height()),
                              "--debug",
                              "--log=" + log};
        if (xwayland)
            arguments << "--xwayland";
        if (!compositor.start("weston", arguments, environment)) {
            *error = "weston did not start: " + compositor.process.errorString();
            return false;
        }
        const bool up = wait_for([&] {
            return compositor.running() && QFile::exists(runtime.filePath(socket)) &&
                   run(xvfb.environment(), "xwininfo", {"-root", "-children"})
                       .contains("Weston Compositor");
        });
        if (!up) {
            *error = "weston did not come up: " + log_text();
            return false;
        }
        if (xwayland) {
            const QRegularExpression listening(R"(xserver listening on display (:\d+))");
            x_display = wait_for([&] { return listening.match(log_text()).captured(1); });
            if (x_display.isEmpty()) {
                *error = "weston started no Xwayland: " + log_text();
                return false;
            }
        }
        origin = output_origin();
        // Weston's x11 back end takes the pointer only after it has entered
        // the output window from outside.
        xdotool(xvfb.environment(),
                {"mousemove", QString::number(output.width() + 70),
                 QString::number(output.height() + 115), "sleep", "0.2", "mousemove",
                 QString::number(origin.x() + output.width() / 2),
                 QString::number(origin.y() + output.height() / 2), "sleep", "0.2"});
        return true;
    }

    QString log_text() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // For a Wayland client of this compositor.
    QProcessEnvironment wayland_environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("WAYLAND_DISPLAY", socket);
        environment.insert("QT_QPA_PLATFORM", "wayland");
        return environment;
    }

    // For input: the Xvfb that shows weston's output window.
    QProcessEnvironment input_environment() const { return xvfb.environment(); }

    QList<View> views() const
    {
        const QString graph =
            QString::fromUtf8(run(wayland_environment(), "weston-debug", {"scene-graph"}, 5000));
        QList<View> found;
        // A window with Qt's title bar is opaque inside its frame; the
        // program's own title bar makes the whole window opaque.
        const QRegularExpression view(
            R"(top-level window '(.*)'[^\n]*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\n\s*\[(?:opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)|(fully opaque))\])");
        auto it = view.globalMatch(graph);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            auto n = [&m](int i) { return m.captured(i).toInt(); };
            const QRect whole(QPoint(n(2), n(3)), QPoint(n(4) - 1, n(5) - 1));
            found.push_back(
                {m.captured(1), whole,
                 m.hasCaptured(10) ? whole : QRect(QPoint(n(6), n(7)), QPoint(n(8) - 1, n(9) - 1)),
                 m.hasCaptured(10)});
        }
        return found;
    }

    std::optional<View> view(const QString& title) const
    {
        for (const View& v : views())
            if (v.title == title)
                return v;
        return std::nullopt;
    }

    int count(const QString& title) const
    {
        int n = 0;
        for (const View& v : views())
            n += v.title == title;
        return n;
    }

    // Output coordinates to root coordinates of the Xvfb.
    QPoint to_input(QPoint output) const { return output + origin; }

    Xvfb xvfb;
    Service compositor;
    QTemporaryDir runtime;
    QString socket;
    QString log;
    QString x_display;
    QPoint origin;

private:
    QPoint output_origin() const
    {
        const QString children =
            QString::fromLatin1(run(xvfb.environment(), "xwininfo", {"-root", "-children"}));
        const QRegularExpression window(R"("Weston Compositor[^\n]*\s\d+x\d+\+(-?\d+)\+(-?\d+))");
        const QRegularExpressionMatch m = window.match(children);
        return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
    }
};

// The program under test, with what it writes to standard output.
class Program {
public:
    // Starts the program and waits until it is up (see wait_until_up).
    bool start(const QProcessEnvironment& environment)
    {
        // KESTRUNE_TEST_PROGRAM runs the same checks against another build.
        return service.start(qEnvironmentVariable("KESTRUNE_TEST_PROGRAM", KESTRUNE_PROGRAM), {},
                             environment, errors.fileName()) &&
               wait_until_up(service.process);
    }
    QString error_output() const
    {
        QFile file(errors.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // How the program ended, for failure messages.
    QString ending() const
    {
        if (service.running()) {
            QDir().mkpath(QDir::temp().filePath("kestrune-shots"));
            QFile trace(QDir::temp().filePath("kestrune-shots/backtrace.txt"));
            if (trace.open(QIODevice::WriteOnly))
                trace.write(run(QProcessEnvironment::systemEnvironment(), "gdb",
                                {"-p", QString::number(service.process.processId()), "-batch",
                                 "-ex", "thread apply all bt"},
                                20000));
            return "still running";
        }
        return QString("exit status %1%2; standard error: %3")
            .arg(service.process.exitCode())
            .arg(service.process.exitStatus() == QProcess::CrashExit ? " (crashed)" : "")
            .arg(error_output());
    }
    QByteArray output()
    {
        seen += service.process.readAllStandardOutput();
        return seen;
    }
    // The exit status once the program has ended by itself, or nothing.
    std::optional<int> exit_status(int timeout_ms = 10000)
    {
        if (service.running())
            service.process.waitForFinished(timeout_ms);
        if (service.running() || service.process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return service.process.exitCode();
    }

    Service service;
    QByteArray seen;
    QTemporaryFile errors{QDir::temp().filePath("kestrune-stderr-XXXXXX")};
    bool opened = errors.open();
};

// Where the program's widgets stand inside their windows, in logical pixels:
// the same widgets built here, laid out as the program lays them out.
struct Layout {
    QList<QPoint> launcher_buttons; // centres, in the order of the launcher
    QSize paint_window;
    QRect canvas;
    QPoint save_button;
    QPoint color_button;      // "Pick Color"
    QPoint graph_save_button; // the plotter's "Save Graph", in its first size
    QRect pen_width;          // the pen width's combo box, its field at the left
    QSize canvas_requested;
    int canvas_inset = 0;
    // Where "Save As" stands in a paint window of that inside size.
    std::function<QPoint(QSize)> paint_save_button_at;
    QRect comment; // the form's comment box
    // The form's one-line fields and its "Submit" button.
    QRect name, email, mobile, submit;

    static Layout measure()
    {
        Layout layout;
        QWidget root;
        MainWindow launcher(&root);
        root.layout()->setGeometry(QRect(QPoint(0, 0), root.size()));
        for (QPushButton* button :
             {launcher.form_button, launcher.calculator_button, launcher.lottery_button,
              launcher.graph_button, launcher.paint_button, launcher.exit_button})
            layout.launcher_buttons << button->geometry().center();

        QWidget window(nullptr, Qt::Window);
        PaintApp paint(&window);
        window.adjustSize();
        window.layout()->setGeometry(QRect(QPoint(0, 0), window.size()));
        layout.paint_window = window.size();
        layout.canvas = paint.canvas->geometry();
        layout.save_button = paint.save_button->geometry().center();
        layout.color_button = paint.color_button->geometry().center();
        layout.pen_width = paint.pen_width_combobox->geometry();
        layout.canvas_requested = paint.canvas->sizeHint();
        layout.canvas_inset = paint.canvas->inset();
        layout.paint_save_button_at = [](QSize size) {
            QWidget sized(nullptr, Qt::Window);
            PaintApp tool(&sized);
            sized.resize(size);
            sized.layout()->setGeometry(QRect(QPoint(0, 0), size));
            return tool.save_button->geometry().center();
        };

        QWidget graph_window(nullptr, Qt::Window);
        CSVPlotterApp graph(&graph_window);
        graph_window.layout()->setGeometry(QRect(QPoint(0, 0), graph_window.size()));
        layout.graph_save_button = graph.save_button->geometry().center();

        QWidget form_window(nullptr, Qt::Window);
        RegistrationForm form(&form_window);
        layout.comment = form.comment->geometry();
        layout.name = form.name->geometry();
        layout.email = form.email->geometry();
        layout.mobile = form.mobile->geometry();
        layout.submit = form_window.findChild<QWidget*>("submit")->geometry();
        return layout;
    }
};

// Launcher buttons, by their place in the launcher.
enum LauncherButton {
    form_button,
    calculator_button,
    lottery_button,
    graph_button,
    paint_button,
    exit_button
};

// What a saved drawing holds, judged against the strokes the tests draw:
// a horizontal line of the pen's 2 px along y = 100 from x = 60 to 380 and a
// slanting one from (100, 150) to (300, 250), in drawing-area coordinates.
struct DrawingCheck {
    QString problem;   // empty when the image is right
    int line_rows = 0; // device rows of the horizontal line at x = 220
};

inline const QList<QPoint>& horizontal_stroke()
{
    static const QList<QPoint> points{{60, 100}, {200, 100}, {380, 100}};
    return points;
}
inline const QList<QPoint>& slanting_stroke()
{
    static const QList<QPoint> points{{100, 150}, {300, 250}};
    return points;
}

// `inset` is the frame's width in logical pixels, `scale` the device pixels
// per logical pixel.
inline DrawingCheck check_drawing(const QImage& file_image, QSize requested, int inset, qreal scale)
{
    DrawingCheck check;
    const QImage image = file_image.convertToFormat(QImage::Format_RGB32);
    const QSize expected(qRound(requested.width() * scale), qRound(requested.height() * scale));
    if (image.size() != expected) {
        check.problem = QString("image is %1 x %2, expected %3 x %4")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(expected.width())
                            .arg(expected.height());
        return check;
    }
    if (image.allGray() &&
        image.pixel(0, 0) == image.pixel(image.width() / 2, image.height() / 2) &&
        QImage(image).convertToFormat(QImage::Format_Mono).colorCount() &&
        std::all_of(reinterpret_cast<const QRgb*>(image.constBits()),
                    reinterpret_cast<const QRgb*>(image.constBits()) +
                        image.width() * image.height(),
                    [&](QRgb p) { return p == image.pixel(0, 0); })) {
        check.problem = QString("the image is one flat colour, #%1")
                            .arg(image.pixel(0, 0) & 0xffffff, 6, 16, QChar('0'));
        return check;
    }
    auto device = [&](qreal logical) { return qRound((logical + inset) * scale); };
    auto is = [&](int x, int y, QRgb colour) { return image.pixel(x, y) == colour; };
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);

    // The horizontal line: black rows, as many as the pen's width in device
    // pixels, with white above and below.
    const int column = device(220);
    for (int y = device(90); y < device(110); ++y)
        if (is(column, y, black))
            ++check.line_rows;
        else if (!is(column, y, white)) {
            check.problem = QString("grey pixel in the line's column at row %1").arg(y);
            return check;
        }
    if (check.line_rows != qRound(2 * scale)) {
        check.problem = QString("the 2 px line is %1 device rows wide").arg(check.line_rows);
        return check;
    }
    for (int x = device(62); x < device(378); x += 7)
        if (!is(x, device(99.5), black)) {
            check.problem = QString("the line is missing at x = %1").arg(x);
            return check;
        }

    // Away from both lines the drawing area is white: no dialog, no black.
    const QRect area(device(0), device(0), qRound(450 * scale), qRound(300 * scale));
    auto near_slant = [&](int x, int y) {
        const qreal lx = x / scale - inset, ly = y / scale - inset;
        // distance to the segment's line, in logical pixels
        const qreal d = qAbs((ly - 150) * 200 - (lx - 100) * 100) / std::hypot(200.0, 100.0);
        return d < 4 && lx > 96 && lx < 304;
    };
    auto near_line = [&](int x, int y) {
        const qreal lx = x / scale - inset, ly = y / scale - inset;
        return ly > 96 && ly < 104 && lx > 56 && lx < 384;
    };
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near_line(x, y) && !near_slant(x, y) && !is(x, y, white))
                ++wrong;
    if (wrong) {
        check.problem = QString("%1 pixels off the strokes are not white").arg(wrong);
        return check;
    }

    // The slanting line is drawn at the device's own pixels: at a scale of
    // two or more its edge steps by single pixels, not in blocks of the
    // scale's size.
    if (scale >= 2) {
        int slant_black = 0;
        for (int y = device(150); y < device(250); ++y)
            for (int x = device(100); x < device(300); ++x)
                slant_black += is(x, y, black);
        if (!slant_black) {
            check.problem = "the slanting line is missing";
            return check;
        }
        // In blocks, every even column equals the odd column after it.
        bool blocks = true;
        for (int y = device(150); y < device(250) && blocks; ++y)
            for (int x = device(100) & ~1; x + 1 < device(300); x += 2)
                if (image.pixel(x, y) != image.pixel(x + 1, y)) {
                    blocks = false;
                    break;
                }
        if (blocks) {
            check.problem = "the slanting line is drawn in 2 x 2 blocks";
            return check;
        }
    }
    return check;
}

// How a test reaches the windows of one desktop: the environment for
// xdotool, where the inside of a window of a given title starts (in the
// coordinates that xdotool moves the pointer in), and how many device pixels
// a logical pixel has there.
struct Desk {
    QProcessEnvironment input;
    std::function<std::optional<QPoint>(const QString& title)> inside;
    qreal scale = 1;
    // Gives the keyboard to a window before typing, where the desktop does
    // not do it by itself.
    std::function<void(const QString& title)> focus = [](const QString&) {};

    std::optional<QPoint> wait_inside(const QString& title) const
    {
        return wait_for([&] { return inside(title); });
    }
    // Where the inside of the window starts once the desktop has placed it:
    // the same place in two reads in a row (a window manager may move a
    // window after it is first shown).
    std::optional<QPoint> wait_placed(const QString& title) const
    {
        std::optional<QPoint> last;
        const bool placed = QTest::qWaitFor(
            [&] {
                const std::optional<QPoint> now = inside(title);
                const bool same = now && last && *now == *last;
                last = now;
                return same;
            },
            15000);
        return placed ? last : std::nullopt;
    }
    QPoint at(QPoint origin, QPointF logical) const
    {
        return origin + QPoint(qRound(logical.x() * scale), qRound(logical.y() * scale));
    }
};

inline const QString launcher_title = "Kestrune 2 Apps by Zolvane";

// Clicks a launcher button as a user does; false when the launcher is not
// on the screen.
inline bool press_launcher_button(const Desk& desk, const Layout& layout, LauncherButton button)
{
    // The program was up before its first click (Program::start).
    const std::optional<QPoint> launcher = desk.wait_placed(launcher_title);
    if (!launcher)
        return false;
    click_at(desk.input, desk.at(*launcher, layout.launcher_buttons.at(button)));
    return true;
}

// Where a click on a blocked window lands: inside the launcher below its
// buttons, or inside a form below its controls; no control is there.
inline const QPointF launcher_empty_spot{150, 470};
inline const QPointF form_empty_spot{500, 650};

// With the plotter open (modal), the user clicks on a window that it blocks,
// at `spot` inside the window titled `blocked`, then types a list and
// presses Return: the keyboard is the plotter's, so the list is plotted.
// Gives what went wrong, or nothing.
inline QString type_after_a_blocked_click(const Desk& desk, Program& program,
                                          const QString& blocked, QPointF spot)
{
    const std::optional<QPoint> window = desk.wait_inside(blocked);
    if (!window)
        return "no window \"" + blocked + "\"";
    click_at(desk.input, desk.at(*window, spot));
    QTest::qWait(300);
    type_line(desk.input, "3,4");
    const QByteArray plotted = "data_values_list= [3.0, 4.0]\n";
    if (!wait_for([&] { return program.output().contains(plotted); }, 5000))
        return "the typing did not reach the plotter; it wrote: " +
               QString::fromUtf8(program.output()) + "; screen in " +
               snapshot(desk.input, "blocked-click-" + blocked);
    return {};
}

// Opens the paint tool from the launcher and draws the two strokes; gives
// where the paint window's inside starts, or what went wrong.
struct OpenPaint {
    QPoint inside;
    QString problem;
};
inline OpenPaint open_paint_and_draw(const Desk& desk, const Layout& layout)
{
    if (!press_launcher_button(desk, layout, paint_button))
        return {{}, "the launcher did not appear"};
    const std::optional<QPoint> paint = desk.wait_placed("Paint Application");
    if (!paint)
        return {{}, "the paint window did not appear"};
    auto on_canvas = [&](QPoint p) {
        return desk.at(*paint, QPointF(layout.canvas.topLeft() +
                                       QPoint(layout.canvas_inset, layout.canvas_inset) + p));
    };
    for (const QList<QPoint>* stroke : {&horizontal_stroke(), &slanting_stroke()}) {
        QList<QPoint> points;
        for (QPoint p : *stroke)
            points << on_canvas(p);
        drag_through(desk.input, points);
    }
    return {*paint, {}};
}

// Presses "Save As" of the paint window whose inside starts at `paint`,
// types `typed` into the save dialog and waits for the program to report
// `saved`; gives what went wrong, or nothing.
inline QString save_through_dialog(const Desk& desk, const Layout& layout, Program& program,
                                   QPoint paint, const QString& typed, const QString& saved)
{
    click_at(desk.input, desk.at(paint, layout.save_button));
    if (!desk.wait_placed("Save As"))
        return "the save dialog did not appear; screen in " + snapshot(desk.input, "no-dialog");
    desk.focus("Save As");
    type_line(desk.input, typed);
    const QByteArray line = "Drawing saved to: " + saved.toUtf8() + "\n";
    if (!wait_for([&] { return program.output().contains(line); }))
        return "no line \"Drawing saved to:\" on standard output; it wrote: " +
               QString::fromUtf8(program.output());
    return {};
}

// Presses "Save As", types `typed`, a name the save must refuse, into the
// dialog, waits for the error box titled "Error" and closes it with Return;
// gives what went wrong, or nothing.
inline QString refused_through_dialog(const Desk& desk, const Layout& layout, Program& program,
                                      QPoint paint, const QString& typed)
{
    click_at(desk.input, desk.at(paint, layout.save_button));
    if (!desk.wait_placed("Save As"))
        return "the save dialog did not appear; screen in " + snapshot(desk.input, "no-dialog");
    desk.focus("Save As");
    type_line(desk.input, typed);
    if (!desk.wait_placed("Error"))
        return "no error box; the program: " + program.ending();
    // A person reads the box before dismissing it. Dismissed within its
    // first frames on Wayland, with the toolkit's frame thread slowed, the
    // box meets the toolkit's frame-callback race (a crash in the next
    // round); that is a fault of the toolkit this test does not cover.
    QTest::qWait(300);
    desk.focus("Error");
    xdotool(desk.input, {"key", "Return"});
    if (!wait_for([&] { return !desk.inside("Error"); }))
        return "the error box stayed open";
    if (program.output().contains(typed.toUtf8()))
        return "the refused save was reported as saved";
    return {};
}

// Opens the paint tool, draws the two strokes and saves them through the
// dialog; gives what went wrong, or nothing.
inline QString save_drawing(const Desk& desk, const Layout& layout, Program& program,
                            const QString& typed, const QString& saved)
{
    const OpenPaint paint = open_paint_and_draw(desk, layout);
    if (!paint.problem.isEmpty())
        return paint.problem;
    return save_through_dialog(desk, layout, program, paint.inside, typed, saved);
}

// save_drawing, then the file read back and checked: the canvas with both
// strokes, at `scale` device pixels per logical pixel. Gives the image read
// and what went wrong, or nothing.
struct SavedDrawing {
    QImage image;
    QString problem;
};
inline SavedDrawing save_and_check_drawing(const Desk& desk, const Layout& layout, Program& program,
                                           const QString& typed, const QString& saved, qreal scale)
{
    SavedDrawing result;
    result.problem = save_drawing(desk, layout, program, typed, saved);
    if (!result.problem.isEmpty())
        return result;
    result.image = QImage(saved);
    if (result.image.isNull())
        result.problem = "no image file";
    else
        result.problem =
            check_drawing(result.image, layout.canvas_requested, layout.canvas_inset, scale)
                .problem;
    return result;
}

} // namespace desktop
