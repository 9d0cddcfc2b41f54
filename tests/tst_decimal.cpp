// SPDX-License-Identifier: GPL-3.0-or-later
// The shared conversion of checked decimal text to a double: correct
// rounding at the edges of the double range, overflow and underflow with
// their signs, and no dependence on the process locale.

#include "decimal.h"
#include "locale_support.h"
#include "values.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The exact decimal text of mantissa * 2^exponent (both exactly
// representable as decimals), so that halfway cases can be written in full.
std::string exact_decimal(const Integer& mantissa, long exponent)
{
    if (exponent >= 0) {
        Integer value = mantissa;
        mpz_mul_2exp(value.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(exponent));
        return value.get_str();
    }
    // m / 2^k = m * 5^k / 10^k
    const auto places = static_cast<std::size_t>(-exponent);
    Integer digits;
    mpz_ui_pow_ui(digits.get_mpz_t(), 5, places);
    digits *= mantissa;
    std::string text = digits.get_str();
    if (text.size() <= places)
        text.insert(0, places + 1 - text.size(), '0');
    text.insert(text.size() - places, ".");
    return text;
}

Integer power_of_two(unsigned long exponent)
{
    Integer power;
    mpz_ui_pow_ui(power.get_mpz_t(), 2, exponent);
    return power;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

QString shown(double value) { return QString::number(value, 'g', 17); }

} // namespace

class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void converts_data();
    void converts();
    void refuses_unchecked_text_data();
    void refuses_unchecked_text();

private:
    QTemporaryDir locale_directory;
};

void TestDecimal::initTestCase()
{
    // The comma locale is made once here; each row then switches to it.
    const QString failure = enter_comma_locale(locale_directory);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(*std::localeconv()->decimal_point, ',');
    std::setlocale(LC_ALL, "C");
}

void TestDecimal::cleanupTestCase() { leave_comma_locale(); }

void TestDecimal::converts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    const double largest = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    auto row = [](const char* name, const std::string& text, double value) {
        QTest::newRow(name) << QString::fromStdString(text) << value;
    };

    row("plain fraction", "0.1", 0.1);
    row("point at the end", "5.", 5.0);
    row("point at the start", ".5", 0.5);
    row("capital E", "25E-1", 2.5);
    row("signs on number and exponent", "-2.5e+2", -250.0);
    row("leading zeros", "000123.000", 123.0);
    row("negative zero", "-0", -0.0);
    row("negative zero with a point", "-0.0", -0.0);
    row("zero with a huge exponent", "0e99999999999999999999", 0.0);

    // The top of the range: 2^1024 - 2^970 lies halfway between the largest
    // double and 2^1024; the tie goes to the even neighbour, which overflows.
    const Integer halfway_to_overflow = power_of_two(1024) - power_of_two(970);
    row("largest double, shortest digits", "1.7976931348623157e308", largest);
    row("largest double, negative", "-1.7976931348623157e308", -largest);
    row("just below halfway to overflow rounds down", exact_decimal(halfway_to_overflow - 1, 0),
        largest);
    row("exactly halfway to overflow is infinity", exact_decimal(halfway_to_overflow, 0), inf);
    row("just above halfway to overflow is infinity",
        exact_decimal(halfway_to_overflow, 0) + ".0000001", inf);
    row("1e400 overflows", "1e400", inf);
    row("-1e400 overflows to minus infinity", "-1e400", -inf);
    row("huge exponent overflows", "2e99999999999999999999", inf);
    row("400 integer digits overflow", "1" + std::string(400, '0'), inf);

    // The bottom: the smallest subnormal is 2^-1074; half of it is a tie
    // between zero and it, which goes to zero (even).
    row("smallest subnormal, shortest digits", "5e-324", tiny);
    row("smallest subnormal, exact", exact_decimal(1, -1074), tiny);
    row("exactly half the smallest subnormal is zero", exact_decimal(1, -1075), 0.0);
    row("just above half the smallest subnormal rounds up", exact_decimal(1, -1075) + "1", tiny);
    row("three halves of the smallest subnormal round to two (even)", exact_decimal(3, -1075),
        2 * tiny);
    row("largest subnormal", "2.2250738585072009e-308",
        std::nextafter(2.2250738585072014e-308, 0.0));
    row("smallest normal", "2.2250738585072014e-308", std::numeric_limits<double>::min());
    row("1e-400 underflows to zero", "1e-400", 0.0);
    row("-1e-400 underflows to minus zero", "-1e-400", -0.0);
    row("huge negative exponent underflows", "-1e-99999999999999999999", -0.0);
    row("400 fraction zeros underflow", "0." + std::string(400, '0') + "1", 0.0);
    row("fraction zeros and a huge negative exponent underflow", ".0001e-4" + std::string(40, '0'),
        0.0);
    row("fraction zeros and a huge positive exponent overflow", ".0001e4" + std::string(40, '0'),
        inf);

    // Ties in the middle of the range, and digits far beyond the 17th that
    // decide the rounding.
    row("2^53 + 1 ties down to even", "9007199254740993", 9007199254740992.0);
    row("2^53 + 3 ties up to even", "9007199254740995", 9007199254740996.0);
    row("a digit far behind the tie rounds up", "9007199254740993." + std::string(800, '0') + "1",
        9007199254740994.0);
    row("many digits that cancel with the exponent", "1" + std::string(800, '0') + "e-800", 1.0);
    row("exact value of 0.1's double", exact_decimal(3602879701896397, -55), 0.1);
}

void TestDecimal::converts()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::string decimal = text.toStdString();

    const double in_c = decimal_to_double(decimal);
    QVERIFY2(same_bits(in_c, value), qPrintable(shown(in_c) + " in the C locale"));

    QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    double in_comma = 0;
    try {
        in_comma = decimal_to_double(decimal);
    } catch (...) {
        std::setlocale(LC_ALL, "C");
        QFAIL("refused in the comma locale");
    }
    std::setlocale(LC_ALL, "C");
    QVERIFY2(same_bits(in_comma, value), qPrintable(shown(in_comma) + " in the comma locale"));
}

void TestDecimal::refuses_unchecked_text_data()
{
    // Texts that the C library would read only partly or as something else; a
    // caller that passes one has skipped its own check.
    QTest::addColumn<QString>("text");
    for (const char* text :
         {"", " 1", "1 ", "inf", "nan", "0x10", "1,5", "1.2.3", "1e", "e5", ".", "+-1", "1e+"})
        QTest::newRow(qPrintable(QString("\"%1\"").arg(text))) << QString(text);
}

void TestDecimal::refuses_unchecked_text()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, decimal_to_double(text.toStdString()));
}

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
