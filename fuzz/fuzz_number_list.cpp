// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the plotter's number list: `read_number` on the raw
// bytes and `read_data_values` on the text that the field would hold must
// give the same verdict and the same doubles, bit for bit (the sign of zero
// included), as a reference reader of the same grammar written here the
// plainest way: a state table for the syntax and MPFR, with the exponent
// range of a double, for the rounding. Both also give exactly what the
// reader gave before it read numbers where they stand: the decimal unit's
// grammar and decimal_to_double on the text narrowed to bytes.
#include "../tests/previous_reader.h"
#include "decimal.h"
#include "numberlist.h"

#include <QByteArray>
#include <QString>

#include <mpfr.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?
bool is_plain_decimal(std::string_view text)
{
    enum State {
        start,
        sign,
        whole,
        lone_point,
        point,
        fraction,
        mark,
        exponent_sign,
        exponent,
        no
    };
    enum Class { digit, dot, letter_e, plus_minus, other };
    //                          digit      dot         letter_e  plus_minus     other
    static const State next[][5] = {
        /* start         */ {whole, lone_point, no, sign, no},
        /* sign          */ {whole, lone_point, no, no, no},
        /* whole         */ {whole, point, mark, no, no},
        /* lone_point    */ {fraction, no, no, no, no},
        /* point         */ {fraction, no, mark, no, no},
        /* fraction      */ {fraction, no, mark, no, no},
        /* mark          */ {exponent, no, no, exponent_sign, no},
        /* exponent_sign */ {exponent, no, no, no, no},
        /* exponent      */ {exponent, no, no, no, no},
    };
    State state = start;
    for (const char c : text) {
        const Class kind = c >= '0' && c <= '9'   ? digit
                           : c == '.'             ? dot
                           : c == 'e' || c == 'E' ? letter_e
                           : c == '+' || c == '-' ? plus_minus
                                                  : other;
        state = next[state][kind];
        if (state == no)
            return false;
    }
    return state == whole || state == point || state == fraction || state == exponent;
}

double nearest_double(const std::string& decimal)
{
    const mpfr_exp_t old_emin = mpfr_get_emin();
    const mpfr_exp_t old_emax = mpfr_get_emax();
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_t value;
    mpfr_init2(value, 53);
    char* end = nullptr;
    const int ternary = mpfr_strtofr(value, decimal.c_str(), &end, 10, MPFR_RNDN);
    if (end != decimal.c_str() + decimal.size()) {
        std::fprintf(stderr, "MPFR did not read the whole decimal \"%s\"\n", decimal.c_str());
        std::abort();
    }
    mpfr_subnormalize(value, ternary, MPFR_RNDN);
    const double result = mpfr_get_d(value, MPFR_RNDN);
    mpfr_clear(value);
    mpfr_set_emin(old_emin);
    mpfr_set_emax(old_emax);
    return result;
}

// The decimal with its exponent limited to +-100000000. MPFR 4.2 reads
// ".0001e-40000000000000000000000000" as infinity: its own exponent
// overflows. Within the fuzzer's inputs (a few kilobytes, so a few thousand
// digits) an exponent of that size already decides overflow or underflow.
std::string with_limited_exponent(std::string_view decimal)
{
    const std::size_t mark = decimal.find_first_of("eE");
    if (mark == std::string_view::npos)
        return std::string(decimal);
    std::size_t at = mark + 1;
    const bool negative = decimal[at] == '-';
    if (decimal[at] == '+' || decimal[at] == '-')
        ++at;
    long exponent = 0;
    for (; at < decimal.size(); ++at)
        exponent = std::min(exponent * 10 + (decimal[at] - '0'), 100'000'000L);
    return std::string(decimal.substr(0, mark)) + "e" + (negative ? "-" : "") +
           std::to_string(exponent);
}

std::optional<double> reference_number(std::string_view piece)
{
    while (!piece.empty() && is_blank(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && is_blank(piece.back()))
        piece.remove_suffix(1);
    if (!is_plain_decimal(piece))
        return std::nullopt;
    return nearest_double(with_limited_exponent(piece));
}

std::optional<std::vector<double>> reference_list(std::string_view text)
{
    std::vector<double> values;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::optional<double> value = reference_number(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos)
            return values;
        text.remove_prefix(comma + 1);
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

[[noreturn]] void disagree(const char* what, std::size_t index, double got, double expected)
{
    std::fprintf(stderr, "%s: value %zu is %.17g, the reference reads %.17g\n", what, index, got,
                 expected);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::optional<double> number = read_number(bytes);
    const std::optional<double> before = previous_reader::number(bytes);
    if (number.has_value() != before.has_value()) {
        std::fprintf(stderr, "read_number says %s, the previous reader said %s\n",
                     number ? "number" : "not a number", before ? "number" : "not a number");
        std::abort();
    }
    if (number && !same_bits(*number, *before))
        disagree("read_number against the previous reader", 0, *number, *before);
    const std::optional<double> expected_number = reference_number(bytes);
    if (number.has_value() != expected_number.has_value()) {
        std::fprintf(stderr, "read_number says %s, the reference %s\n",
                     number ? "number" : "not a number",
                     expected_number ? "number" : "not a number");
        std::abort();
    }
    if (number && !same_bits(*number, *expected_number))
        disagree("read_number", 0, *number, *expected_number);

    // The field holds text, not bytes: what it would hold for these bytes.
    const QString field = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QByteArray field_bytes = field.toUtf8();
    const std::optional<std::vector<double>> values = read_data_values(field);
    const std::optional<std::vector<double>> expected =
        reference_list(std::string_view(field_bytes.constData(), field_bytes.size()));
    const std::optional<std::vector<double>> values_before = previous_reader::values(field);
    if (values.has_value() != values_before.has_value() ||
        (values && values->size() != values_before->size())) {
        std::fprintf(stderr, "read_data_values and the previous reader disagree on the list\n");
        std::abort();
    }
    for (std::size_t i = 0; values && i < values->size(); ++i)
        if (!same_bits((*values)[i], (*values_before)[i]))
            disagree("read_data_values against the previous reader", i, (*values)[i],
                     (*values_before)[i]);
    if (values.has_value() != expected.has_value()) {
        std::fprintf(stderr, "read_data_values says %s, the reference %s\n",
                     values ? "numbers" : "refused", expected ? "numbers" : "refused");
        std::abort();
    }
    if (!values)
        return 0;
    if (values->size() != expected->size()) {
        std::fprintf(stderr, "read_data_values reads %zu values, the reference %zu\n",
                     values->size(), expected->size());
        std::abort();
    }
    for (std::size_t i = 0; i < values->size(); ++i)
        if (!same_bits((*values)[i], (*expected)[i]))
            disagree("read_data_values", i, (*values)[i], (*expected)[i]);
    return 0;
}
