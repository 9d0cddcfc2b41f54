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
// across the bar's middle, in its right part (the title stands further left).
int title_bar_buttons(const QImage& screen, const QRect& whole)
{
    const QRect strip(whole.right() - 75, whole.top() + 5, 70, 20);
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
    QTest::newRow("calculator") << int(calculator_button) << calculator_title << 2;
    QTest::newRow("form") << int(form_button) << form_title << 2;
    // A window that can be resized keeps Qt's title bar, maximise and all.
    QTest::newRow("plotter") << int(graph_button) << "Zolvane Data Plotter" << 3;
}

// The title bar of a window that cannot be resized shows minimise and close
// only. The ways in which a title bar maximises (a double click on the
// title, a press on each button where Qt's title bar has minimise and
// maximise) leave it at its size, and the program running: asked to maximise
// such a window, weston ends the program.
void TestWeston::fixed_size_windows_cannot_be_maximised()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(int, buttons);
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
    if (buttons == 3)
        return;

    const QPoint title_spot(opened.center().x(), opened.top() + 15);
    xdotool(d.desk.input, {"mousemove", QString::number(d.weston.to_input(title_spot).x()),
                           QString::number(d.weston.to_input(title_spot).y()), "click", "--repeat",
                           "2", "--delay", "80", "1"});
    for (const int from_right : {63, 40}) {
        QTest::qWait(500);
        QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
        const std::optional<View> now = d.weston.view(title);
        if (now) // the press at 40 minimises it
            QCOMPARE(now->whole.size(), opened.size());
        click_at(d.desk.input,
                 d.weston.to_input(QPoint(opened.right() + 1 - from_right, opened.top() + 15)));
    }
    QVERIFY2(wait_for([&] { return !d.shown(title); }), "the minimise button did not minimise");
    QTest::qWait(500);
    QVERIFY2(d.program.service.running(), qPrintable(d.program.ending()));
    QVERIFY(!d.program.error_output().contains("set_maximized"));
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
