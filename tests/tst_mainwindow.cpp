// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"
#include "handlers.h"
#include "longlineedit.h"
#include "mainwindow.h"
#include "program_support.h"
#include "support.h"
#include "toolwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <unistd.h>

namespace {

QList<QWidget*> tool_windows(QWidget* root)
{
    QList<QWidget*> windows;
    for (QWidget* widget : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget->isWindow())
            windows << widget;
    return windows;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void window_and_buttons();
    void buttons_stay_centred_when_resized_data();
    void buttons_stay_centred_when_resized();
    void modal_tool_blocks_the_launcher();
    void closing_a_modal_tool_gives_a_fresh_one_next_time();
    void closing_the_launcher_destroys_every_tool_window();
    void form_window_closes_while_a_modal_tool_is_open();
    void launcher_closes_while_a_tool_dialog_is_open_data();
    void launcher_closes_while_a_tool_dialog_is_open();
    void every_tool_opens_and_closes_cleanly_data();
    void every_tool_opens_and_closes_cleanly();
    void clicked_buttons_leave_the_focus_where_it_was_data();
    void clicked_buttons_leave_the_focus_where_it_was();
    void fixed_size_windows_offer_no_maximize_data();
    void fixed_size_windows_offer_no_maximize();
    void handler_failure_is_reported_and_window_stays_usable();
    void tool_that_fails_to_build_leaves_nothing_bound_to_it();
    void tool_outlives_the_widgets_of_its_window_data();
    void tool_outlives_the_widgets_of_its_window();
    void program_exits_with_status_zero();
};

void TestMainWindow::window_and_buttons()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QCOMPARE(launcher->root->windowTitle(), QString("Kestrune 2 Apps by Zolvane"));
    QCOMPARE(launcher->root->size(), QSize(300, 500));
    QVERIFY(launcher->root->minimumSize() != launcher->root->maximumSize());

    QStringList texts;
    for (QPushButton* button : launcher->buttons())
        texts << button->text();
    QCOMPARE(texts, QStringList({"Fill a form", "Calculator", "Lottery Number Picker",
                                 "Bar Graph Plotter", "Paint App", "Exit"}));
}

void TestMainWindow::buttons_stay_centred_when_resized_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("initial size") << QSize(300, 500);
    QTest::newRow("wider and taller") << QSize(640, 800);
    QTest::newRow("narrower") << QSize(240, 500);
}

void TestMainWindow::buttons_stay_centred_when_resized()
{
    QFETCH(QSize, size);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    launcher->root->resize(size);
    QTRY_COMPARE(launcher->root->size(), size);

    int expected_top = 20;
    for (QPushButton* button : launcher->buttons()) {
        const QRect box = button->geometry();
        QVERIFY2(qAbs(box.center().x() * 2 + 1 - size.width()) <= 2,
                 qPrintable(button->text() + " is not centred"));
        QCOMPARE(box.top(), expected_top);
        QCOMPARE(box.size(), button->sizeHint());
        expected_top = box.bottom() + 1 + 40;
    }
}

void TestMainWindow::modal_tool_blocks_the_launcher()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QWidget* calculator = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(calculator);
    QCOMPARE(calculator->windowTitle(), QString("Zolvane Calculator"));
    QCOMPARE(calculator->parentWidget(), launcher->root.data());

    // Clicks on the launcher's buttons go nowhere while the calculator holds the grab.
    for (QPushButton* button : launcher->buttons())
        click_through_window(button);
    QCoreApplication::processEvents();
    QCOMPARE(tool_windows(launcher->root).size(), 1);
    QVERIFY(launcher->root->isVisible());

    // The calculator itself takes input.
    click_through_window(
        calculator->findChild<QPushButton*>(QString(), Qt::FindChildrenRecursively));
    QVERIFY(calculator->isVisible());
}

void TestMainWindow::closing_a_modal_tool_gives_a_fresh_one_next_time()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QPointer<QWidget> first = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(first);
    first->findChild<LongLineEdit*>()->setText("7+5");

    QVERIFY(press_close_button(first));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(tool_windows(launcher->root).isEmpty());

    QWidget* second = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(second);
    QCOMPARE(second->findChild<LongLineEdit*>()->text(), QString());
    second->close();
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestMainWindow::closing_the_launcher_destroys_every_tool_window()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QPointer<QWidget> calculator = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(calculator);

    // The launcher's close button still works while a tool holds the grab.
    QVERIFY(press_close_button(launcher->root));
    QTRY_VERIFY(launcher->root.isNull());
    QVERIFY(calculator.isNull());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestMainWindow::form_window_closes_while_a_modal_tool_is_open()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    click_through_window(launcher->main_window.form_button);
    QTRY_COMPARE(tool_windows(launcher->root).size(), 1);
    QPointer<QWidget> form = tool_windows(launcher->root).first();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QPointer<QWidget> calculator = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(calculator);

    QVERIFY(press_close_button(form));
    QTRY_VERIFY(form.isNull());
    QVERIFY(!calculator.isNull());
    QCOMPARE(QApplication::activeModalWidget(), calculator.data());
    QVERIFY(launcher->root->isVisible());
}

void TestMainWindow::launcher_closes_while_a_tool_dialog_is_open_data()
{
    QTest::addColumn<int>("tool_button");
    QTest::addColumn<QString>("action");
    QTest::newRow("paint colour chooser") << 4 << "Pick Color";
    QTest::newRow("paint save dialog") << 4 << "Save As";
    QTest::newRow("plotter save dialog") << 3 << "Save Graph";
}

void TestMainWindow::launcher_closes_while_a_tool_dialog_is_open()
{
    // The dialogs run event loops of their own; closing the launcher meanwhile
    // destroys the tool, which must not be touched when the dialog returns.
    QFETCH(int, tool_button);
    QFETCH(QString, action);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QWidget* tool = open_modal_through(launcher->buttons().at(tool_button));
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(tool));
    QPushButton* button = nullptr;
    for (QPushButton* candidate : tool->findChildren<QPushButton*>())
        if (candidate->text() == action)
            button = candidate;
    QVERIFY(button);

    QTemporaryDir folder;
    QPointer<QDialog> dialog;
    const Poller steps([&] {
        if (!dialog) {
            dialog = visible_top_level<QDialog>();
            // From the event loop: a failure here is recorded, and the
            // test function stops at its check after the steps.
            if (dialog && !press_close_button(launcher->root)) {
                QTest::qFail("no close request for the launcher", __FILE__, __LINE__);
                return true;
            }
            return false;
        }
        if (!launcher->root.isNull())
            return false;
        // The user goes on and confirms the dialog.
        if (auto* files = qobject_cast<QFileDialog*>(dialog.data())) {
            if (!enter_file_name(files, folder.filePath("late.png")))
                QTest::qFail("the save dialog has no file name field", __FILE__, __LINE__);
        } else
            dialog->accept();
        return true;
    });
    click_through_window(button);
    QTRY_VERIFY(steps.done());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(launcher->root.isNull());
    QVERIFY(!QFile::exists(folder.filePath("late.png")));
}

void TestMainWindow::every_tool_opens_and_closes_cleanly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modal");
    QTest::newRow("form") << 0 << "Registration form" << false;
    QTest::newRow("calculator") << 1 << "Zolvane Calculator" << true;
    QTest::newRow("lottery") << 2 << "Zolvane Lottery Number Picker" << true;
    QTest::newRow("plotter") << 3 << "Zolvane Data Plotter" << true;
    QTest::newRow("paint") << 4 << "Paint Application" << true;
}

void TestMainWindow::every_tool_opens_and_closes_cleanly()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(bool, modal);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    // Many rounds, so that a tool left behind or freed twice shows up under
    // the sanitizers.
    for (int round = 0; round < 10; ++round) {
        click_through_window(launcher->buttons().at(button));
        QTRY_COMPARE(tool_windows(launcher->root).size(), 1);
        QPointer<QWidget> tool = tool_windows(launcher->root).first();
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        QCOMPARE(tool->windowTitle(), title);
        QCOMPARE(tool->isModal(), modal);
        QCOMPARE(QApplication::activeModalWidget() == tool, modal);
        QVERIFY(press_close_button(tool));
        QTRY_VERIFY(tool.isNull());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

void TestMainWindow::clicked_buttons_leave_the_focus_where_it_was_data()
{
    // A button of each tool that opens no dialog, clicked with the mouse.
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("button");
    QTest::newRow("form, radio button") << 0 << "Male";
    QTest::newRow("form, check box") << 0 << "English";
    QTest::newRow("form, Submit") << 0 << "Submit";
    QTest::newRow("calculator, digit key") << 1 << " 7 ";
    QTest::newRow("lottery, number key") << 2 << "7";
    QTest::newRow("plotter, Reset") << 3 << "Reset";
    QTest::newRow("paint, Erase") << 4 << "Erase";
    QTest::newRow("paint, Clear") << 4 << "Clear";
}

void TestMainWindow::clicked_buttons_leave_the_focus_where_it_was()
{
    QFETCH(int, tool);
    QFETCH(QString, button);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    click_through_window(launcher->buttons().at(tool));
    QTRY_COMPARE(tool_windows(launcher->root).size(), 1);
    QWidget* window = tool_windows(launcher->root).first();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->window() == window);
    QAbstractButton* clicked = nullptr;
    for (QAbstractButton* candidate : window->findChildren<QAbstractButton*>())
        if (candidate->text() == button)
            clicked = candidate;
    QVERIFY(clicked && clicked != focused);

    QSignalSpy pressed(clicked, &QAbstractButton::clicked);
    capture_stdout([&] { click_through_window(clicked); }); // the plotter's reset line
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(press_close_button(window));
    QTRY_COMPARE(tool_windows(launcher->root).size(), 0);
}

void TestMainWindow::fixed_size_windows_offer_no_maximize_data()
{
    // The launcher button that opens the window (-1: the launcher itself),
    // and whether the user can resize it.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("resizable");
    QTest::newRow("launcher") << -1 << true;
    QTest::newRow("form") << 0 << false;
    QTest::newRow("calculator") << 1 << false;
    QTest::newRow("lottery") << 2 << true;
    QTest::newRow("plotter") << 3 << true;
    QTest::newRow("paint") << 4 << true;
}

// What the window manager reads: a window that cannot be resized offers no
// maximising; a modal tool offers no minimising, as a dialog; closing stays,
// and so does maximising where the window can be resized.
void TestMainWindow::fixed_size_windows_offer_no_maximize()
{
    QFETCH(int, button);
    QFETCH(bool, resizable);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QWidget* window = launcher->root;
    if (button >= 0) {
        click_through_window(launcher->buttons().at(button));
        QTRY_COMPARE(tool_windows(launcher->root).size(), 1);
        window = tool_windows(launcher->root).first();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QCOMPARE(window->minimumSize() != window->maximumSize(), resizable);
    const std::optional<MotifHints> hints = motif_hints(window);
    QVERIFY2(hints, "the X server did not answer");
    QCOMPARE(hints->maximize_offered(), resizable);
    QVERIFY(window->isModal() == (button > 0));
    QCOMPARE(hints->minimize_offered(), !window->isModal());
    QVERIFY(hints->close_offered());
}

void TestMainWindow::handler_failure_is_reported_and_window_stays_usable()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* failing = new QPushButton("Fail", &window);
    auto* working = new QPushButton("Work", &window);
    layout->addWidget(failing);
    layout->addWidget(working);
    int worked = 0;
    on_click(failing, &window, "failing_action", [] { throw std::runtime_error("disk on fire"); });
    on_click(working, &window, "working_action", [&worked] { ++worked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    FdCapture errors(STDERR_FILENO);
    QTest::mouseClick(failing, Qt::LeftButton);
    QTest::mouseClick(failing, Qt::LeftButton);
    const QByteArray report = errors.text();

    QCOMPARE(report.count("failing_action"), 2);
    QVERIFY(report.contains("disk on fire"));
    QVERIFY(window.isVisible());
    QTest::mouseClick(working, Qt::LeftButton);
    QCOMPARE(worked, 1);
}

namespace {

// A tool whose constructor fails half way, after it built a key bound to it.
struct HalfBuiltTool {
    explicit HalfBuiltTool(QWidget* root)
    {
        auto* key = new QPushButton("Half built", root);
        on_click(key, root, "half_built", [this] { ++presses; });
        throw std::runtime_error("cannot build the tool");
    }
    int presses = 0;
};

} // namespace

void TestMainWindow::tool_that_fails_to_build_leaves_nothing_bound_to_it()
{
    QWidget window(nullptr, Qt::Window);
    FdCapture errors(STDERR_FILENO);
    run_handler("HalfBuiltTool", [&] { attach_tool<HalfBuiltTool>(&window); });
    const QByteArray report = errors.text();
    QVERIFY(report.contains("HalfBuiltTool"));
    QVERIFY(report.contains("cannot build the tool"));
    // Nothing left in the window can reach the freed tool.
    QVERIFY(window.findChildren<QPushButton*>().isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

namespace {

// A widget that signals as it goes, as a line edit whose edit ends or a radio
// button whose group goes with it.
class SignalsAsItGoes : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~SignalsAsItGoes() override { emit going(); }
signals:
    void going();
};

// A tool that hears its widgets go: one built with the tool, and one more
// for each press of its button, as a dialog made on demand.
struct ToolHearingItsWidgets {
    explicit ToolHearingItsWidgets(QWidget* window) : root(window)
    {
        auto* layout = new QVBoxLayout(root);
        auto* built = new SignalsAsItGoes(root);
        layout->addWidget(built);
        hear(built);
        more = new QPushButton("More", root);
        layout->addWidget(more);
        on_click(more, root, "more", [this] { hear(new SignalsAsItGoes(root)); });
    }
    ~ToolHearingItsWidgets() { heard_before_the_end = heard; }
    void hear(SignalsAsItGoes* widget)
    {
        QObject::connect(widget, &SignalsAsItGoes::going, root, [this] { ++heard; });
    }

    QWidget* root;
    QPushButton* more = nullptr;
    int heard = 0;
    static inline int heard_before_the_end = -1;
};

} // namespace

void TestMainWindow::tool_outlives_the_widgets_of_its_window_data()
{
    QTest::addColumn<int>("presses");
    QTest::newRow("widgets built with the tool") << 0;
    QTest::newRow("widgets made on demand later") << 2;
}

void TestMainWindow::tool_outlives_the_widgets_of_its_window()
{
    QFETCH(int, presses);
    ToolHearingItsWidgets::heard_before_the_end = -1;
    auto* window = new QWidget(nullptr, Qt::Window);
    attach_tool<ToolHearingItsWidgets>(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* more = window->findChild<QPushButton*>();
    QVERIFY(more);
    for (int i = 0; i < presses; ++i)
        QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(window->findChildren<SignalsAsItGoes*>().size(), 1 + presses);

    delete window;
    // Every widget's last signal reached the tool while it still lived (a
    // tool deleted first would count none, and the sanitizer build would
    // report the signals writing into the freed tool).
    QCOMPARE(ToolHearingItsWidgets::heard_before_the_end, 1 + presses);
}

void TestMainWindow::program_exits_with_status_zero()
{
    // Where the real program will put its "Exit" button: the same layout here.
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    const QPoint exit_point = launcher->main_window.exit_button->mapTo(
        launcher->root, launcher->main_window.exit_button->rect().center());

    QProcess program;
    program.start(KESTRUNE_PROGRAM, {});
    QVERIFY(program.waitForStarted());
    QProcess find;
    find.start("xdotool",
               {"search", "--sync", "--onlyvisible", "--name", "^Kestrune 2 Apps by Zolvane$"});
    QVERIFY(find.waitForFinished(20000));
    const QByteArray id = find.readAllStandardOutput().split('\n').value(0).trimmed();
    QVERIFY2(!id.isEmpty(), "the launcher window did not appear");

    QVERIFY2(wait_until_up(program), "the program did not come up");

    QProcess click;
    click.start("xdotool", click_arguments(QString::fromLatin1(id), exit_point));
    QVERIFY(click.waitForFinished(10000));
    QVERIFY2(program.waitForFinished(20000), "the program did not end on its Exit button");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
