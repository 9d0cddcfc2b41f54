// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a real window manager: openbox on an Xvfb of its own,
// driven by real input (xdotool) and closed through openbox's own title bar.

#include "desktop_env.h"

#include <QApplication>
#include <QtTest>

using namespace desktop;

namespace {

// Xvfb, openbox and the program, each started here and stopped by its pid.
struct OpenboxDesk {
    Xvfb xvfb;
    Service openbox;
    QTemporaryDir home;
    Program program;
    Desk desk;

    bool start(QString* error)
    {
        if (!xvfb.start(error))
            return false;
        QProcessEnvironment environment = xvfb.environment();
        // A home of its own: no user configuration of openbox applies.
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        if (!openbox.start("openbox", {"--sm-disable"}, environment,
                           home.filePath("openbox.log"))) {
            *error = "openbox did not start: " + openbox.process.errorString();
            return false;
        }
        const bool managing = wait_for([&] {
            return openbox.running() &&
                   run(xvfb.environment(), "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                       .contains("window id");
        });
        if (!managing) {
            *error = "openbox did not take over the display";
            return false;
        }
        QProcessEnvironment program_environment = xvfb.environment();
        program_environment.insert("QT_QPA_PLATFORM", "xcb");
        program_environment.insert("XDG_RUNTIME_DIR", home.path());
        if (!program.start(program_environment)) {
            *error = "the program did not start";
            return false;
        }
        desk.input = xvfb.environment();
        const QProcessEnvironment input = desk.input;
        desk.inside = [input](const QString& title) -> std::optional<QPoint> {
            const std::optional<QString> id = x11_window(input, title);
            if (!id)
                return std::nullopt;
            return x11_client_rect(input, *id).topLeft();
        };
        return true;
    }

    // Presses openbox's close button of the window with this title.
    bool press_close(const QString& title)
    {
        const std::optional<QString> id = x11_window(desk.input, title);
        if (!id)
            return false;
        const std::optional<QPoint> button = x11_frame_close_button(desk.input, *id);
        if (!button)
            return false;
        click_at(desk.input, *button);
        return true;
    }

    bool shown(const QString& title) { return x11_window(desk.input, title).has_value(); }

    // Moves a window as a user drags it by its title bar; false if it did
    // not come to rest.
    [[nodiscard]] bool move(const QString& title, QPoint to)
    {
        const std::optional<QString> id = x11_window(desk.input, title);
        if (!id)
            return false;
        xdotool(desk.input,
                {"windowmove", "--sync", *id, QString::number(to.x()), QString::number(to.y())});
        return desk.wait_placed(title).has_value();
    }
};

} // namespace

class TestOpenbox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { layout = Layout::measure(); }
    void modal_tool_blocks_the_launcher_data();
    void modal_tool_blocks_the_launcher();
    void close_requests_data();
    void close_requests();
    void paint_save_is_clean_data();
    void paint_save_is_clean();
    void saved_drawing_whatever_covers_it_data();
    void saved_drawing_whatever_covers_it();
    void maximize_only_where_resizable_data();
    void maximize_only_where_resizable();
    void keyboard_stays_with_the_modal_tool_data();
    void keyboard_stays_with_the_modal_tool();
    void form_is_not_kept_above_the_launcher();
    void modal_tool_stays_when_asked_to_minimise_data();
    void modal_tool_stays_when_asked_to_minimise();

private:
    Layout layout;
};

void TestOpenbox::modal_tool_blocks_the_launcher_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("title");
    QTest::newRow("calculator") << int(calculator_button) << "Zolvane Calculator";
    QTest::newRow("lottery") << int(lottery_button) << "Zolvane Lottery Number Picker";
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter";
    QTest::newRow("paint") << int(paint_button) << "Paint Application";
}

void TestOpenbox::modal_tool_blocks_the_launcher()
{
    QFETCH(int, tool);
    QFETCH(QString, title);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(tool)));
    QVERIFY2(wait_for([&] { return d.shown(title); }), "the tool window did not appear");

    // Every other launcher button, clicked while the tool is open, opens
    // nothing; "Exit" does not end the program.
    for (LauncherButton other : {form_button, calculator_button, lottery_button, graph_button,
                                 paint_button, exit_button}) {
        if (other == tool)
            continue;
        QVERIFY(press_launcher_button(d.desk, layout, other));
    }
    QTest::qWait(500);
    for (const char* other :
         {"Registration form", "Zolvane Calculator", "Zolvane Lottery Number Picker",
          "Zolvane Data Plotter", "Paint Application"})
        QCOMPARE(d.shown(other), title == other);
    QVERIFY(d.program.service.running());

    // After the tool's own close button, the launcher takes clicks again.
    QVERIFY(d.press_close(title));
    QVERIFY2(wait_for([&] { return !d.shown(title); }), "the tool did not close");
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown("Registration form"); }),
             "the launcher ignores clicks after the tool closed");
}

void TestOpenbox::close_requests_data()
{
    // Which window's close button is pressed, with a calculator open or not,
    // and what the user then sees.
    QTest::addColumn<QString>("closed");
    QTest::addColumn<bool>("calculator_open");
    QTest::addColumn<bool>("program_ends");
    QTest::newRow("launcher, calculator open") << launcher_title << true << true;
    QTest::newRow("form, calculator open") << "Registration form" << true << false;
    QTest::newRow("calculator itself") << "Zolvane Calculator" << true << false;
    QTest::newRow("launcher, nothing open") << launcher_title << false << true;
    QTest::newRow("form, nothing open") << "Registration form" << false << false;
}

void TestOpenbox::close_requests()
{
    QFETCH(QString, closed);
    QFETCH(bool, calculator_open);
    QFETCH(bool, program_ends);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown("Registration form"); }), "no form window");
    if (calculator_open) {
        QVERIFY(press_launcher_button(d.desk, layout, calculator_button));
        QVERIFY2(wait_for([&] { return d.shown("Zolvane Calculator"); }), "no calculator");
    }
    // Openbox stacks the windows over each other; the user moves them apart
    // to reach each title bar.
    QVERIFY(d.move("Registration form", QPoint(10, 40)));
    QVERIFY(d.move(launcher_title, QPoint(700, 40)));
    if (calculator_open)
        QVERIFY(d.move("Zolvane Calculator", QPoint(700, 640)));

    QVERIFY(d.press_close(closed));
    if (program_ends) {
        const std::optional<int> status = d.program.exit_status();
        QVERIFY2(status.has_value(), qPrintable("the program did not end: " + d.program.ending()));
        QCOMPARE(*status, 0);
        return;
    }
    QVERIFY2(wait_for([&] { return !d.shown(closed); }),
             qPrintable("the window did not close: " + d.program.ending()));
    QVERIFY(d.shown(launcher_title));
    QCOMPARE(d.shown("Zolvane Calculator"), calculator_open && closed != "Zolvane Calculator");
    QCOMPARE(d.shown("Registration form"), closed != "Registration form");
    QVERIFY(d.program.service.running());
}

void TestOpenbox::paint_save_is_clean_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "drawing.png";
    QTest::newRow("name with spaces, no extension") << "my drawing";
}

void TestOpenbox::paint_save_is_clean()
{
    QFETCH(QString, name);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString typed = folder.filePath(name);
    const QString path = typed.endsWith(".png") ? typed : typed + ".png";
    // The dialog adds the extension, and the console line shows it.
    const SavedDrawing saved = save_and_check_drawing(d.desk, layout, d.program, typed, path, 1);
    QVERIFY2(saved.problem.isEmpty(), qPrintable(saved.problem));
}

// What lies over the canvas or beyond the window's edges when the user
// saves: the file still holds the drawing, the same pixels as a save of the
// same drawing with nothing in the way, which are the pixels the screen
// shows in the canvas's place.
void TestOpenbox::saved_drawing_whatever_covers_it_data()
{
    QTest::addColumn<QString>("obstruction");
    QTest::newRow("the window's top 200 px above the screen") << "off screen";
    QTest::newRow("a window that stays on top over the canvas") << "covered";
    QTest::newRow("the window smaller than its contents") << "shrunk";
}

void TestOpenbox::saved_drawing_whatever_covers_it()
{
    QFETCH(QString, obstruction);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    const OpenPaint paint = open_paint_and_draw(d.desk, layout);
    QVERIFY2(paint.problem.isEmpty(), qPrintable(paint.problem));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    const QString clear_path = folder.filePath("nothing in the way.png");
    QString problem =
        save_through_dialog(d.desk, layout, d.program, paint.inside, clear_path, clear_path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QImage clear = QImage(clear_path).convertToFormat(QImage::Format_RGB32);
    problem = check_drawing(clear, layout.canvas_requested, layout.canvas_inset, 1).problem;
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    problem = screen_differs(d.desk.input, paint.inside + layout.canvas.topLeft(), clear);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    const QString title = "Paint Application";
    const std::optional<QString> id = x11_window(d.desk.input, title);
    QVERIFY(id);
    Service cover;
    QPoint save_button = layout.save_button;
    if (obstruction == "off screen") {
        QVERIFY(d.move(title, QPoint(200, -200)));
        QVERIFY2(wait_for([&] { return x11_client_rect(d.desk.input, *id).top() <= -150; }),
                 "openbox kept the window on the screen");
    } else if (obstruction == "covered") {
        QProcessEnvironment environment = d.xvfb.environment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", d.home.path());
        QVERIFY2(cover.start(KESTRUNE_TEST_HELPERS "/helper_cover", {"240", "140"}, environment),
                 "the covering window did not start");
        QVERIFY2(wait_for([&] { return d.shown("Cover"); }), "the covering window did not show");
        const QPoint centre = paint.inside + layout.canvas.center();
        QVERIFY(d.move("Cover", centre - QPoint(120, 70)));
        const std::optional<QString> cover_id = x11_window(d.desk.input, "Cover");
        QVERIFY(cover_id);
        QVERIFY2(x11_client_rect(d.desk.input, *cover_id).contains(centre),
                 "the covering window is not over the canvas");
    } else {
        const QSize small(400, 240);
        xdotool(d.desk.input, {"windowsize", "--sync", *id, QString::number(small.width()),
                               QString::number(small.height())});
        QVERIFY2(wait_for([&] { return x11_client_rect(d.desk.input, *id).size() == small; }),
                 "the window did not take the smaller size");
        save_button = layout.paint_save_button_at(small);
    }
    const std::optional<QPoint> inside = d.desk.inside(title);
    QVERIFY(inside);
    const QString path = folder.filePath("obstructed.png");
    // The layout's "Save As" position, for this one save.
    Layout moved = layout;
    moved.save_button = save_button;
    problem = save_through_dialog(d.desk, moved, d.program, *inside, path, path);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(saved.size(), clear.size());
    int differing = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            differing += saved.pixel(x, y) != clear.pixel(x, y);
    QVERIFY2(differing == 0,
             qPrintable(QString("%1 pixels differ from the drawing; screen in %2")
                            .arg(differing)
                            .arg(snapshot(d.desk.input, "obstructed-" + obstruction))));
}

void TestOpenbox::maximize_only_where_resizable_data()
{
    QTest::addColumn<int>("button"); // -1: the launcher itself
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("modal");
    QTest::newRow("launcher") << -1 << launcher_title << true << false;
    QTest::newRow("form") << int(form_button) << "Registration form" << false << false;
    QTest::newRow("calculator") << int(calculator_button) << "Zolvane Calculator" << false << true;
    QTest::newRow("lottery") << int(lottery_button) << "Zolvane Lottery Number Picker" << true
                             << true;
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << true << true;
    QTest::newRow("paint") << int(paint_button) << "Paint Application" << true << true;
}

// What openbox offers for each window, as its title bar and window menu
// show it (_NET_WM_ALLOWED_ACTIONS): no maximising for a window of fixed
// size; minimising for every window that is not modal; closing for every
// window. A modal tool asks for no minimise button, as a dialog (openbox
// honours the decorations of the Motif hints, though not their functions:
// its menu still offers to minimise, see modal_tool_stays_when_asked_to_minimise).
void TestOpenbox::maximize_only_where_resizable()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(bool, resizable);
    QFETCH(bool, modal);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    if (button >= 0)
        QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
    const std::optional<QString> id = wait_for([&] { return x11_window(d.desk.input, title); });
    QVERIFY2(id, "the window did not appear");
    const QString actions = wait_for([&] {
        const QString shown = QString::fromLatin1(
            run(d.desk.input, "xprop", {"-id", *id, "_NET_WM_ALLOWED_ACTIONS"}));
        return shown.contains("_NET_WM_ACTION_") ? shown : QString();
    });
    QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
    if (!modal)
        QVERIFY2(actions.contains("_NET_WM_ACTION_MINIMIZE"), qPrintable(actions));
    // _MOTIF_WM_HINTS: flags, functions, decorations, ...
    const QString hints =
        QString::fromLatin1(run(d.desk.input, "xprop", {"-id", *id, "_MOTIF_WM_HINTS"}));
    const QStringList fields = hints.section('=', 1).split(',');
    QVERIFY2(fields.size() >= 3, qPrintable(hints));
    constexpr uint minimise_decoration = 0x20;
    QVERIFY2(bool(fields[2].trimmed().toUInt(nullptr, 16) & minimise_decoration) == !modal,
             qPrintable(hints));
    QVERIFY2(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ") == resizable, qPrintable(actions));
    QVERIFY2(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT") == resizable, qPrintable(actions));
}

void TestOpenbox::keyboard_stays_with_the_modal_tool_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QPointF>("spot");
    QTest::newRow("click on the launcher") << launcher_title << launcher_empty_spot;
    QTest::newRow("click on a form") << "Registration form" << form_empty_spot;
}

// A click on a window that the modal tool blocks leaves the keyboard with
// the tool: what the user types next goes into the plotter's field.
void TestOpenbox::keyboard_stays_with_the_modal_tool()
{
    QFETCH(QString, clicked);
    QFETCH(QPointF, spot);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown("Registration form"); }), "no form window");
    QVERIFY(d.move("Registration form", QPoint(0, 0)));
    QVERIFY(d.move(launcher_title, QPoint(660, 0)));
    QVERIFY(press_launcher_button(d.desk, layout, graph_button));
    QVERIFY2(wait_for([&] { return d.shown("Zolvane Data Plotter"); }), "no plotter");
    QVERIFY(d.move("Zolvane Data Plotter", QPoint(660, 560)));
    const QString problem = type_after_a_blocked_click(d.desk, d.program, clicked, spot);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The form is a window of its own, not one kept above the launcher (a
// transient window), so the launcher can always be brought to the front.
void TestOpenbox::form_is_not_kept_above_the_launcher()
{
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    const std::optional<QString> form =
        wait_for([&] { return x11_window(d.desk.input, "Registration form"); });
    QVERIFY2(form, "no form window");
    const QString transient =
        QString::fromLatin1(run(d.desk.input, "xprop", {"-id", *form, "WM_TRANSIENT_FOR"}));
    QVERIFY2(transient.contains("not found"), qPrintable(transient));

    // Clicking the launcher brings it over the form.
    const std::optional<QString> launcher = x11_window(d.desk.input, launcher_title);
    QVERIFY(launcher);
    xdotool(d.desk.input, {"windowactivate", "--sync", *launcher});
    const QString stacking = wait_for([&] {
        const QString order =
            QString::fromLatin1(run(d.desk.input, "xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
        const QRegularExpression ids(R"(0x[0-9a-f]+)");
        QStringList seen;
        for (auto it = ids.globalMatch(order); it.hasNext();)
            seen << it.next().captured(0);
        // Topmost last: the launcher above the form.
        const auto id = [](const QString& decimal) {
            return "0x" + QString::number(decimal.toULongLong(), 16);
        };
        return seen.indexOf(id(*launcher)) > seen.indexOf(id(*form)) ? order : QString();
    });
    QVERIFY2(!stacking.isEmpty(), "the launcher stays under the form");
}

void TestOpenbox::modal_tool_stays_when_asked_to_minimise_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("calculator") << int(calculator_button) << "Zolvane Calculator";
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter";
}

// Asked to minimise a modal tool (as a taskbar or a key binding asks, with
// WM_CHANGE_STATE), openbox leaves it on the screen, and what the user
// types still reaches it; the form, which blocks nothing, is minimised.
void TestOpenbox::modal_tool_stays_when_asked_to_minimise()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    OpenboxDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    const std::optional<QString> form =
        wait_for([&] { return x11_window(d.desk.input, "Registration form"); });
    QVERIFY2(form, "no form window");
    QVERIFY(d.move("Registration form", QPoint(0, 0)));
    QVERIFY(d.move(launcher_title, QPoint(660, 0)));
    QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
    const std::optional<QString> tool = wait_for([&] { return x11_window(d.desk.input, title); });
    QVERIFY2(tool, "the tool did not open");
    QVERIFY(d.desk.wait_placed(title));
    auto mapped = [&](const QString& id) {
        return QString::fromLatin1(run(d.desk.input, "xwininfo", {"-id", id}))
            .contains("IsViewable");
    };
    xdotool(d.desk.input, {"windowminimize", *tool});
    QTest::qWait(700);
    QVERIFY2(mapped(*tool), qPrintable("the tool was minimised; screen in " +
                                       snapshot(d.desk.input, "minimised-" + title)));
    xdotool(d.desk.input, {"windowminimize", *form});
    QVERIFY2(wait_for([&] { return !mapped(*form); }), "the form was not minimised");
    if (button == graph_button) {
        xdotool(d.desk.input, {"windowactivate", "--sync", *tool});
        type_line(d.desk.input, "3,4");
        QVERIFY2(wait_for([&] { return d.program.output().contains("data_values_list="); }),
                 "the typing did not reach the plotter");
    }
}

QTEST_MAIN(TestOpenbox)
#include "tst_env_openbox.moc"
