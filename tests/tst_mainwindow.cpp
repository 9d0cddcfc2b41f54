// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator.h"
#include "handlers.h"
#include "longlineedit.h"
#include "mainwindow.h"
#include "support.h"
#include "toolwindow.h"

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
    void handler_failure_is_reported_and_window_stays_usable();
    void tool_that_fails_to_build_leaves_nothing_bound_to_it();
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

    press_close_button(first);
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
    press_close_button(launcher->root);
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

    press_close_button(form);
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
            if (dialog)
                press_close_button(launcher->root);
            return false;
        }
        if (!launcher->root.isNull())
            return false;
        // The user goes on and confirms the dialog.
        if (auto* files = qobject_cast<QFileDialog*>(dialog.data()))
            enter_file_name(files, folder.filePath("late.png"));
        else
            dialog->accept();
        return true;
    });
    click_through_window(button);
    QTRY_VERIFY(steps.done());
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
        press_close_button(tool);
        QTRY_VERIFY(tool.isNull());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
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
    QTest::qWait(200); // let the program finish mapping its window before the click

    QProcess click;
    click.start("xdotool",
                {"mousemove", "--window", QString::fromLatin1(id), QString::number(exit_point.x()),
                 QString::number(exit_point.y()), "click", "1"});
    QVERIFY(click.waitForFinished(10000));
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
