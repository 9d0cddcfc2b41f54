// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator_fixture.h"
#include "evaluator.h"
#include "locale_support.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <string>

// The evaluator's outcomes, checked as the display text that " = " leaves.
// The whole suite runs twice: in the C locale, and in a locale whose decimal
// separator is a comma, where reading or writing numbers through the C
// library's locale-dependent functions would go wrong.
class TestEvaluator : public QObject {
    Q_OBJECT
public:
    explicit TestEvaluator(bool comma_locale) : comma_locale(comma_locale) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void outcome_data();
    void outcome();
    void spaces_are_skipped_data();
    void spaces_are_skipped();
    void integer_size_bound();
    void nesting_bound();
    void long_text_is_linear();
    void keys_of_the_calculator();
    void largest_integer_shows_in_full();

private:
    bool comma_locale;
    QTemporaryDir locale_directory;
};

namespace {

std::string display_text(const std::string& text)
{
    return outcome_text(evaluate_expression(text));
}

// The decimal digits of 2 ** exponent, computed directly.
std::string power_of_two_digits(unsigned long exponent)
{
    Integer power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, exponent);
    return power.get_str();
}

std::string repeated(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

void TestEvaluator::initTestCase()
{
    if (!comma_locale)
        return;
    const QString failure = enter_comma_locale(locale_directory);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(*std::localeconv()->decimal_point, ',');
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    QCOMPARE(buffer, "2,5"); // the C library really writes a comma now
}

void TestEvaluator::cleanupTestCase()
{
    if (comma_locale)
        leave_comma_locale();
}

void TestEvaluator::outcome_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString error = " error ";
    auto row = [](const char* name, const char* text, const QString& shown) {
        QTest::newRow(name) << QString(text) << shown;
    };

    // The kinds of the results and how they mix.
    row("true division of integers is real", "7/2", "3.5");
    row("whole quotient is real", "6/3", "2.0");
    row("floor division of integers is integer", "6//3", "2");
    row("integer power is exact", "2 ** 100", "1267650600228229401496703205376");
    row("real sum rounds", "0.1+0.2", "0.30000000000000004");
    row("square root squared", "math.sqrt(2) ** 2", "2.0000000000000004");
    row("square root of a square is real", "math.sqrt(16)", "4.0");
    row("square root keeps negative zero", "math.sqrt(-0.0)", "-0.0");
    row("real times integer is real", "3.5 * 2", "7.0");
    row("small real times integer", "1e-05 * 2", "2e-05");
    row("integer plus real", "1 + 2.0", "3.0");
    row("integer minus real", "3 - 0.5", "2.5");
    row("integer times integer", "2 * 3", "6");
    row("large integer becomes real", "10 ** 20 * 1.0", "1e+20");
    row("integer too large for a double", "10 ** 400 * 1.0", error);
    row("quotient of huge integers", "10 ** 400/10 ** 399", "10.0");
    row("huge integer quotient too large", "10 ** 400/3", error);
    row("integer converted then overflows", "2 ** 1023 * 2.0", "inf");
    row("plain integer", "12", "12");
    row("grouping", "(1+2) * 3", "9");
    row("precedence", "1 + 2 * 3", "7");
    row("power above product", "2 * 3 ** 2", "18");

    // Floor division.
    row("integer floor toward minus infinity", "-7//2", "-4");
    row("integer floor with negative divisor", "2//-3", "-1");
    row("integer floor both negative", "-7//-2", "3");
    row("integer floor of zero", "0//-5", "0");
    row("integer floor of a large quotient", "10 ** 30 // 7", "142857142857142857142857142857");
    row("real floor just under a whole", "1//0.1", "9.0");
    row("real floor with negative divisor", "7.0//-2", "-4.0");
    row("real floor of negative zero", "-0.0//5", "-0.0");
    row("real floor of zero by negative", "0.0//-5", "-0.0");
    row("real floor of infinity is nan", "1e308 * 10 // 1", "nan");
    row("real floor by infinity", "1//1e999", "0.0");
    row("real floor of negative by infinity", "-1//1e999", "-1.0");
    row("real floor of negative half", "-5.5//2", "-3.0");

    // Powers.
    row("negative exponent is real", "2 ** -1", "0.5");
    row("sign applies to the whole power", "-2 ** 2", "-4");
    row("powers group to the right", "2 ** 3 ** 2", "512");
    row("signed exponent in a chain", "2 ** -2 ** 2", "0.0625");
    row("zero to the zero", "0 ** 0", "1");
    row("parenthesised negative base", "(-3) ** 2", "9");
    row("negative base odd integer power", "(-2) ** 3", "-8");
    row("negative base negative power", "(-2) ** -3", "-0.125");
    row("negative base whole real power", "(-8) ** 3.0", "-512.0");
    row("negative base non-whole power", "(-8) ** 0.5", error);
    row("negative base one third", "(-8) ** (1/3)", error);
    row("real power overflows", "2.0 ** 1024", error);
    row("real square overflows", "1e200 ** 2", error);
    row("negative base even huge power overflows", "(-2.0) ** 1e300", error);
    row("tiny power is zero", "10 ** -400", "0.0");
    row("zero to a negative integer", "0 ** -1", error);
    row("zero to a negative real", "0.0 ** -1.5", error);
    row("anything to real zero", "(1e999-1e999) ** 0", "1.0");
    row("one to nan", "1 ** (1e999-1e999)", "1.0");
    row("other base to nan", "2 ** (1e999-1e999)", "nan");
    row("below one to minus infinity", "0.5 ** -1e999", "inf");
    row("above one to minus infinity", "2 ** -1e999", "0.0");
    row("minus one to infinity", "(-1) ** 1e999", "1.0");
    row("zero to minus infinity", "0.0 ** -1e999", "inf");
    row("infinity to minus one", "1e999 ** -1", "0.0");
    row("minus infinity to minus one", "(-1e999) ** -1", "-0.0");
    row("minus infinity cubed", "(-1e999) ** 3", "-inf");
    row("minus infinity squared", "(-1e999) ** 2", "inf");
    row("negative zero cubed", "(-0.0) ** 3", "-0.0");
    row("negative zero squared", "(-0.0) ** 2", "0.0");
    row("negative zero to a half", "(-0.0) ** 0.5", "0.0");
    row("minus one to a huge integer", "(-1) ** (10 ** 30 + 1)", "-1");
    row("real root by power", "2 ** 0.5", "1.4142135623730951");

    // Square root.
    row("square root of two", "math.sqrt(2)", "1.4142135623730951");
    row("square root of integer negative zero", "math.sqrt(-0)", "0.0");
    row("square root of infinity", "math.sqrt(1e999)", "inf");
    row("square root of nan", "math.sqrt(1e999-1e999)", "nan");
    row("nested square roots", "math.sqrt(math.sqrt(16))", "2.0");
    row("space before the argument", "math.sqrt (4)", "2.0");
    row("square root in a product", "2 * math.sqrt(4)", "4.0");
    row("square root of a negative", "math.sqrt(-1)", error);
    row("square root of minus infinity", "math.sqrt(-1e999)", error);
    row("square root of a huge integer", "math.sqrt(10 ** 400)", error);

    // Signs and zeros.
    row("integer minus zero", "-0", "0");
    row("real minus zero", "-0.0", "-0.0");
    row("zero divided by a negative", "0/-5", "-0.0");
    row("integer negative zero divided", "-0/5", "0.0");
    row("real negative zero divided", "-0.0/5", "-0.0");
    row("one third", "1/3", "0.3333333333333333");
    row("negative quotient", "2/-4", "-0.5");
    row("double minus", "--5", "5");
    row("plus minus", "+-5", "-5");
    row("minus after minus", "2 - -3", "5");
    row("minus after times", "2 * -3", "-6");
    row("three signs", "- - - 1", "-1");
    row("left to right sum", "8-2-1", "5");
    row("left to right quotients", "8/2/2", "2.0");
    row("nan never shows its sign", "-(1e999-1e999)", "nan");
    row("negative infinity", "-1e308 * 10", "-inf");
    row("infinity minus infinity", "1e308 * 10 - 1e308 * 10", "nan");
    row("nan divided", "1/(1e999-1e999)", "nan");

    // Literals.
    row("zeros alone", "00", "0");
    row("many zeros", "000", "0");
    row("integer with a leading zero", "08", error);
    row("integer with leading zeros", "0007", error);
    row("integer 012", "012", error);
    row("real with a leading zero", "012.5", "12.5");
    row("point at the end", "5.", "5.0");
    row("point at the start", ".5", "0.5");
    row("exponent after a point", "2.e3", "2000.0");
    row("huge real literal", "1e999", "inf");
    row("tiny real literal", "1e-400", "0.0");
    row("real literal with sign in exponent", "1.5e+16", "1.5e+16");
    row("exponent without point", "1e5", "100000.0");
    row("zero exponent", "0e0", "0.0");
    row("two points", "1.5.5", error);
    row("point alone", ".", error);
    row("point before exponent only", ".e5", error);
    row("incomplete exponent", "1e", error);
    row("incomplete signed exponent", "1e+", error);
    row("exponent after exponent", "1e5e5", error);
    row("upper-case exponent", "1E5", error);
    row("real text of a result", "1e+16", "1e+16");
    row("fixed real text of a result", "9007199254740992.0", "9007199254740992.0");

    // Characters and grammar.
    row("empty text", "", error);
    row("spaces only", "   ", error);
    row("caret", "2^3", error);
    row("root sign", "\u221A4", error);
    row("word inf", "inf", error);
    row("word nan", "nan", error);
    row("comma", "math.sqrt(1,2)", error);
    row("error text", " error ", error);
    row("percent", "7 % 2", error);
    row("equals sign", "1+1=", error);
    row("decimal comma", "1,5", error);
    row("non-ASCII digit", "\u0661", error);
    row("line break", "1\n+2", error);
    row("tabs", "\t1\t+\t2\t", "3");
    row("upper-case name", "Math.sqrt(4)", error);
    row("name with more letters", "math.sqrtx(4)", error);
    row("name in pieces", "math . sqrt(4)", error);
    row("operator without right operand", "5+", error);
    row("operator without left operand", "*5", error);
    row("unclosed parenthesis", "(1+2", error);
    row("unopened parenthesis", "2)", error);
    row("empty parentheses", "()", error);
    row("number before parenthesis", "2(3)", error);
    row("parentheses side by side", "(2)(3)", error);
    row("numbers side by side", "1 2", error);
    row("number before square root", "3math.sqrt(4)", error);
    row("three asterisks", "2 *** 3", error);
    row("three slashes", "2///3", error);
    row("two powers", "2 ** ** 3", error);
    row("name alone", "math.sqrt", error);
    row("name without argument", "math.sqrt()", error);
    row("square root then parenthesis", "math.sqrt(1)(2)", error);

    // Zero divisors.
    row("integer by zero", "1/0", error);
    row("real floor by zero", "1.0//0.0", error);
    row("floor by negative zero", "1//-0.0", error);
    row("real by negative zero", "5/-0.0", error);
    row("nan by zero", "(1e999-1e999)/0", error);

    // The edges of the double range.
    row("conversion at 2^1024-2^970 fails", "(2 ** 1024 - 2 ** 970) * 1.0", error);
    row("one less is the largest double", "(2 ** 1024 - 2 ** 970 - 1) * 1.0",
        "1.7976931348623157e+308");
    row("2^1024 fails", "2 ** 1024 * 1.0", error);
    row("quotient rounding past the largest fails", "(2 ** 1025 - 2 ** 971) / 2", error);
    row("quotient just under stays", "(2 ** 1025 - 2 ** 971 - 1) / 2", "1.7976931348623157e+308");
    row("2^53+1 rounds to even below", "(2 ** 53 + 1) * 1.0", "9007199254740992.0");
    row("2^53+3 rounds to even above", "(2 ** 53 + 3) * 1.0", "9007199254740996.0");
    row("tie of a quotient rounds to even below", "(2 ** 54 + 2) / 2", "9007199254740992.0");
    row("tie of a quotient rounds to even above", "(2 ** 54 + 6) / 2", "9007199254740996.0");
    row("quotient just above a tie rounds up", "(2 ** 64 + 2 ** 11 + 1) / 2 ** 11",
        "9007199254740994.0");
    row("smallest subnormal quotient", "1 / 2 ** 1074", "5e-324");
    row("subnormal quotient rounds", "1 / (3 * 2 ** 1070)", "2.5e-323");
    // Rounding first to 53 bits would make this a tie, and the tie would go up.
    row("subnormal quotient rounded once", "(3 * 2 ** 59 - 1) / 2 ** 1134", "5e-324");
    row("subnormal quotient just above a tie", "(3 * 2 ** 59 + 1) / 2 ** 1134", "1e-323");
    row("half the smallest subnormal is zero", "1 / 2 ** 1075", "0.0");
    row("above half the smallest subnormal", "3 / 2 ** 1076", "5e-324");
    row("negative quotient underflows to negative zero", "-1 / 2 ** 1075", "-0.0");
    row("quotient of a huge divisor", "1 / 10 ** 1000", "0.0");
    row("quotient of far apart sizes, in range", "2 ** 2047 / (2 ** 1024 - 1)",
        "8.98846567431158e+307");
    row("quotient of far apart sizes, overflowing", "2 ** 2047 / 2 ** 1023", error);
    row("tiny quotient of far apart sizes", "(2 ** 4 - 1) / 2 ** 1078", "5e-324");

    // Bounds.
    row("power tower of nines", "9 ** 9 ** 9", error);
    row("ten to ten to ten", "10 ** 10 ** 10", error);
    row("tower of twos", "2 ** 2 ** 2 ** 2 ** 2 ** 2", error);
    row("tower of twos that fits", "2 ** 2 ** 2 ** 2 ** 2",
        QString::fromStdString(power_of_two_digits(65536)));
    row("product of two huge integers", "(2 ** 1800000) * (2 ** 1800000)", error);
    row("huge exponent of one", "1 ** 10 ** 100", "1");
    row("huge exponent of zero", "0 ** 10 ** 100", "0");
}

void TestEvaluator::outcome()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(display_text(text.toStdString())), shown);
}

void TestEvaluator::spaces_are_skipped_data()
{
    QTest::addColumn<QString>("spaced");
    QTest::addColumn<QString>("packed");
    QTest::newRow("power") << "2 ** 100"
                           << "2**100";
    QTest::newRow("quotient of powers") << "10 ** 400 / 10 ** 399"
                                        << "10**400/10**399";
    QTest::newRow("floor division") << " 7.0 // -2 "
                                    << "7.0//-2";
    QTest::newRow("square root") << "math.sqrt( 16 )"
                                 << "math.sqrt(16)";
}

void TestEvaluator::spaces_are_skipped()
{
    QFETCH(QString, spaced);
    QFETCH(QString, packed);
    QCOMPARE(display_text(spaced.toStdString()), display_text(packed.toStdString()));
}

void TestEvaluator::integer_size_bound()
{
    using evaluator_bounds::max_integer_bits;
    QVERIFY(max_integer_bits > 3321929); // one million digits at least
    const std::string largest = "2 ** " + std::to_string(max_integer_bits - 1);
    QCOMPARE(display_text(largest), power_of_two_digits(max_integer_bits - 1));
    QCOMPARE(display_text("2 ** " + std::to_string(max_integer_bits)), " error ");
    QCOMPARE(display_text("2 ** " + std::to_string(max_integer_bits - 1) + " * 2"), " error ");
    QCOMPARE(display_text("-(2 ** " + std::to_string(max_integer_bits - 1) + ") - 2 ** " +
                          std::to_string(max_integer_bits - 1)),
             " error ");
    // A literal of one million digits is read and shown in full.
    const std::string million(1000000, '7');
    QCOMPARE(display_text(million), million);
    QCOMPARE(display_text(std::string(max_integer_bits / 3, '7')), " error ");
}

void TestEvaluator::nesting_bound()
{
    QCOMPARE(display_text(repeated("(", 1000) + "1" + repeated(")", 1000)), "1");
    QCOMPARE(display_text(repeated("-", 1000) + "1"), "1");
    QCOMPARE(display_text(repeated("-(", 500) + "1" + repeated(")", 500)), "1");
    QCOMPARE(display_text(repeated("math.sqrt(", 1000) + "1" + repeated(")", 1000)), "1.0");
    QCOMPARE(display_text(repeated("1 ** ", 1000) + "1"), "1");
    const int deepest = evaluator_bounds::max_nesting;
    QCOMPARE(display_text(repeated("(", deepest - 1) + "1" + repeated(")", deepest - 1)), "1");
    QCOMPARE(display_text(repeated("(", deepest) + "1" + repeated(")", deepest)), " error ");
    // Far beyond the bound: refused, not a stack overflow.
    QCOMPARE(display_text(repeated("(", 100000) + "1" + repeated(")", 100000)), " error ");
    QCOMPARE(display_text(repeated("-", 100000) + "1"), " error ");
    QCOMPARE(display_text(repeated("+", 100000) + "1"), " error ");
    QCOMPARE(display_text(repeated("2 ** ", 100000) + "1"), " error ");
}

void TestEvaluator::long_text_is_linear()
{
    // A megabyte of text: half a million ones added up.
    std::string sum = "1";
    for (int i = 1; i < 500000; ++i)
        sum += "+1";
    QCOMPARE(display_text(sum), "500000");
    std::string mixed = "0.5";
    for (int i = 1; i < 200000; ++i)
        mixed += "-0.5+1";
    QCOMPARE(display_text(mixed), "100000.0");
    // Length alone is no reason to refuse: cheap steps cost no budget.
    std::string long_sum = "1";
    for (int i = 1; i < 2000000; ++i)
        long_sum += "+1";
    QCOMPARE(display_text(long_sum), "2000000");
    std::string long_product = "1";
    for (int i = 1; i < 1500000; ++i)
        long_product += "*1.0";
    QCOMPARE(display_text(long_product), "1.0");
}

void TestEvaluator::keys_of_the_calculator()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    calc->press_keys({" 7 ", "+", " 5 ", " = "});
    QCOMPARE(calc->gui.expression(), "12");
    calc->press_keys({"Clear", " - ", " 4 ", " = ", "^", " 2 ", " = "});
    QCOMPARE(calc->gui.expression(), "-16"); // -4 ** 2 is -(4 ** 2)
    calc->press_keys({"Clear", "\u221A", " 1 ", " 6 ", ")", " = "});
    QCOMPARE(calc->gui.expression(), "4.0");
    calc->press_keys({" / ", " 0 ", " = "});
    QCOMPARE(calc->gui.expression(), " error ");
    calc->press_keys({" = "});
    QCOMPARE(calc->gui.expression(), " error ");
    calc->press_keys({"Clear", " = "});
    QCOMPARE(calc->gui.expression(), " error ");
    calc->press_keys({"Clear", " 7 ", "//", " 2 ", " = ", " * ", ".", " 5 ", " = "});
    QCOMPARE(calc->gui.expression(), "1.5");
    // Typed text evaluates the same.
    calc->press_keys({"Clear"});
    QTest::keyClicks(calc->display(), "0.1 + 0.2");
    calc->press_keys({" = "});
    QCOMPARE(calc->gui.expression(), "0.30000000000000004");
}

void TestEvaluator::largest_integer_shows_in_full()
{
    const auto calc = shown<Calculator>();
    QVERIFY(calc);
    QTest::keyClicks(calc->display(), "2 ** 3321928");
    calc->press_keys({" = "});
    const std::string digits = power_of_two_digits(3321928);
    QCOMPARE(digits.size(), std::size_t(1000000));
    QCOMPARE(calc->gui.expression().size(), qsizetype(1000000));
    QVERIFY(calc->gui.expression().toStdString() == digits);
    QCOMPARE(calc->display()->text().size(), qsizetype(1000000));
    // The result, left in the display, evaluates to itself.
    calc->press_keys({" = "});
    QVERIFY(calc->gui.expression().toStdString() == digits);
    calc->press_keys({" - ", " 1 ", " = "});
    Integer one_less(digits);
    one_less -= 1;
    QVERIFY(calc->gui.expression().toStdString() == one_less.get_str());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    {
        TestEvaluator in_c_locale(false);
        failures += QTest::qExec(&in_c_locale, argc, argv);
    }
    {
        TestEvaluator in_comma_locale(true);
        failures += QTest::qExec(&in_comma_locale, argc, argv);
    }
    return failures == 0 ? 0 : 1;
}

#include "tst_evaluator.moc"
