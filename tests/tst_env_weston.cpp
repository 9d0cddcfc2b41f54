// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a Wayland client of weston (x11 back end inside an Xvfb of
// its own, so that real xdotool input reaches weston's seat). Qt draws the
// title bars here; windows are found in weston's scene graph.

#include "desktop_env.h"

#include <QtTest>

using namespace desktop;

namespace {

const QString form_title = "Registration form";
const QString calculator_title = "Zolvane Calculator";

struct WestonDesk {
    Weston weston;
    Program program;
    Desk desk;

    // `preload`: a library loaded into the program first (LD_PRELOAD). With
    // `protocol_log`, the program writes the Wayland requests it sends to its
    // standard error (WAYLAND_DEBUG).
    bool start(QString* error, const QString& preload = {}, bool protocol_log = false)
    {
        if (!weston.start(error))
            return false;
        QProcessEnvironment environment = weston.wayland_environment();
        if (!preload.isEmpty())
            environment.insert("LD_PRELOAD", preload);
        if (protocol_log)
            environment.insert("WAYLAND_DEBUG", "client");
        if (!program.start(environment)) {
            *error = "the program did not start";
            return false;
        }
        desk.input = weston.input_environment();
        desk.inside = [this](const QString& title) -> std::optional<QPoint> {
            const std::optional<View> view = weston.view(title);
            if (!view)
                return std::nullopt;
            return weston.to_input(view->inside());
        };
        return true;
    }

    bool shown(const QString& title) { return weston.view(title).has_value(); }

    // Qt's own title bar: the close button stands 17 pixels left of the
    // window's right edge, 15 below its top.
    bool press_close(const QString& title)
    {
        const std::optional<View> view = weston.view(title);
        if (!view)
            return false;
        click_at(desk.input,
                 weston.to_input(QPoint(view->whole.right() + 1 - 17, view->whole.top() + 15)));
        return true;
    }

    // Drags a window by its title bar so that its top-left corner comes to
    // `to`, as a user moves windows apart; false if it did not get there. A
    // title bar hands the move to weston when it takes the press; a program
    // slowed by the machine's load may take it after the button is up, and
    // the window stays. The user then drags again, and so does this.
    [[nodiscard]] bool move(const QString& title, QPoint to)
    {
        const QPoint grip(60, 15);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<View> view = weston.view(title);
            if (!view)
                return false;
            drag_through(desk.input, {weston.to_input(view->whole.topLeft() + grip),
                                      weston.to_input(view->whole.topLeft() + grip + QPoint(5, 5)),
                                      weston.to_input(to + grip)});
            const bool moved = wait_for(
                [&] {
                    const std::optional<View> now = weston.view(title);
                    return now && now->whole.topLeft() == to;
                },
                5000);
            if (moved)
                return true;
        }
        return false;
    }
};

} // namespace

class TestWeston : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { layout = Layout::measure(); }
    void every_tool_opens_data();
    void every_tool_opens();
    void close_requests_data();
    void close_requests();
    void paint_save_through_the_dialog();
    void typed_saves_with_slow_frame_callbacks();
    void keyboard_stays_with_the_modal_tool_data();
    void keyboard_stays_with_the_modal_tool();
    void form_has_no_parent_window();
    void fixed_size_windows_cannot_be_maximised_data();
    void fixed_size_windows_cannot_be_maximised();
    void modal_tools_cannot_be_minimised_data();
    void modal_tools_cannot_be_minimised();
    void resizable_modal_tool_by_its_edges_data();
    void resizable_modal_tool_by_its_edges();
    void resizable_modal_tool_maximises_and_restores();
    void closing_tools_with_slow_frame_callbacks_data();
    void closing_tools_with_slow_frame_callbacks();
    void closing_a_tool_then_the_launcher_data();
    void closing_a_tool_then_the_launcher();
    void fixed_size_dialogs_cannot_be_maximised_data();
    void fixed_size_dialogs_cannot_be_maximised();
    void pasting_an_empty_clipboard_into_the_form_data();
    void pasting_an_empty_clipboard_into_the_form();
    void pasting_an_empty_clipboard_into_the_tools_data();
    void pasting_an_empty_clipboard_into_the_tools();

private:
    Layout layout;
};

void TestWeston::every_tool_opens_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modal");
    QTest::newRow("form") << int(form_button) << form_title << false;
    QTest::newRow("calculator") << int(calculator_button) << calculator_title << true;
    QTest::newRow("lottery") << int(lottery_button) << "Zolvane Lottery Number Picker" << true;
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << true;
    QTest::newRow("paint") << int(paint_button) << "Paint Application" << true;
}

void TestWeston::every_tool_opens()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(bool, modal);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY2(press_launcher_button(d.desk, layout, LauncherButton(button)), "no launcher");
    QVERIFY2(wait_for([&] { return d.shown(title); }),
             qPrintable("the window did not open: " + d.program.ending()));

    // A modal tool keeps the launcher from opening anything more.
    QVERIFY(d.move(title, QPoint(0, 40)));
    QVERIFY(d.move(launcher_title, QPoint(820, 40)));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QTest::qWait(500);
    QCOMPARE(d.weston.count(form_title), modal ? 0 : 2);

    QVERIFY(d.press_close(title));
    QVERIFY2(wait_for([&] { return d.weston.count(title) == (modal ? 0 : 1); }),
             "the tool's close button did not close it");
    QVERIFY(d.shown(launcher_title));
    QVERIFY(d.program.service.running());
}

void TestWeston::close_requests_data()
{
    QTest::addColumn<QString>("closed");
    QTest::addColumn<bool>("calculator_open");
    QTest::addColumn<bool>("program_ends");
    QTest::newRow("launcher, calculator open") << launcher_title << true << true;
    QTest::newRow("form, calculator open") << form_title << true << false;
    QTest::newRow("calculator itself") << calculator_title << true << false;
    QTest::newRow("launcher, nothing open") << launcher_title << false << true;
    QTest::newRow("form, nothing open") << form_title << false << false;
}

void TestWeston::close_requests()
{
    QFETCH(QString, closed);
    QFETCH(bool, calculator_open);
    QFETCH(bool, program_ends);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown(form_title); }), "no form window");
    // Weston stacks new windows over each other; the user moves them apart
    // by their title bars to reach each button.
    QVERIFY(d.move(form_title, QPoint(0, 40)));
    QVERIFY(d.move(launcher_title, QPoint(820, 40)));
    if (calculator_open) {
        QVERIFY(press_launcher_button(d.desk, layout, calculator_button));
        QVERIFY2(wait_for([&] { return d.shown(calculator_title); }), "no calculator");
        QVERIFY(d.move(calculator_title, QPoint(820, 600)));
    }

    QVERIFY(d.press_close(closed));
    if (program_ends) {
        const std::optional<int> status = d.program.exit_status();
        QVERIFY2(status.has_value(),
                 qPrintable("the program did not end: " + d.program.ending() + "; screen in " +
                            snapshot(d.desk.input, "weston-" + QString(QTest::currentDataTag()))));
        QCOMPARE(*status, 0);
        return;
    }
    QVERIFY2(wait_for([&] { return !d.shown(closed); }),
             qPrintable("the window did not close; screen in " +
                        snapshot(d.desk.input, "weston-" + QString(QTest::currentDataTag()))));
    QVERIFY(d.shown(launcher_title));
    QCOMPARE(d.shown(calculator_title), calculator_open && closed != calculator_title);
    QCOMPARE(d.shown(form_title), closed != form_title);
    QVERIFY(d.program.service.running());
}

void TestWeston::paint_save_through_the_dialog()
{
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString path = folder.filePath("wayland drawing.png");
    const SavedDrawing saved = save_and_check_drawing(d.desk, layout, d.program, path, path, 1);
    QVERIFY2(saved.problem.isEmpty(), qPrintable(saved.problem));
    QCOMPARE(saved.image.dotsPerMeterX(), 3780);
}

// Typing a path into the save dialog shows and hides nothing that races the
// toolkit's frame-event thread: with every frame callback that thread
// destroys held back by 30 ms, twenty saves with typed paths in a row (four
// of them refused with an error box) all land, and the program is still
// running.
void TestWeston::typed_saves_with_slow_frame_callbacks()
{
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error, KESTRUNE_SLOW_CALLBACK_DESTROY), qPrintable(error));
    const OpenPaint paint = open_paint_and_draw(d.desk, layout);
    QVERIFY2(paint.problem.isEmpty(), qPrintable(paint.problem));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    constexpr int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        const QString path = folder.filePath(QString("round %1.png").arg(round));
        // Every fifth save names no image format: the error box comes and
        // goes as well.
        const QString problem =
            round % 5 == 0
                ? refused_through_dialog(d.desk, layout, d.program, paint.inside,
                                         folder.filePath(QString("round %1.xyz").arg(round)))
                : save_through_dialog(d.desk, layout, d.program, paint.inside, path, path);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1: %2; the program: %3")
                                                   .arg(round)
                                                   .arg(problem, d.program.ending())));
        QVERIFY2(wait_for([&] { return d.weston.count("Save As") == 0; }),
                 qPrintable(QString("round %1: the dialog stayed open").arg(round)));
    }
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
    for (int round = 1; round <= rounds; ++round) {
        if (round % 5 == 0)
            continue;
        const QImage image(folder.filePath(QString("round %1.png").arg(round)));
        const QString problem =
            check_drawing(image, layout.canvas_requested, layout.canvas_inset, 1).problem;
        QVERIFY2(problem.isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(problem)));
    }
}

void TestWeston::keyboard_stays_with_the_modal_tool_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QPointF>("spot");
    QTest::newRow("click on the launcher") << launcher_title << launcher_empty_spot;
    QTest::newRow("click on a form") << form_title << form_empty_spot;
}

// Weston gives the keyboard to the window that is clicked, also to one that
// the modal tool blocks; what the user types next still goes into the
// plotter's field.
void TestWeston::keyboard_stays_with_the_modal_tool()
{
    QFETCH(QString, clicked);
    QFETCH(QPointF, spot);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown(form_title); }), "no form window");
    // Below weston's panel, which no window can be moved under.
    QVERIFY(d.move(form_title, QPoint(0, 40)));
    QVERIFY(d.move(launcher_title, QPoint(620, 40)));
    QVERIFY(press_launcher_button(d.desk, layout, graph_button));
    QVERIFY2(wait_for([&] { return d.shown("Zolvane Data Plotter"); }), "no plotter");
    QVERIFY(d.move("Zolvane Data Plotter", QPoint(600, 600)));
    const QString problem = type_after_a_blocked_click(d.desk, d.program, clicked, spot);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The form is a window of its own: the program never names the launcher as
// its parent (xdg_toplevel.set_parent), for which compositors keep a window
// above its parent and KWin centres it there, hiding the launcher.
void TestWeston::form_has_no_parent_window()
{
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error, {}, true), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown(form_title); }), "no form window");
    const QString log = d.program.error_output();
    const QRegularExpression titled(R"(xdg_toplevel@(\d+)\.set_title\("Registration form"\))");
    const QString form = titled.match(log).captured(1);
    QVERIFY2(!form.isEmpty(), "the protocol log shows no form window");
    const QRegularExpression parent("xdg_toplevel@" + form + R"(\.set_parent\((.*)\))");
    for (auto it = parent.globalMatch(log); it.hasNext();) {
        const QString named = it.next().captured(1);
        QVERIFY2(named == "nil", qPrintable("the form is given the parent " + named));
    }
}

// The buttons that the title bar of a window shows: runs of dark columns
// across the bar's middle, in its right part (the title stands further
// left), from `reach` pixels left of the window's right edge.
int title_bar_buttons(const QImage& screen, const QRect& whole, int reach = 75)
{
    const QRect strip(whole.right() - reach, whole.top() + 5, reach - 5, 20);
    int buttons = 0;
    bool in_button = false;
    for (int x = strip.left(); x <= strip.right(); ++x) {
        bool ink = false;
        for (int y = strip.top(); y <= strip.bottom() && !ink; ++y)
            ink = qGray(screen.pixel(x, y)) < 100;
        buttons += ink && !in_button;
        in_button = ink;
    }
    return buttons;
}

void TestWeston::fixed_size_windows_cannot_be_maximised_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("resizable");
    // A modal tool has no minimise button either.
    QTest::newRow("calculator") << int(calculator_button) << calculator_title << 1 << false;
    QTest::newRow("form") << int(form_button) << form_title << 2 << false;
    // A window that can be resized has maximise: here with close alone, as
    // a modal tool.
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << 2 << true;
}

// The title bar of a window that cannot be resized shows minimise and close
// only, or close alone. The ways in which a title bar maximises (a double
// click on the title, a press on each button where Qt's title bar has
// minimise and maximise) leave it at its size, and the program running:
// asked to maximise such a window, weston ends the program.
void TestWeston::fixed_size_windows_cannot_be_maximised()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(int, buttons);
    QFETCH(bool, resizable);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error, {}, true), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
    QVERIFY2(wait_for([&] { return d.shown(title); }), "the window did not open");
    QVERIFY(d.move(title, QPoint(0, 40)));
    const QRect opened = d.weston.view(title)->whole;
    // The pointer away from the bar, which lights a button under it.
    xdotool(d.desk.input, {"mousemove", "0", "0"});
    QTemporaryDir folder;
    const QString shot = folder.filePath("screen.png");
    const bool counted = wait_for([&] {
        run(d.desk.input, "import", {"-window", "root", shot});
        const QImage screen(shot);
        return !screen.isNull() &&
               title_bar_buttons(screen, opened.translated(d.weston.origin)) == buttons;
    });
    QVERIFY2(counted, qPrintable(QString("the title bar does not show %1 buttons; screen in %2")
                                     .arg(buttons)
                                     .arg(snapshot(d.desk.input, "title-bar-" + title))));
    if (resizable)
        return;

    const QPoint title_spot(opened.center().x(), opened.top() + 15);
    xdotool(d.desk.input, {"mousemove", QString::number(d.weston.to_input(title_spot).x()),
                           QString::number(d.weston.to_input(title_spot).y()), "click", "--repeat",
                           "2", "--delay", "80", "1"});
    for (const int from_right : {63, 40, 0}) {
        QTest::qWait(500);
        QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
        const std::optional<View> now = d.weston.view(title);
        if (now) // with two buttons, the press at 40 minimises it
            QCOMPARE(now->whole.size(), opened.size());
        if (from_right)
            click_at(d.desk.input,
                     d.weston.to_input(QPoint(opened.right() + 1 - from_right, opened.top() + 15)));
    }
    if (buttons == 2)
        QVERIFY2(wait_for([&] { return !d.shown(title); }), "the minimise button did not minimise");
    QTest::qWait(500);
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
    QVERIFY(!d.program.error_output().contains("set_maximized"));
}

void TestWeston::modal_tools_cannot_be_minimised_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("buttons");
    QTest::newRow("calculator") << int(calculator_button) << calculator_title << 1;
    QTest::newRow("lottery") << int(lottery_button) << "Zolvane Lottery Number Picker" << 2;
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << 2;
    QTest::newRow("paint") << int(paint_button) << "Paint Application" << 2;
}

// A modal tool's title bar has no minimise button (close alone, or maximise
// and close where the window can be resized), as desktops' dialogs have: a
// minimised tool would leave the launcher blocked with nothing on the
// screen to bring it back. Presses where title bars have minimise leave
// the tool on the screen, and what the user types still reaches it.
void TestWeston::modal_tools_cannot_be_minimised()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(int, buttons);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
    QVERIFY2(wait_for([&] { return d.shown(title); }), "the tool did not open");
    QVERIFY2(d.move(title, QPoint(0, 40)),
             qPrintable("the tool did not move; screen in " + snapshot(d.desk.input, "moved")));
    const QRect opened = d.weston.view(title)->whole;
    xdotool(d.desk.input, {"mousemove", "0", "0"});
    QTemporaryDir folder;
    const QString shot = folder.filePath("screen.png");
    const bool counted = wait_for([&] {
        run(d.desk.input, "import", {"-window", "root", shot});
        const QImage screen(shot);
        return !screen.isNull() &&
               title_bar_buttons(screen, opened.translated(d.weston.origin)) == buttons;
    });
    QVERIFY2(counted, qPrintable(QString("the title bar does not show %1 buttons; screen in %2")
                                     .arg(buttons)
                                     .arg(snapshot(d.desk.input, "modal-title-bar-" + title))));
    // Where the program's title bar and Qt's have their minimise buttons.
    for (const int from_right : {40, 63}) {
        if (buttons == 2 && from_right == 40)
            continue; // maximise, on a window that can be resized
        click_at(d.desk.input,
                 d.weston.to_input(QPoint(opened.right() + 1 - from_right, opened.top() + 15)));
        QTest::qWait(700);
        QVERIFY2(d.shown(title), qPrintable(QString("a press %1 pixels left of the right edge "
                                                    "took the tool off the screen")
                                                .arg(from_right)));
    }
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
    if (button == graph_button) {
        type_line(d.desk.input, "3,4");
        QVERIFY2(wait_for([&] { return d.program.output().contains("data_values_list="); }),
                 "the typing did not reach the plotter");
    }
}

void TestWeston::resizable_modal_tool_by_its_edges_data()
{
    // Where the drag starts, as a fraction of the window's width and height
    // (1: its right or bottom pixel), and how the window's size changes
    // for a drag of (+60, +60).
    QTest::addColumn<QPointF>("grip");
    QTest::addColumn<QSize>("change");
    QTest::newRow("right edge") << QPointF(1, 0.5) << QSize(60, 0);
    QTest::newRow("bottom edge") << QPointF(0.5, 1) << QSize(0, 60);
    QTest::newRow("bottom right corner") << QPointF(1, 1) << QSize(60, 60);
    QTest::newRow("left edge") << QPointF(0, 0.5) << QSize(-60, 0);
}

// The plotter, a modal tool that can be resized, has the program's own
// title bar here; its edges resize it as a frame's do.
void TestWeston::resizable_modal_tool_by_its_edges()
{
    QFETCH(QPointF, grip);
    QFETCH(QSize, change);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    const QString title = "Zolvane Data Plotter";
    QVERIFY(press_launcher_button(d.desk, layout, graph_button));
    QVERIFY2(wait_for([&] { return d.shown(title); }), "no plotter");
    QVERIFY(d.move(title, QPoint(200, 60)));
    const QRect opened = d.weston.view(title)->whole;
    QVERIFY2(d.weston.view(title)->own_title_bar, "the plotter has Qt's title bar");
    const QPoint from(opened.left() + qRound(grip.x() * (opened.width() - 1)),
                      opened.top() + qRound(grip.y() * (opened.height() - 1)));
    drag_through(d.desk.input, {d.weston.to_input(from), d.weston.to_input(from + QPoint(5, 5)),
                                d.weston.to_input(from + QPoint(30, 30)),
                                d.weston.to_input(from + QPoint(60, 60))});
    const bool resized = wait_for(
        [&] {
            const std::optional<View> now = d.weston.view(title);
            return now && now->whole.size() == opened.size() + change;
        },
        5000);
    const std::optional<View> now = d.weston.view(title);
    QVERIFY2(resized, qPrintable(QString("the plotter is %1 x %2, was %3 x %4; screen in %5")
                                     .arg(now ? now->whole.width() : -1)
                                     .arg(now ? now->whole.height() : -1)
                                     .arg(opened.width())
                                     .arg(opened.height())
                                     .arg(snapshot(d.desk.input, "resized"))));
    // The contents follow: Return in the field still plots.
    type_line(d.desk.input, "3,4");
    QVERIFY2(wait_for([&] { return d.program.output().contains("data_values_list="); }),
             "the typing did not reach the plotter");
}

// Its maximise button and a double click on its title maximise it and
// bring it back to its size.
void TestWeston::resizable_modal_tool_maximises_and_restores()
{
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    const QString title = "Paint Application";
    QVERIFY(press_launcher_button(d.desk, layout, paint_button));
    QVERIFY2(wait_for([&] { return d.shown(title); }), "no paint window");
    QVERIFY(d.move(title, QPoint(100, 60)));
    const QRect opened = d.weston.view(title)->whole;
    auto size_becomes = [&](auto is) {
        return wait_for(
            [&] {
                const std::optional<View> now = d.weston.view(title);
                return now && is(now->whole);
            },
            5000);
    };
    auto maximised = [&](const QRect& whole) {
        return whole.width() >= 1200 && whole.height() > opened.height();
    };
    auto restored = [&](const QRect& whole) { return whole.size() == opened.size(); };
    const QPoint maximise(opened.right() + 1 - 40, opened.top() + 15);
    click_at(d.desk.input, d.weston.to_input(maximise));
    QVERIFY2(size_becomes(maximised),
             qPrintable("not maximised; screen in " + snapshot(d.desk.input, "maximised")));
    const QRect full = d.weston.view(title)->whole;
    click_at(d.desk.input, d.weston.to_input(QPoint(full.right() + 1 - 40, full.top() + 15)));
    QVERIFY2(size_becomes(restored), "not restored");
    const QRect back = d.weston.view(title)->whole;
    const QPoint title_spot = d.weston.to_input(QPoint(back.center().x(), back.top() + 15));
    xdotool(d.desk.input,
            {"mousemove", QString::number(title_spot.x()), QString::number(title_spot.y()), "click",
             "--repeat", "2", "--delay", "80", "1"});
    QVERIFY2(size_becomes(maximised), "a double click on the title did not maximise");
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
}

void TestWeston::closing_tools_with_slow_frame_callbacks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("calculator") << int(calculator_button) << calculator_title;
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter";
}

// A tool window goes while the toolkit's frame-event thread may still be
// busy with its last frame (the close button drawn pressed), here held
// back by 30 ms on every frame callback that it destroys: the tool is
// opened and closed by its close button, held for a different time each
// round, and the program runs on with no complaint on standard error.
void TestWeston::closing_tools_with_slow_frame_callbacks()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error, KESTRUNE_SLOW_CALLBACK_DESTROY), qPrintable(error));
    QVERIFY2(d.desk.wait_placed(launcher_title), "no launcher");
    QVERIFY(d.move(launcher_title, QPoint(820, 40)));
    for (const char* hold :
         {"0.01", "0.02", "0.025", "0.03", "0.035", "0.04", "0.05", "0.02", "0.03", "0.04"}) {
        QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
        QVERIFY2(wait_for([&] { return d.shown(title); }),
                 qPrintable("the tool did not open: " + d.program.ending()));
        QVERIFY(d.move(title, QPoint(0, 40)));
        const QRect tool = d.weston.view(title)->whole;
        const QPoint close = d.weston.to_input(QPoint(tool.right() + 1 - 17, tool.top() + 15));
        xdotool(d.desk.input,
                {"mousemove", QString::number(close.x() - 30), QString::number(close.y()), "sleep",
                 "0.2", "mousemove", QString::number(close.x()), QString::number(close.y()),
                 "sleep", "0.2", "mousedown", "1", "sleep", hold, "mouseup", "1"});
        const bool closed =
            wait_for([&] { return !d.shown(title) || !d.program.service.running(); });
        QTest::qWait(200);
        const QString context = QString("close button held %1 s: %2").arg(hold, d.program.ending());
        QVERIFY2(closed, qPrintable(context));
        QVERIFY2(d.program.service.running(), qPrintable(context));
        const QString errors = d.program.error_output();
        QVERIFY2(!errors.contains("QMutex") && !errors.contains("QWaitCondition"),
                 qPrintable(context));
    }
}

void TestWeston::closing_a_tool_then_the_launcher_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter";
    QTest::newRow("paint") << int(paint_button) << "Paint Application";
}

// The user closes a modal tool and, a moment later, presses "Exit". The
// windows go while the toolkit's frame-event thread may still be busy with
// their last frames (the pressed button's, the launcher's once it is
// active again), here held back by 30 ms on every frame callback that it
// destroys: the program ends with status 0 and no complaint on standard
// error, whatever the moment.
void TestWeston::closing_a_tool_then_the_launcher()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    // How long the tool's close button is held, the seconds from its
    // release to the press on "Exit", and how long that is held.
    const QList<std::array<const char*, 3>> moments{{"0.01", "0.01", "0.01"},
                                                    {"0.02", "0.03", "0.02"},
                                                    {"0.03", "0.03", "0.04"},
                                                    {"0.04", "0.06", "0.02"}};
    for (const auto& [close_hold, gap, hold] : moments) {
        WestonDesk d;
        QString error;
        QVERIFY2(d.start(&error, KESTRUNE_SLOW_CALLBACK_DESTROY), qPrintable(error));
        QVERIFY(press_launcher_button(d.desk, layout, LauncherButton(button)));
        QVERIFY2(wait_for([&] { return d.shown(title); }), "the tool did not open");
        QVERIFY(d.move(title, QPoint(0, 40)));
        QVERIFY(d.move(launcher_title, QPoint(820, 40)));
        const std::optional<QPoint> launcher = d.desk.wait_placed(launcher_title);
        QVERIFY(launcher);
        const QPoint exit = d.desk.at(*launcher, layout.launcher_buttons.at(exit_button));
        // Qt's close button: 17 pixels left of the window's right edge, 15
        // below its top.
        const QRect tool = d.weston.view(title)->whole;
        const QPoint close = d.weston.to_input(QPoint(tool.right() + 1 - 17, tool.top() + 15));
        xdotool(d.desk.input, {"mousemove",
                               QString::number(close.x() - 30),
                               QString::number(close.y()),
                               "sleep",
                               "0.2",
                               "mousemove",
                               QString::number(close.x()),
                               QString::number(close.y()),
                               "sleep",
                               "0.2",
                               "click",
                               "1",
                               "sleep",
                               gap,
                               "mousemove",
                               QString::number(exit.x()),
                               QString::number(exit.y()),
                               "mousedown",
                               "1",
                               "sleep",
                               hold,
                               "mouseup",
                               "1"});
        const std::optional<int> status = d.program.exit_status();
        const QString context =
            QString("Exit %1 s after the tool's close: %2").arg(gap, d.program.ending());
        QVERIFY2(status.has_value(), qPrintable(context));
        QVERIFY2(*status == 0, qPrintable(context));
        const QString errors = d.program.error_output();
        QVERIFY2(!errors.contains("QMutex") && !errors.contains("QWaitCondition"),
                 qPrintable(context));
    }
}

// The ways in which a dialog is opened: each leaves the dialog of that title
// on the screen, or gives what went wrong.
enum class DialogWay { error_box, save_successful, colour_chooser, replace_question };

void TestWeston::fixed_size_dialogs_cannot_be_maximised_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("title");
    QTest::newRow("plotter's error box") << int(DialogWay::error_box) << "Error";
    QTest::newRow("plotter's Save Successful box")
        << int(DialogWay::save_successful) << "Save Successful";
    QTest::newRow("paint's colour chooser") << int(DialogWay::colour_chooser) << "Select Color";
    // The save dialog's own question, over the save dialog of the same title.
    QTest::newRow("save dialog's replace question")
        << int(DialogWay::replace_question) << "Save As";
}

// The dialogs of fixed size (message boxes, the colour chooser, the save
// dialog's question) show a title bar with a close button only. A double
// click on the title and a press where Qt's title bar has its maximise and
// minimise buttons leave the dialog at its size, and the program running:
// asked to maximise a window of fixed size, weston ends the program.
void TestWeston::fixed_size_dialogs_cannot_be_maximised()
{
    QFETCH(int, way);
    QFETCH(QString, title);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString existing = folder.filePath("existing.png");
    switch (DialogWay(way)) {
    case DialogWay::error_box:
    case DialogWay::save_successful: {
        QVERIFY(press_launcher_button(d.desk, layout, graph_button));
        const std::optional<QPoint> plotter = d.desk.wait_placed("Zolvane Data Plotter");
        QVERIFY2(plotter, "no plotter");
        if (DialogWay(way) == DialogWay::error_box) {
            xdotool(d.desk.input, {"key", "Return"}); // with the field empty
            break;
        }
        type_line(d.desk.input, "3,4");
        QVERIFY(wait_for([&] { return d.program.output().contains("data_values_list="); }));
        click_at(d.desk.input, d.desk.at(*plotter, layout.graph_save_button));
        QVERIFY2(
            d.desk.wait_placed("Save As"),
            qPrintable("no save dialog; screen in " + snapshot(d.desk.input, "no-save-dialog")));
        type_line(d.desk.input, folder.filePath("chart.png"));
        break;
    }
    case DialogWay::colour_chooser:
    case DialogWay::replace_question: {
        const OpenPaint paint = open_paint_and_draw(d.desk, layout);
        QVERIFY2(paint.problem.isEmpty(), qPrintable(paint.problem));
        if (DialogWay(way) == DialogWay::colour_chooser) {
            click_at(d.desk.input, d.desk.at(paint.inside, layout.color_button));
            break;
        }
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        file.close();
        click_at(d.desk.input, d.desk.at(paint.inside, layout.save_button));
        QVERIFY2(
            d.desk.wait_placed("Save As"),
            qPrintable("no save dialog; screen in " + snapshot(d.desk.input, "no-save-dialog")));
        type_line(d.desk.input, existing);
        break;
    }
    }
    // The smallest window of the title: the question, not the save dialog.
    auto dialog = [&]() -> std::optional<View> {
        std::optional<View> smallest;
        for (const View& view : d.weston.views())
            if (view.title == title &&
                (!smallest || view.whole.width() * view.whole.height() <
                                  smallest->whole.width() * smallest->whole.height()))
                smallest = view;
        if (DialogWay(way) == DialogWay::replace_question && d.weston.count(title) < 2)
            return std::nullopt;
        return smallest;
    };
    QVERIFY2(wait_for([&] { return dialog().has_value(); }),
             qPrintable("no dialog \"" + title + "\"; the program: " + d.program.ending()));
    QVERIFY2(d.desk.wait_placed(title), "the dialog did not come to rest");
    const QRect opened = dialog()->whole;

    const QPoint title_spot(opened.center().x(), opened.top() + 15);
    xdotool(d.desk.input, {"mousemove", QString::number(d.weston.to_input(title_spot).x()),
                           QString::number(d.weston.to_input(title_spot).y()), "click", "--repeat",
                           "2", "--delay", "80", "1"});
    for (const int from_right : {40, 63, 0}) {
        QTest::qWait(500);
        QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
        const std::optional<View> now = dialog();
        QVERIFY2(now, "the dialog went away");
        QCOMPARE(now->whole.size(), opened.size());
        if (from_right)
            click_at(d.desk.input,
                     d.weston.to_input(QPoint(opened.right() + 1 - from_right, opened.top() + 15)));
    }

    // Its title bar shows the close button alone, with nothing where Qt's
    // title bar has its maximise button (a narrow dialog's title may reach
    // where Qt's minimise button stands).
    xdotool(d.desk.input, {"mousemove", "0", "0"});
    const QString shot = folder.filePath("screen.png");
    const bool counted = wait_for([&] {
        run(d.desk.input, "import", {"-window", "root", shot});
        const QImage screen(shot);
        return !screen.isNull() &&
               title_bar_buttons(screen, opened.translated(d.weston.origin), 52) == 1;
    });
    QVERIFY2(counted, qPrintable("the title bar does not show one button; screen in " +
                                 snapshot(d.desk.input, "dialog-title-bar-" + title)));
    // Which closes the dialog.
    click_at(d.desk.input, d.weston.to_input(QPoint(opened.right() + 1 - 17, opened.top() + 15)));
    QVERIFY2(wait_for([&] { return !dialog().has_value(); }), "the close button did not close it");
    QTest::qWait(300);
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
    if (DialogWay(way) == DialogWay::replace_question) {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old")); // closing the question replaces nothing
    }
}

void TestWeston::pasting_an_empty_clipboard_into_the_form_data()
{
    // The xdotool arguments of each way to paste; the press lands on the
    // field before them.
    QTest::addColumn<QStringList>("paste");
    QTest::newRow("Ctrl+V") << QStringList{"key", "ctrl+v"};
    QTest::newRow("Shift+Insert") << QStringList{"key", "shift+Insert"};
    QTest::newRow("middle click") << QStringList{"click", "2"};
    // The menu asks the clipboard whether there is anything to paste.
    QTest::newRow("context menu") << QStringList{"click", "3", "sleep", "0.5", "key", "Escape"};
}

// With nothing on the clipboard (no client of this weston has offered one),
// pasting into each text field of the form pastes nothing, and what the user
// types next still lands in the field and in the record.
void TestWeston::pasting_an_empty_clipboard_into_the_form()
{
    QFETCH(QStringList, paste);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    QVERIFY(press_launcher_button(d.desk, layout, form_button));
    QVERIFY2(wait_for([&] { return d.shown(form_title); }), "no form window");
    QVERIFY(d.move(form_title, QPoint(0, 40)));
    const std::optional<QPoint> form = d.desk.wait_placed(form_title);
    QVERIFY(form);
    const QList<std::pair<QRect, QString>> fields{{layout.name, "Nadia"},
                                                  {layout.email, "a@b.cd"},
                                                  {layout.mobile, "123"},
                                                  {layout.comment, "Hi"}};
    for (const auto& [field, typed] : fields) {
        click_at(d.desk.input, d.desk.at(*form, field.center()));
        xdotool(d.desk.input, paste);
        QTest::qWait(300);
        QVERIFY2(d.program.service.running(),
                 qPrintable("the program ended on a paste: " + d.program.ending()));
        xdotool(d.desk.input, {"type", "--delay", "15", typed});
    }
    click_at(d.desk.input, d.desk.at(*form, layout.submit.center()));
    const QByteArray record = "Full Name:  Nadia\nEmail:  a@b.cd\nMobile:  123\n";
    QVERIFY2(wait_for([&] { return d.program.output().contains(record); }, 5000),
             qPrintable(
                 "the record is not as typed; it wrote: " + QString::fromUtf8(d.program.output()) +
                 "; " + d.program.ending() + "; screen in " +
                 snapshot(d.desk.input, "paste-" + QString(QTest::currentDataTag()))));
    QVERIFY(d.program.output().contains("Comment:  Hi\n"));
}

void TestWeston::pasting_an_empty_clipboard_into_the_tools_data()
{
    QTest::addColumn<QStringList>("paste");
    QTest::newRow("Ctrl+V") << QStringList{"key", "ctrl+v"};
    QTest::newRow("Shift+Insert") << QStringList{"key", "shift+Insert"};
    QTest::newRow("context menu") << QStringList{"key", "Menu", "sleep", "0.5", "key", "Escape"};
}

// The other text fields take an empty clipboard as the form's do: the
// plotter's number list (a LongLineEdit, focused when the plotter opens)
// and the paint tool's pen width (the toolkit's QLineEdit).
void TestWeston::pasting_an_empty_clipboard_into_the_tools()
{
    QFETCH(QStringList, paste);
    WestonDesk d;
    QString error;
    QVERIFY2(d.start(&error), qPrintable(error));
    const QString plotter = "Zolvane Data Plotter";
    QVERIFY(press_launcher_button(d.desk, layout, graph_button));
    QVERIFY2(wait_for([&] { return d.shown(plotter); }), "no plotter");
    QVERIFY(d.desk.wait_placed(plotter));
    xdotool(d.desk.input, paste);
    QTest::qWait(300);
    QVERIFY2(d.program.service.running(),
             qPrintable("the program ended on a paste into the plotter: " + d.program.ending()));
    type_line(d.desk.input, "3,4");
    QVERIFY2(wait_for([&] { return d.program.output().contains("data_values_list= [3.0, 4.0]\n"); },
                      5000),
             qPrintable("the plotter did not plot what was typed; it wrote: " +
                        QString::fromUtf8(d.program.output())));
    QVERIFY(d.press_close(plotter));
    QVERIFY2(wait_for([&] { return !d.shown(plotter); }), "the plotter did not close");

    const OpenPaint paint = open_paint_and_draw(d.desk, layout);
    QVERIFY2(paint.problem.isEmpty(), qPrintable(paint.problem));
    const QRect box = layout.pen_width;
    click_at(d.desk.input, d.desk.at(paint.inside, QPointF(box.left() + 8, box.center().y())));
    xdotool(d.desk.input, {"click", "2"});
    xdotool(d.desk.input, paste);
    QTest::qWait(300);
    QVERIFY2(d.program.service.running(),
             qPrintable("the program ended on a paste into the pen width: " + d.program.ending()));
    QVERIFY(d.shown("Paint Application"));
}

QTEST_MAIN(TestWeston)
#include "tst_env_weston.moc"
