// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's number list reader against readers that share none of its
// code: a regular expression of the grammar for the verdict, and glibc's
// strtod_l in the "C" locale for the value (correctly rounded, overflow to an
// infinity and underflow to a zero of the right sign). Bit for bit, the sign
// of zero included, on the seeds of the fuzzing corpus, on doubles of random
// bit patterns written in many ways, on the exact halfway points between
// neighbouring doubles and next to them, on random strings of the grammar's
// characters and on random bytes; and the whole field's text read as the
// pieces between its commas. The same cases, and the field's texts, also
// give exactly what the reader gave before it read numbers where they
// stand: the decimal unit's grammar and conversion on the text narrowed to
// bytes.

#include "decimal.h"
#include "numberlist.h"
#include "previous_reader.h"

#include <QtTest>

#include <gmpxx.h>
#include <locale.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The grammar: blanks (space, tab, LF, CR) around an optional sign, a
// mantissa of digits with at most one point and at least one digit, and an
// optional exponent. Only the number itself is captured.
const std::regex& grammar()
{
    static const std::regex pattern(
        "[ \\t\\n\\r]*([+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?)[ \\t\\n\\r]*",
        std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

// What the piece reads as, by the two independent readers.
std::optional<double> expected_number(const std::string& piece)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    std::smatch match;
    if (!std::regex_match(piece, match, grammar()))
        return std::nullopt;
    const std::string number = match[1].str();
    char* end = nullptr;
    const double value = strtod_l(number.c_str(), &end, c_locale);
    if (end != number.c_str() + number.size())
        qFatal("strtod_l did not read all of \"%s\"", number.c_str());
    return value;
}

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

QString shown(const std::optional<double>& value)
{
    if (!value)
        return "not a number";
    char text[40];
    std::snprintf(text, sizeof text, "%a", *value);
    return text;
}

QString escaped(const std::string& piece)
{
    QString text;
    for (const char c : piece.substr(0, 80)) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7f ? QString(QChar(byte))
                                            : QString("\\x%1").arg(byte, 2, 16, QChar('0'));
    }
    return piece.size() > 80 ? text + "..." : text;
}

// The exact decimal text of mantissa * 2^exponent, all its digits.
std::string exact_decimal(const mpz_class& mantissa, long exponent)
{
    if (exponent >= 0)
        return mpz_class(mantissa << static_cast<mp_bitcnt_t>(exponent)).get_str();
    const auto places = static_cast<std::size_t>(-exponent);
    mpz_class digits;
    mpz_ui_pow_ui(digits.get_mpz_t(), 5, places); // m / 2^k = m * 5^k / 10^k
    digits *= mantissa;
    std::string text = digits.get_str();
    if (text.size() <= places)
        text.insert(0, places + 1 - text.size(), '0');
    text.insert(text.size() - places, ".");
    return text;
}

// A positive finite double that the bits make, whatever they were.
double finite_magnitude(std::uint64_t bits)
{
    const double value = std::fabs(std::bit_cast<double>(bits));
    return std::isfinite(value) ? value : std::ldexp(value == value ? 1.0 : 0.5, 1000);
}

// The exact point halfway between a positive double and the next one up:
// it rounds to whichever of the two has an even mantissa.
std::string halfway_above(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent); // value = fraction * 2^exponent
    // value = m * 2^(exponent - 53) with m of 53 bits (fewer for subnormals).
    long scale = exponent - 53;
    if (scale < -1074)
        scale = -1074;
    const auto m =
        static_cast<std::uint64_t>(std::ldexp(fraction, exponent - static_cast<int>(scale)));
    return exact_decimal(mpz_class(std::to_string(2 * m + 1)), scale - 1);
}

std::mt19937_64& generator()
{
    static std::mt19937_64 instance(20270102);
    return instance;
}

std::uint64_t below(std::uint64_t bound) { return generator()() % bound; }

std::string random_blanks()
{
    static const char blanks[] = {' ', '\t', '\n', '\r'};
    std::string text;
    for (std::uint64_t i = below(3); i > 0; --i)
        text += blanks[below(4)];
    return text;
}

// The same double in the forms a user may type it: scientific or fixed
// notation, a few or many digits, a sign, blanks around.
std::vector<std::string> written_ways(double value)
{
    std::vector<std::string> ways;
    char text[2048];
    char shortest[64];
    *std::to_chars(shortest, shortest + sizeof shortest - 1, value).ptr = '\0';
    ways.push_back(shortest);
    const int digits = static_cast<int>(below(40));
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    ways.push_back(text);
    std::snprintf(text, sizeof text, "%.*E", digits, -value);
    ways.push_back(text);
    if (std::fabs(value) < 1e30 && std::fabs(value) > 1e-30) {
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(below(45)), value);
        ways.push_back(random_blanks() + "+" + text + random_blanks());
    }
    return ways;
}

std::vector<std::string> random_strings(const std::string& alphabet, int count, int longest)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < count; ++i) {
        std::string piece;
        for (std::uint64_t n = below(static_cast<std::uint64_t>(longest) + 1); n > 0; --n)
            piece += alphabet[below(alphabet.size())];
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

class TestNumberList : public QObject {
    Q_OBJECT

private slots:
    void piece_reads_as_strtod_data();
    void piece_reads_as_strtod();
    void field_reads_as_its_pieces_data();
    void field_reads_as_its_pieces();
    void piece_reads_as_before_data() { piece_reads_as_strtod_data(); }
    void piece_reads_as_before();
    void field_reads_as_before_data() { field_reads_as_its_pieces_data(); }
    void field_reads_as_before();
};

void TestNumberList::piece_reads_as_strtod_data()
{
    QTest::addColumn<std::vector<std::string>>("pieces");

    // The seeds that scripts/fuzz starts the number list's corpus from.
    QTest::newRow("seeds of the fuzzing corpus")
        << std::vector<std::string>{"3 , 4.5,-2",
                                    ".5,5.",
                                    "2.5e2",
                                    "-0",
                                    "1e999,-1e-999",
                                    "+.5E+1,\t8\t",
                                    "1,\r\n2,\n3\n",
                                    "3",
                                    " 4.5",
                                    "-2",
                                    ".5",
                                    "5.",
                                    "1e999",
                                    "-1e-999",
                                    "+.5E+1",
                                    "\t8\t",
                                    "\n3\n",
                                    "4.9406564584124654e-324",
                                    "9007199254740993",
                                    "0.000001e-320"};

    QTest::newRow("out of range and at the edges")
        << std::vector<std::string>{"1e309",
                                    "-1e309",
                                    "1e-400",
                                    "-1e-400",
                                    "1.7976931348623157e308",
                                    "1.797693134862315807e308",
                                    "1.797693134862315808e308",
                                    "-1.797693134862315808e308",
                                    "2.4703282292062327e-324",
                                    "2.4703282292062328e-324",
                                    "-2.4703282292062327e-324",
                                    "2.2250738585072011e-308",
                                    "2.2250738585072012e-308",
                                    "1e99999999999999999999999",
                                    "-1e-99999999999999999999999",
                                    "0e99999999999999999999999",
                                    "-0.0e-99999",
                                    "0.000000000000000000000000000000000000000001e351",
                                    "1" + std::string(400, '0'),
                                    "-0." + std::string(400, '0') + "1",
                                    std::string(5000, '0') + "1e-5000",
                                    "0." + std::string(5000, '0') + "1e5000",
                                    "1" + std::string(5000, '0') + "e-4692",
                                    "9007199254740993" + std::string(3000, '0') + "1e-3001",
                                    std::string(3000, '9') + "e-3000",
                                    "00000000000000000000000000000012.5e-30",
                                    "123456789012345678901234567890e-330",
                                    "1e-320",
                                    "+0",
                                    "-.0e0",
                                    "5.",
                                    ".5",
                                    "0.",
                                    "1E+0",
                                    "1e-0",
                                    "7e00000000000000000000000001"};

    std::vector<std::string> any_bits;
    for (int i = 0; i < 4000; ++i)
        for (const std::string& way : written_ways(std::bit_cast<double>(generator()())))
            if (way.find_first_of("in") == std::string::npos) // no inf or nan
                any_bits.push_back(way);
    QTest::newRow("doubles of random bits, written in many ways") << any_bits;

    std::vector<std::string> halfway;
    for (int i = 0; i < 1500; ++i) {
        const double value = finite_magnitude(generator()());
        if (value == std::numeric_limits<double>::max())
            continue;
        const std::string middle = halfway_above(value);
        halfway.push_back(middle);
        halfway.push_back("-" + middle);
        halfway.push_back(middle + "000000000000000000001"); // just above
        std::string lower = middle;                          // just below
        for (std::size_t at = lower.size(); at-- > 0;)
            if (lower[at] != '.') {
                if (lower[at] != '0') {
                    --lower[at];
                    break;
                }
                lower[at] = '9';
            }
        halfway.push_back(lower + "9");
    }
    QTest::newRow("halfway between neighbours, and next to it") << halfway;

    std::vector<std::string> typed;
    for (int i = 0; i < 20000; ++i) {
        std::string piece = random_blanks();
        piece += "+- "[below(3)];
        if (piece.back() == ' ')
            piece.pop_back();
        const std::uint64_t whole = below(22);
        const std::uint64_t fraction = below(22);
        for (std::uint64_t d = 0; d < whole; ++d)
            piece += static_cast<char>('0' + below(10));
        if (fraction > 0 || below(3) == 0)
            piece += '.';
        for (std::uint64_t d = 0; d < fraction; ++d)
            piece += static_cast<char>('0' + below(10));
        if (below(2) == 0)
            piece += "eE"[below(2)] +
                     std::string(below(2) == 0   ? ""
                                 : below(2) == 0 ? "+"
                                                 : "-") +
                     std::to_string(below(700));
        typed.push_back(piece + random_blanks());
    }
    QTest::newRow("typed decimals of up to 44 digits, exponents up to 699") << typed;

    QTest::newRow("strings of the grammar's characters")
        << random_strings("0123456789.eE+- \t\n\r\v\f,xi_", 30000, 10);
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte)
        every_byte += static_cast<char>(byte);
    QTest::newRow("random bytes") << random_strings(every_byte, 30000, 8);
    std::vector<std::string> one_byte_after;
    for (int byte = 0; byte < 256; ++byte)
        for (const char* start : {"", "1", "1.", "1e", "-", " 2", "3 "})
            one_byte_after.push_back(start + std::string(1, static_cast<char>(byte)));
    QTest::newRow("every byte after a start") << one_byte_after;
}

void TestNumberList::piece_reads_as_strtod()
{
    QFETCH(std::vector<std::string>, pieces);
    int numbers = 0;
    for (const std::string& piece : pieces) {
        const std::optional<double> read = read_number(piece);
        const std::optional<double> expected = expected_number(piece);
        if (read.has_value() != expected.has_value() || (read && !same_bits(*read, *expected)))
            QFAIL(qPrintable(QString("\"%1\" reads as %2, strtod_l gives %3")
                                 .arg(escaped(piece), shown(read), shown(expected))));
        numbers += read.has_value();
    }
    qInfo("%d of %zu pieces are numbers", numbers, pieces.size());
}

void TestNumberList::field_reads_as_its_pieces_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("three numbers") << "3 , 4.5,-2";
    QTest::newRow("trailing comma") << "1,2,";
    QTest::newRow("empty piece") << "1,,2";
    QTest::newRow("line breaks around") << "1,\r\n2,\n3\n";
    QTest::newRow("a unit whose low byte is a digit") << QString::fromUtf16(u"1\u0131");
    QTest::newRow("a unit whose low byte is a comma") << QString::fromUtf16(u"1\u012c2");
    QTest::newRow("a unit whose low byte is a blank") << QString::fromUtf16(u"1\u0120,2");
    QTest::newRow("a unit whose low byte is a point") << QString::fromUtf16(u"1\u012e5");
    QTest::newRow("fullwidth comma") << QString::fromUtf16(u"1\uff0c2");
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf16(u"\u0661");
    QTest::newRow("no-break space") << QString::fromUtf16(u"\u00a05");
    QTest::newRow("Latin-1 letter after a number") << QString::fromUtf16(u"5\u00e9");
    QTest::newRow("a long number") << "0." + QString(3000, '0') + "1e3001,7";

    // Long lists of good pieces, and with one bad piece somewhere.
    for (const bool with_bad : {false, true}) {
        QStringList pieces;
        for (int i = 0; i < 20000; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", static_cast<int>(below(18)) + 1,
                          std::bit_cast<double>(generator()()));
            const QString piece(text);
            if (!piece.contains('n') && !piece.contains('i'))
                pieces.append(QString::fromStdString(random_blanks()) + piece);
        }
        if (with_bad)
            pieces[static_cast<qsizetype>(below(static_cast<std::uint64_t>(pieces.size())))] =
                QString::fromUtf16(u"2\u0131");
        QTest::newRow(with_bad ? "20000 pieces, one of them not a number" : "20000 pieces")
            << pieces.join(',');
    }
}

void TestNumberList::field_reads_as_its_pieces()
{
    QFETCH(QString, text);
    // The field's text as UTF-8: every unit beyond ASCII becomes bytes that
    // no number holds, as in the field it is a character that none holds.
    std::optional<std::vector<double>> expected(std::in_place);
    for (const QString& piece : text.split(',')) {
        const std::optional<double> value = expected_number(piece.toStdString());
        if (!value) {
            expected.reset();
            break;
        }
        expected->push_back(*value);
    }
    const std::optional<std::vector<double>> read = read_data_values(text);
    QCOMPARE(read.has_value(), expected.has_value());
    if (!read)
        return;
    QCOMPARE(read->size(), expected->size());
    for (std::size_t i = 0; i < read->size(); ++i)
        if (!same_bits((*read)[i], (*expected)[i]))
            QFAIL(qPrintable(QString("value %1 reads as %2, strtod_l gives %3")
                                 .arg(i)
                                 .arg(shown((*read)[i]), shown((*expected)[i]))));
}

void TestNumberList::piece_reads_as_before()
{
    QFETCH(std::vector<std::string>, pieces);
    for (const std::string& piece : pieces) {
        const std::optional<double> read = read_number(piece);
        const std::optional<double> before = previous_reader::number(piece);
        if (read.has_value() != before.has_value() || (read && !same_bits(*read, *before)))
            QFAIL(qPrintable(QString("\"%1\" reads as %2, the previous reader gave %3")
                                 .arg(escaped(piece), shown(read), shown(before))));
    }
}

void TestNumberList::field_reads_as_before()
{
    QFETCH(QString, text);
    const std::optional<std::vector<double>> read = read_data_values(text);
    const std::optional<std::vector<double>> before = previous_reader::values(text);
    QCOMPARE(read.has_value(), before.has_value());
    if (!read)
        return;
    QCOMPARE(read->size(), before->size());
    for (std::size_t i = 0; i < read->size(); ++i)
        if (!same_bits((*read)[i], (*before)[i]))
            QFAIL(qPrintable(QString("value %1 reads as %2, the previous reader gave %3")
                                 .arg(i)
                                 .arg(shown((*read)[i]), shown((*before)[i]))));
}

QTEST_GUILESS_MAIN(TestNumberList)
#include "tst_numberlist.moc"
