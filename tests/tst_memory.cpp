// SPDX-License-Identifier: GPL-3.0-or-later
// Running out of memory during an evaluation is a failure like any other:
// the display shows " error " and the program goes on; in the plotter, an
// error box says so. Each case runs in a
// helper process of its own whose address space is limited, so that memory
// really runs out there, at many different points of the evaluation.
#include "memory_support.h"
#include "values.h"

#include <QProcess>
#include <QStringList>
#include <QtTest>

#include <string>

class TestMemory : public QObject {
    Q_OBJECT

private slots:
    void evaluation_data();
    void evaluation();
    void calculator_data();
    void calculator();
    void plotter_data();
    void plotter();
};

namespace {

constexpr long long megabyte = 1 << 20;

QString helper(const char* name) { return QStringLiteral(KESTRUNE_TEST_HELPERS "/") + name; }

std::string repeated(const std::string& part, int times)
{
    std::string out;
    out.reserve(part.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// The sum 1+1+...+1 of `ones` ones.
std::string sum_of_ones(int ones) { return "1" + repeated("+1", ones - 1); }

// Runs a helper to its end and returns its standard output, or fails the
// test when it ends in any other way than exit status 0.
QString run_helper(QProcess& process, const QString& program, const QStringList& arguments,
                   const std::string& input = {})
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return "did not start: " + process.errorString();
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(300'000))
        return "did not finish";
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit)
        return "died: " + process.errorString() + "\n" + output;
    if (process.exitCode() != 0)
        return QString("exit status %1\n").arg(process.exitCode()) + output;
    return output;
}

} // namespace

void TestMemory::evaluation_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<long long>("step");
    QTest::addColumn<long long>("most");

    auto row = [](const char* name, const std::string& text, const std::string& shown,
                  long long step, long long most) {
        QTest::newRow(name) << QByteArray::fromStdString(text)
                            << QString::fromStdString(outcome_digest(shown)) << step << most;
    };
    // The copy of the program and its reserve, the bulk of the memory.
    row("ten megabyte sum", sum_of_ones(5'000'000), "5000000", 2 * megabyte, 40 * megabyte);
    // Each real literal is read on its own.
    row("megabyte of reals", "0.5" + repeated("-0.5+1", 199'999), "100000.0", megabyte / 4,
        8 * megabyte);
    // A hundred integers of three million bits each, all alive at once
    // before the first addition: GMP runs out, not the program's vectors.
    Integer hundred_powers(100);
    hundred_powers <<= 3'000'000;
    hundred_powers += 1;
    row("hundred large powers held at once",
        repeated("2 ** 3000000 + (", 100) + "1" + repeated(")", 100), integer_text(hundred_powers),
        4 * megabyte, 64 * megabyte);
    // Reading a long literal and writing its digits back.
    const std::string digits(1'000'000, '7');
    row("million digit literal", digits, digits, megabyte / 4, 8 * megabyte);
}

void TestMemory::evaluation()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QFETCH(long long, step);
    QFETCH(long long, most);
    QProcess process;
    const QString output =
        run_helper(process, helper("helper_evaluator_memory"),
                   {QString::number(step), QString::number(most)}, text.toStdString());
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == most / step + 2, qPrintable(output));
    QCOMPARE(lines.first(), "none " + shown);
    int errors = 0;
    for (const QString& line : lines.sliced(1)) {
        const QString outcome = line.section(' ', 1);
        QVERIFY2(outcome == shown || outcome == " error ", qPrintable(line));
        errors += outcome == " error " ? 1 : 0;
    }
    // Memory ran out at the smallest headroom, and the largest was enough.
    QVERIFY2(lines.at(1).endsWith(" error "), qPrintable(output));
    QVERIFY2(lines.last().endsWith(" " + shown), qPrintable(output));
    QVERIFY(errors > 0);
}

void TestMemory::calculator_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<long long>("amount");
    QTest::addColumn<QStringList>("shown");
    const QString error = " error ";
    // With the sum held by the display, the evaluation alone needs about as
    // much memory again as the sum's own bytes.
    QTest::newRow("too little for the copy of the text")
        << "headroom" << 4 * megabyte << QStringList{error};
    QTest::newRow("enough for the copy but not the program")
        << "headroom" << 14 * megabyte << QStringList{error, "5000000"};
    QTest::newRow("enough for the evaluation")
        << "headroom" << 64 * megabyte << QStringList{"5000000"};
    // The whole program, from its start, within 300 MB of address space.
    QTest::newRow("whole program within 300 MB")
        << "limit" << 300 * megabyte << QStringList{error, "5000000"};
}

// A calculator whose display holds a 10 MB sum, " = " pressed with little
// memory left: the display shows the sum's value or " error ", and the
// program is still there to show it.
void TestMemory::calculator()
{
    QFETCH(QString, mode);
    QFETCH(long long, amount);
    QFETCH(QStringList, shown);
    QProcess process;
    const QString output = run_helper(process, helper("helper_calculator_memory"),
                                      {"10000000", mode, QString::number(amount)});
    QVERIFY2(shown.contains(output.chopped(output.endsWith('\n') ? 1 : 0)), qPrintable(output));
}

void TestMemory::plotter_data()
{
    QTest::addColumn<long long>("headroom");
    // A million values need some 25 MB beside the field's text; below that
    // memory runs out at different steps of the plot.
    for (const long long megabytes : {2, 8, 15, 20, 22, 23, 25, 40, 300}) {
        const QByteArray name = QByteArray::number(megabytes) + " MB left";
        QTest::newRow(name.constData()) << megabytes * megabyte;
    }
}

// The plotter showing three bars is asked to plot a million values with
// little memory left: it plots them all, or it says in an error box that
// memory ran out and shows the earlier chart or empty axes, never a part of
// a chart. No failure escapes to standard error, and the program lives on.
void TestMemory::plotter()
{
    QFETCH(long long, headroom);
    QProcess process;
    process.start(helper("helper_plot_memory"), {"1000000", QString::number(headroom)});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    QVERIFY(process.waitForFinished(300'000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        qPrintable(QString("the helper ended with %1: %2").arg(process.exitCode()).arg(errors)));
    QVERIFY2(!errors.contains("Exception in handler"), qPrintable(errors));
    const QString full = "labels Categories|Values|title\n";
    const QString plotted = "bars 1000000\n" + full;
    const QString box = "box Error: Not enough memory to plot these values. Close other programs "
                        "or plot fewer values.\n";
    const QStringList allowed{plotted, box + "bars 3\n" + full, box + "bars 0\nlabels ||\n"};
    QVERIFY2(allowed.contains(output), qPrintable(output + errors));
}

QTEST_GUILESS_MAIN(TestMemory)
#include "tst_memory.moc"
