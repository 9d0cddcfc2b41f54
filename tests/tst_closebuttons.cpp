// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit holds one window-system event handler for the whole process:
// the launcher's, which keeps close buttons working behind a modal tool,
// never takes the place of one installed before it.
#include "support.h"

#include <QPointer>
#include <QtTest>

#include <qpa/qwindowsysteminterface_p.h>
#include <unistd.h>

namespace {

// A handler installed before the launcher would install its own: it counts
// the close requests that reach it and hands every event to the toolkit.
class EarlierHandler : public QWindowSystemEventHandler {
public:
    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override
    {
        if (event->type == QWindowSystemInterfacePrivate::Close)
            ++close_requests;
        return QWindowSystemEventHandler::sendEvent(event);
    }
    int close_requests = 0;
};

} // namespace

class TestCloseButtons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void an_earlier_handler_keeps_its_place();

private:
    EarlierHandler earlier;
};

void TestCloseButtons::initTestCase()
{
    QCOMPARE(QWindowSystemInterfacePrivate::eventHandler, nullptr);
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(&earlier);
}

void TestCloseButtons::an_earlier_handler_keeps_its_place()
{
    FdCapture errors(STDERR_FILENO);
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QVERIFY(errors.text().contains("Another window-system event handler is installed"));
    QCOMPARE(QWindowSystemInterfacePrivate::eventHandler, &earlier);

    // Every close request still reaches the earlier handler, and through it
    // the toolkit, which closes the modal tool.
    QPointer<QWidget> calculator = open_modal_through(launcher->main_window.calculator_button);
    QVERIFY(calculator);
    QVERIFY(press_close_button(launcher->root));
    QTRY_COMPARE(earlier.close_requests, 1);
    QVERIFY(press_close_button(calculator));
    QTRY_VERIFY(calculator.isNull());
    QCOMPARE(earlier.close_requests, 2);
    QVERIFY(!launcher->root.isNull());
}

QTEST_MAIN(TestCloseButtons)
#include "tst_closebuttons.moc"
