// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a result never ends the program for want of memory: the display
// holds the text, not a layout of it. The calculator runs in a helper
// process whose address space prlimit limits to 300 MB, as a small machine
// or a container would.
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TestDisplayMemory : public QObject {
    Q_OBJECT

private slots:
    void result_is_shown_with_little_memory_data();
    void result_is_shown_with_little_memory();
};

void TestDisplayMemory::result_is_shown_with_little_memory_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("shown");
    // 1,053,484 digits: a QLineEdit needs some 46 MB of layout for them and
    // more for their shaping while it paints.
    QTest::newRow("3**2208000") << "3**2208000"
                                << "1053484 characters, 537552659280, shown";
    QTest::newRow("2**3321928") << "2**3321928"
                                << "1000000 characters, 936345349248, shown";
}

void TestDisplayMemory::result_is_shown_with_little_memory()
{
    QFETCH(QString, expression);
    QFETCH(QString, shown);
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    QVERIFY2(!prlimit.isEmpty(), "prlimit (util-linux) is not installed");
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(prlimit,
                 {"--as=314572800", KESTRUNE_TEST_HELPERS "/helper_display_result", expression});
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    QVERIFY2(helper.waitForFinished(300'000), "the calculator did not finish");
    QVERIFY2(helper.exitStatus() == QProcess::NormalExit,
             qPrintable(QString("the calculator died (signal %1)").arg(helper.exitCode())));
    QCOMPARE(helper.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()).trimmed(), shown);
}

QTEST_MAIN(TestDisplayMemory)
#include "tst_display_memory.moc"
