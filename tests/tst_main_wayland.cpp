// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a Wayland compositor: a headless weston that the test
// starts for itself and stops by its process id.
#include "program_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestMainWayland : public QObject {
    Q_OBJECT

private slots:
    void starts_and_ends_cleanly_on_weston();
};

void TestMainWayland::starts_and_ends_cleanly_on_weston()
{
    QTemporaryDir runtime; // weston wants a private XDG_RUNTIME_DIR
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString socket = QString("kestrune-test-%1").arg(::getpid());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess weston;
    weston.setProcessEnvironment(environment);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.start("weston",
                 {"--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"});
    QVERIFY2(weston.waitForStarted(), "weston could not be started (is it installed?)");
    auto stop_weston = qScopeGuard([&weston] {
        weston.terminate();
        if (!weston.waitForFinished(5000))
            weston.kill();
    });
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(runtime.filePath(socket)) && weston.state() == QProcess::Running &&
           !deadline.hasExpired())
        QTest::qWait(20);
    QVERIFY2(QFile::exists(runtime.filePath(socket)),
             qPrintable("weston did not open its socket:\n" + weston.readAll()));

    environment.insert("WAYLAND_DISPLAY", socket);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KESTRUNE_PROGRAM, {});
    const QString problem = ::starts_and_ends_cleanly(program);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestMainWayland)
#include "tst_main_wayland.moc"
