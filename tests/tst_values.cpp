// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Text forms of values and the console lines built from them. Console lines
// are read back from fd 1 exactly as a terminal, file or pipe would get them.
class TestValues : public QObject {
    Q_OBJECT
private slots:
    void value_text_data();
    void value_text();
    void real_text_has_shortest_digits_data();
    void real_text_has_shortest_digits();
    void real_text_follows_the_notation_rules_data();
    void real_text_follows_the_notation_rules();
    void real_list_text_data();
    void real_list_text();
    void counting_list_text_data();
    void counting_list_text();
    void console_line_data();
    void console_line();
    void closed_pipe_fails_the_write();
    void no_standard_output_drops_lines();
    void reader_gone_fails_only_the_handler();
    void lines_reach_a_pipe_at_once();
};

namespace {

struct TextCase {
    const char* name;
    Value value;
    const char* text;
};

const std::vector<TextCase>& text_cases()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    volatile double zero = 0.0;
    const double default_nan = zero / zero; // sign bit set on x86
    static const std::vector<TextCase> cases = {
        {"integer", 12, "12"},
        {"negative integer", -3, "-3"},
        {"integer zero", 0, "0"},
        {"ten to the twenty", Integer("100000000000000000000"), "100000000000000000000"},
        {"huge negative integer", Integer("-123456789012345678901234567890"),
         "-123456789012345678901234567890"},
        {"whole real", 2.0, "2.0"},
        {"hundred", 100.0, "100.0"},
        {"real with fraction", 2.5, "2.5"},
        {"fraction after four digits", 1234.5, "1234.5"},
        {"shortest digits, not rounded", 0.1 + 0.2, "0.30000000000000004"},
        {"smallest fixed exponent", 0.0001, "0.0001"},
        {"just below the fixed range", 0.00009999, "9.999e-05"},
        {"first exponent form", 0.00001, "1e-05"},
        {"exponent form with digits", 0.000015, "1.5e-05"},
        {"fixed with e of 15", 1234567890123456.8, "1234567890123456.8"},
        {"largest fixed whole", 9007199254740992.0, "9007199254740992.0"},
        {"ten to the fifteen", 1e15, "1000000000000000.0"},
        {"ten to the sixteen", 1e16, "1e+16"},
        {"sixteen with digits", 18014398509481984.0, "1.8014398509481984e+16"},
        {"three-digit exponent", 1e100, "1e+100"},
        {"largest double", 1.7976931348623157e308, "1.7976931348623157e+308"},
        {"smallest subnormal", 5e-324, "5e-324"},
        {"negative real", -1.5, "-1.5"},
        {"negative exponent form", -0.00001, "-1e-05"},
        {"negative tiny fixed", -0.00012, "-0.00012"},
        {"zero", 0.0, "0.0"},
        {"negative zero", -0.0, "-0.0"},
        {"infinity", inf, "inf"},
        {"negative infinity", -inf, "-inf"},
        {"nan", nan, "nan"},
        {"nan with sign bit", std::copysign(nan, -1.0), "nan"},
        {"nan of zero by zero", default_nan, "nan"},
        {"text unchanged", "a \"quoted\"\ttext", "a \"quoted\"\ttext"},
        {"empty text", "", ""},
        {"list of integers", Value::list({17, 3, 42, 8, 25, 31}), "[17, 3, 42, 8, 25, 31]"},
        {"list of reals", Value::list({1.0, 2.5, inf, std::copysign(nan, -1.0), -0.0}),
         "[1.0, 2.5, inf, nan, -0.0]"},
        {"one-item list", Value::list({5}), "[5]"},
        {"empty list", Value::list({}), "[]"},
        {"nested lists", Value::list({Value::list({1, 2}), Value::list({}), Value::list({3.5})}),
         "[[1, 2], [], [3.5]]"},
        {"list of pairs", Value::list({Value::pair(1, 2), Value::pair(3, 4)}), "[(1, 2), (3, 4)]"},
        {"pair", Value::pair(2, 7), "(2, 7)"},
        {"pair of reals", Value::pair(0.5, -0.0), "(0.5, -0.0)"},
        {"map", Value::map({{1, Value::pair(1, 1)}, {2, Value::pair(1, 2)}}),
         "{1: (1, 1), 2: (1, 2)}"},
        {"map keeps insertion order", Value::map({{3, 1}, {1, 2}, {2, 3}}), "{3: 1, 1: 2, 2: 3}"},
        {"empty map", Value::map({}), "{}"},
    };
    return cases;
}

struct LineCase {
    const char* name;
    std::vector<Value> items;
    std::string end;
    std::string written;
};

const std::vector<LineCase>& line_cases()
{
    static const std::vector<LineCase> cases = {
        {"text and list",
         {"Picks =", Value::list({17, 3, 42, 8, 25, 31})},
         "\n",
         "Picks = [17, 3, 42, 8, 25, 31]\n"},
        {"text ending in equals",
         {"categories=", Value::list({1, 2, 3})},
         "\n",
         "categories= [1, 2, 3]\n"},
        {"items ending in a space and a tab item",
         {"Picked number: ", 17, "\t", "Position in form: ", Value::pair(2, 7)},
         "\n",
         "Picked number:  17 \t Position in form:  (2, 7)\n"},
        {"one empty item", {""}, "\n", "\n"},
        {"empty item with a tab end", {"English: ", ""}, "\t", "English:  \t"},
        {"text with a line break",
         {"Comment:", "first line\nsecond line"},
         "\n",
         "Comment: first line\nsecond line\n"},
        {"reals and integers",
         {1.0, 2, -0.0, std::numeric_limits<double>::infinity()},
         "\n",
         "1.0 2 -0.0 inf\n"},
        {"no items", {}, "\n", "\n"},
        {"empty end", {"a", "b"}, "", "a b"},
    };
    return cases;
}

// Everything written to fd 1 while `action` runs.
std::string captured_standard_output(const std::function<void()>& action)
{
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
    action();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string out;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        out += static_cast<char>(c);
    std::fclose(file);
    return out;
}

// The significant digits (no leading or trailing zeros) and the decimal
// exponent of the first, as a real's text form shows them: "-0.00125" gives
// "125" and -3, "1.5e+16" gives "15" and 16.
std::pair<std::string, int> shown_digits(std::string text)
{
    if (!text.empty() && text[0] == '-')
        text.erase(0, 1);
    int exponent = 0;
    if (const std::size_t e = text.find('e'); e != std::string::npos) {
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exponent);
        text.erase(e);
    }
    const std::size_t point = text.find('.');
    const std::size_t whole_digits = point == std::string::npos ? text.size() : point;
    if (point != std::string::npos)
        text.erase(point, 1);
    std::size_t leading = 0;
    while (leading + 1 < text.size() && text[leading] == '0')
        ++leading;
    exponent += static_cast<int>(whole_digits) - 1 - static_cast<int>(leading);
    text.erase(0, leading);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    return {text, exponent};
}

// A finite non-zero real's text form made the plainest way from the
// shortest digits that std::to_chars finds: digits and exponent, then fixed
// notation for exponents -4 to 15 and exponent notation (sign, at least two
// digits) beyond, with ".0" after a whole number.
std::string text_by_the_rules(double number)
{
    char buffer[64];
    const std::string scientific(buffer,
                                 std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number),
                                               std::chars_format::scientific)
                                     .ptr);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); // the point
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int n = static_cast<int>(digits.size());
    std::string text = number < 0 ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0)
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        else if (exponent <= n - 2)
            text += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        else
            text += digits + std::string(static_cast<std::size_t>(exponent - n + 1), '0') + ".0";
    } else {
        text += digits.substr(0, 1);
        if (n > 1)
            text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += std::string(exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") +
                std::to_string(magnitude);
    }
    return text;
}

QString helper() { return QStringLiteral(KESTRUNE_TEST_HELPERS "/helper_console"); }

} // namespace

void TestValues::value_text_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < text_cases().size(); ++i)
        QTest::newRow(text_cases()[i].name) << static_cast<int>(i);
}

void TestValues::value_text()
{
    QFETCH(int, index);
    const TextCase& c = text_cases()[static_cast<std::size_t>(index)];
    QCOMPARE(::value_text(c.value), std::string(c.text));
}

// The list texts made straight from the numbers read as the lists of Values
// do: the reals of the cases above, with their expected texts, and doubles of
// every exponent and sign drawn from their bit patterns.
// Whatever way the digits are found, a real's text shows the shortest digits
// that read back to it, as std::to_chars finds them: for decimals of up to
// 17 digits at every scale, typed numbers, and doubles of any bits.
void TestValues::real_text_has_shortest_digits_data()
{
    QTest::addColumn<std::vector<double>>("numbers");
    std::mt19937_64 generator(20261226);
    std::vector<double> decimals;
    for (int digits = 1; digits <= 17; ++digits)
        for (int exponent = -12; exponent <= 17; ++exponent)
            for (int i = 0; i < 40; ++i) {
                std::string text = std::to_string(generator() % 9 + 1);
                for (int d = 1; d < digits; ++d)
                    text += static_cast<char>('0' + generator() % 10);
                text += "e" + std::to_string(exponent - digits + 1);
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                decimals.push_back(i % 2 == 0 ? value : -value);
            }
    QTest::newRow("decimals of 1 to 17 digits, 1e-12 to 1e17") << decimals;
    QTest::newRow("edges") << std::vector<double>{1e-5,
                                                  9.99999e-6,
                                                  1e-4,
                                                  0.1 + 0.2,
                                                  1e15,
                                                  999999999999999.0,
                                                  1e15 - 0.5,
                                                  9007199254740992.0,
                                                  0.1,
                                                  1.0 / 3,
                                                  2.0 / 3,
                                                  5e-324,
                                                  1.7976931348623157e308};
    std::vector<double> any;
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(static_cast<std::uint64_t>(generator()));
        if (std::isfinite(value) && value != 0)
            any.push_back(value);
    }
    QTest::newRow("doubles of any bits") << any;
}

void TestValues::real_text_has_shortest_digits()
{
    QFETCH(std::vector<double>, numbers);
    for (const double number : numbers) {
        char buffer[64];
        const std::string scientific(buffer, std::to_chars(buffer, buffer + sizeof buffer, number,
                                                           std::chars_format::scientific)
                                                 .ptr);
        const auto expected = shown_digits(scientific);
        const std::string text = ::real_text(number);
        if (shown_digits(text) != expected)
            QFAIL(qPrintable(QString("%1 is written %2").arg(scientific.c_str(), text.c_str())));
    }
}

// Every character of a real's text, against the rules made plainly from
// std::to_chars's digits: the numbers above, and the decimals of up to three
// places that a user types into the plotter, at every size it reads fast.
void TestValues::real_text_follows_the_notation_rules_data()
{
    real_text_has_shortest_digits_data();
    std::mt19937_64 generator(20270102);
    std::vector<double> typed;
    for (int places = 0; places <= 3; ++places)
        for (long long limit = 10; limit <= 10'000'000'000'000'000; limit *= 10)
            for (int i = 0; i < 200; ++i) {
                const std::string text =
                    std::to_string(generator() % static_cast<unsigned long long>(limit)) + "e-" +
                    std::to_string(places);
                double value = 0;
                std::from_chars(text.data(), text.data() + text.size(), value);
                if (value != 0)
                    typed.push_back(i % 2 == 0 ? value : -value);
            }
    QTest::newRow("typed decimals of up to three places") << typed;
}

void TestValues::real_text_follows_the_notation_rules()
{
    QFETCH(std::vector<double>, numbers);
    for (const double number : numbers) {
        const std::string text = ::real_text(number);
        const std::string expected = text_by_the_rules(number);
        if (text != expected)
            QFAIL(qPrintable(
                QString("%1 is written %2, not %3")
                    .arg(QString::number(number, 'g', 17), text.c_str(), expected.c_str())));
    }
}

void TestValues::real_list_text_data()
{
    QTest::addColumn<std::vector<double>>("numbers");
    QTest::addColumn<QString>("expected"); // empty: as value_text writes the list

    std::vector<double> reals;
    QStringList texts;
    for (const TextCase& c : text_cases())
        if (c.value.kind() == Value::Kind::real) {
            reals.push_back(c.value.real());
            texts.append(c.text);
        }
    QTest::newRow("the reals of the text cases") << reals << "[" + texts.join(", ") + "]";
    QTest::newRow("empty") << std::vector<double>{} << "[]";
    QTest::newRow("one") << std::vector<double>{7.0} << "[7.0]";
    std::mt19937_64 generator(20261225);
    std::vector<double> any;
    for (int i = 0; i < 20000; ++i)
        any.push_back(std::bit_cast<double>(static_cast<std::uint64_t>(generator())));
    QTest::newRow("20000 doubles of any bits") << any << QString();
}

void TestValues::real_list_text()
{
    QFETCH(std::vector<double>, numbers);
    QFETCH(QString, expected);
    std::vector<Value> items(numbers.begin(), numbers.end());
    const std::string as_values = ::value_text(Value::list(std::move(items)));
    const std::string made = ::real_list_text(numbers);
    QCOMPARE(made, as_values);
    if (!expected.isEmpty())
        QCOMPARE(QString::fromStdString(made), expected);
}

void TestValues::counting_list_text_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // empty: as value_text writes the list
    QTest::newRow("none") << 0 << "[]";
    QTest::newRow("one") << 1 << "[1]";
    QTest::newRow("three") << 3 << "[1, 2, 3]";
    QTest::newRow("100000") << 100'000 << QString();
}

void TestValues::counting_list_text()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    std::vector<Value> items;
    for (int i = 1; i <= count; ++i)
        items.emplace_back(Integer(i));
    const std::string made = ::counting_list_text(static_cast<std::size_t>(count));
    QCOMPARE(made, ::value_text(Value::list(std::move(items))));
    if (!expected.isEmpty())
        QCOMPARE(QString::fromStdString(made), expected);
}

void TestValues::console_line_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < line_cases().size(); ++i)
        QTest::newRow(line_cases()[i].name) << static_cast<int>(i);
}

void TestValues::console_line()
{
    QFETCH(int, index);
    const LineCase& c = line_cases()[static_cast<std::size_t>(index)];
    const std::string written =
        captured_standard_output([&] { write_console_line(c.items, c.end); });
    QCOMPARE(written, c.written);
    if (c.end == "\n") // the default end text is a line break
        QCOMPARE(captured_standard_output([&] { write_console_line(c.items); }), c.written);
}

void TestValues::closed_pipe_fails_the_write()
{
    // As prepare_standard_output arranges: a closed pipe fails the write
    // instead of killing the process.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    ::close(ends[0]);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[1]);
    bool failed = false;
    try {
        write_console_line({"lost"});
    } catch (const std::runtime_error&) {
        failed = true;
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::signal(SIGPIPE, old_handler);
    QVERIFY(failed);
}

void TestValues::no_standard_output_drops_lines()
{
    QProcess process;
    process.start("/bin/sh", {"-c", "exec \"$0\" lines >&-", helper()});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Nothing failed, nothing was reported: only the helper's own last words.
    QCOMPARE(process.readAllStandardError(), QByteArray("still running\n"));
}

void TestValues::reader_gone_fails_only_the_handler()
{
    // `true` reads nothing and exits, closing the pipe's read end; the
    // helper waits for that before it writes.
    QProcess process;
    process.start("/bin/sh", {"-c", "{ \"$0\" gone; echo \"exit $?\" >&2; } | true", helper()});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QList<QByteArray> lines = process.readAllStandardError().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[0].startsWith("Exception in handler first_line: "), lines[0].constData());
    QVERIFY2(lines[1].startsWith("Exception in handler second_line: "), lines[1].constData());
    QCOMPARE(lines[2], QByteArray("still running"));
    QCOMPARE(lines[3], QByteArray("exit 0"));
    QCOMPARE(lines[4], QByteArray());
}

void TestValues::lines_reach_a_pipe_at_once()
{
    // The helper writes one line, then waits for input: the line must have
    // reached the pipe while it is still running.
    QProcess process;
    process.start(helper(), {"live"});
    QVERIFY(process.waitForStarted(30000));
    QByteArray seen;
    while (!seen.endsWith('\n') && process.waitForReadyRead(30000))
        seen += process.readAllStandardOutput();
    QCOMPARE(seen, QByteArray("first 1\n"));
    QCOMPARE(process.state(), QProcess::Running);
    process.write("go\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestValues)

#include "tst_values.moc"
