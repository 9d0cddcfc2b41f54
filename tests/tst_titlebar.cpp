// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own title bar, driven with the mouse through the X server
// (so that a window blocked by a modal one is blocked here too): its buttons, the keyboard focus
// and a form behind a modal tool. Where the bar is used (Wayland) is the weston test's.
#include "closebuttons.h"
#include "keystyle.h"
#include "titlebar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QtTest>

namespace {

// A window with two fields, the first focused, and the title bar over them.
struct BarWindow {
    QWidget window{nullptr, Qt::Window};
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    TitleBar* bar = new TitleBar(&window);

    BarWindow()
    {
        window.setWindowTitle("Window with a bar");
        window.resize(320, 200);
        first->move(10, 60);
        second->move(10, 100);
        focus_buttons_by_tab_only(&window);
    }

    [[nodiscard]] bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        first->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }

    // Clicks at the centre of `widget` as a user does, through the X
    // server: the toolkit meets the click as a window-system event, where a
    // blocked window's clicks are dropped.
    [[nodiscard]] static bool click(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()),
                                             QString::number(at.y()), "click", "1"}) == 0;
    }
};

} // namespace

class TestTitleBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { keep_close_buttons_working(); }
    void spans_the_window();
    void keyboard_stays_in_the_fields();
    void buttons_act_data();
    void buttons_act();
    void chosen_buttons_data();
    void chosen_buttons();
};

void TestTitleBar::spans_the_window()
{
    BarWindow w;
    QVERIFY(w.show());
    QCOMPARE(w.bar->geometry(), QRect(0, 0, 320, TitleBar::height_for(w.bar->font())));
    w.window.resize(500, 200);
    QCOMPARE(w.bar->width(), 500);
    // The close button is the rightmost, the minimise button beside it.
    QVERIFY(w.bar->close_button()->geometry().right() < 500);
    QVERIFY(w.bar->close_button()->x() > w.bar->minimise_button()->geometry().right());
}

// Tab goes round the window's fields and never to the bar's buttons, and a
// press on a button leaves the keyboard in the field.
void TestTitleBar::keyboard_stays_in_the_fields()
{
    BarWindow w;
    QVERIFY(w.show());
    QCOMPARE(QApplication::focusWidget(), w.first);
    for (QLineEdit* next : {w.second, w.first, w.second}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::mousePress(w.window.windowHandle(), Qt::LeftButton, {},
                      w.bar->minimise_button()->geometry().center());
    QVERIFY(w.bar->minimise_button()->isDown());
    QCOMPARE(QApplication::focusWidget(), w.second);
    QTest::mouseRelease(w.window.windowHandle(), Qt::LeftButton, {},
                        w.bar->minimise_button()->geometry().center());
}

void TestTitleBar::buttons_act_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("minimise") << false << false;
    QTest::newRow("close") << true << false;
    QTest::newRow("minimise behind a modal window") << false << true;
    QTest::newRow("close behind a modal window") << true << true;
}

// The buttons do their work also on a window that a modal one blocks, as a
// form's title bar does behind a modal tool; the modal window stays.
void TestTitleBar::buttons_act()
{
    QFETCH(bool, close);
    QFETCH(bool, blocked);
    BarWindow w;
    QVERIFY(w.show());
    QWidget modal(nullptr, Qt::Window);
    if (blocked) {
        modal.setWindowModality(Qt::ApplicationModal);
        modal.setGeometry(400, 0, 200, 100);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QCOMPARE(QApplication::activeModalWidget(), &modal);
        // The window's own widgets stay out of reach.
        QVERIFY(w.click(w.second));
        QTest::qWait(200);
        QVERIFY(!w.second->hasFocus());
    }
    QVERIFY(w.click(close ? w.bar->close_button() : w.bar->minimise_button()));
    if (close) {
        QTRY_VERIFY(!w.window.isVisible());
    } else {
        QTRY_VERIFY(w.window.isMinimized());
        QVERIFY(w.window.isVisible());
    }
    QCOMPARE(modal.isVisible(), blocked);
}

void TestTitleBar::chosen_buttons_data()
{
    QTest::addColumn<int>("buttons");
    QTest::newRow("close alone (a dialog)") << 0;
    QTest::newRow("minimise and close (a form)") << int(TitleBar::minimise_button_shown);
    QTest::newRow("maximise and close (a modal tool that can be resized)")
        << int(TitleBar::maximise_button_shown);
}

// The bar has the buttons that it was given, right to left: close, then
// maximise, then minimise, and no others. Its maximise button and a double
// click on it maximise the window and bring it back; where it has no
// maximise button, a double click leaves the window as it is.
void TestTitleBar::chosen_buttons()
{
    QFETCH(int, buttons);
    QWidget window(nullptr, Qt::Window);
    window.resize(320, 200);
    auto* bar = new TitleBar(&window, buttons);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(bar->minimise_button() != nullptr, bool(buttons & TitleBar::minimise_button_shown));
    QCOMPARE(bar->maximise_button() != nullptr, bool(buttons & TitleBar::maximise_button_shown));
    QCOMPARE(bar->findChildren<QAbstractButton*>().size(),
             1 + (bar->minimise_button() != nullptr) + (bar->maximise_button() != nullptr));
    if (QAbstractButton* next =
            bar->maximise_button() ? bar->maximise_button() : bar->minimise_button())
        QVERIFY(next->geometry().right() < bar->close_button()->x());

    const QPoint title(100, bar->height() / 2);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, title);
    QCOMPARE(window.isMaximized(), bar->maximise_button() != nullptr);
    if (!bar->maximise_button())
        return;
    QTest::mouseDClick(bar, Qt::LeftButton, {}, title);
    QVERIFY(!window.isMaximized());
    bar->maximise_button()->click();
    QVERIFY(window.isMaximized());
    bar->maximise_button()->click();
    QVERIFY(!window.isMaximized());
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
