// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QtTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(StartRequest::Kind)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void read_command_line_data();
    void read_command_line();
    void version_comes_from_the_build();
};

void TestCommandLine::read_command_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartRequest::Kind>("kind");
    QTest::addColumn<QString>("text_holds");

    using K = StartRequest;
    QTest::newRow("no arguments starts the launcher") << QStringList{} << K::run << "";
    QTest::newRow("--version") << QStringList{"--version"} << K::show_version << "kestrune ";
    QTest::newRow("--help") << QStringList{"--help"} << K::show_help << "Usage: kestrune";
    QTest::newRow("-h") << QStringList{"-h"} << K::show_help << "Usage: kestrune";
    QTest::newRow("help after a Qt option and its value")
        << QStringList{"-style", "fusion", "--help"} << K::show_help << "--version";
    QTest::newRow("Qt's -platform with its value")
        << QStringList{"-platform", "offscreen"} << K::run << "";
    QTest::newRow("Qt option written with two dashes")
        << QStringList{"--platform", "offscreen"} << K::run << "";
    QTest::newRow("Qt's -style=NAME in one argument")
        << QStringList{"-style=fusion"} << K::run << "";
    QTest::newRow("Qt flags and X11 options")
        << QStringList{"-reverse", "-display", ":0", "-name", "kestrune", "-nograb"} << K::run
        << "";
    QTest::newRow("value of a Qt option that looks like ours")
        << QStringList{"-qwindowtitle", "--version"} << K::run << "";
    QTest::newRow("unknown long option")
        << QStringList{"--frobnicate"} << K::refuse << "unknown option '--frobnicate'";
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << K::refuse << "unknown option '-x'";
    QTest::newRow("our option with one dash is not ours")
        << QStringList{"-version"} << K::refuse << "unknown option '-version'";
    QTest::newRow("unknown option after a valid Qt option")
        << QStringList{"-platform", "xcb", "--bogus"} << K::refuse << "'--bogus'";
    QTest::newRow("a file name") << QStringList{"notes.txt"} << K::refuse
                                 << "takes no arguments, but was given 'notes.txt'";
    QTest::newRow("a lone dash") << QStringList{"-"} << K::refuse << "takes no arguments";
    QTest::newRow("Qt option missing its value")
        << QStringList{"-platform"} << K::refuse << "option '-platform' needs a value";
}

void TestCommandLine::read_command_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartRequest::Kind, kind);
    QFETCH(QString, text_holds);

    std::vector<std::string> argv{"kestrune"};
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    const StartRequest request = ::read_command_line(argv);

    QCOMPARE(request.kind, kind);
    const QString text = QString::fromStdString(request.text);
    QVERIFY2(text.contains(text_holds), qPrintable(text));
    if (kind == StartRequest::run)
        QVERIFY(text.isEmpty());
    if (kind == StartRequest::refuse) {
        // One line, naming the program and where to look.
        QVERIFY(text.startsWith("kestrune: "));
        QCOMPARE(text.count('\n'), 1);
        QVERIFY(text.endsWith("(see kestrune --help)\n"));
    }
}

void TestCommandLine::version_comes_from_the_build()
{
    QCOMPARE(QString::fromStdString(version_text()), QString("kestrune " KESTRUNE_VERSION "\n"));
    QVERIFY(QRegularExpression(R"(^\d+\.\d+\.\d+$)").match(KESTRUNE_VERSION).hasMatch());
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
