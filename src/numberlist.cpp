// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's number list reader, apart from the window: it is pure text to
// doubles, so the fuzz target and the tests check it without any widget.
#include "numberlist.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

// The grammar is ASCII. The same reader walks the bytes of one piece and the
// UTF-16 units of the field's text where they stand, with no copy of the
// whole text: a unit beyond ASCII simply matches no character below.
template <class Char> bool is_blank(Char c)
{
    // Spaces and tabs, and the line breaks (LF, CR) that a line or a column
    // of numbers pasted from an editor brings along.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <class Char> bool is_digit(Char c) { return c >= '0' && c <= '9'; }

template <class Char> const Char* skip_blanks(const Char* at, const Char* end)
{
    while (at != end && is_blank(*at))
        ++at;
    return at;
}

template <class Char> const Char* skip_digits(const Char* at, const Char* end)
{
    while (at != end && is_digit(*at))
        ++at;
    return at;
}

// What an out-of-range decimal reads as. std::from_chars says only that the
// nearest double is beyond the finite ones or below the smallest subnormal,
// not which; a decimal of magnitude 1 or more cannot be too small, one below
// 1 cannot be too large. The decimal exponent of the first non-zero digit
// tells which, counted with saturation: the digits and the exponent may be
// as long as the text.
double out_of_range(std::string_view decimal)
{
    constexpr std::int64_t far = 100'000'000'000'000'000; // beyond any text's length
    const std::size_t mark = std::min(decimal.find_first_of("eE"), decimal.size());
    const std::string_view mantissa = decimal.substr(0, mark);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0.0; // all zeros: no direction to go out of range in
    // Digits before the point from the first non-zero one on, less one; or
    // minus the place of that digit after the point.
    std::int64_t magnitude = first < point ? static_cast<std::int64_t>(point - first) - 1
                                           : -static_cast<std::int64_t>(first - point);
    std::int64_t exponent = 0;
    if (mark < decimal.size()) {
        std::size_t at = mark + 1;
        const bool negative = decimal[at] == '-';
        if (decimal[at] == '+' || decimal[at] == '-')
            ++at;
        for (; at < decimal.size() && exponent < far; ++at)
            exponent = exponent * 10 + (decimal[at] - '0');
        if (negative)
            exponent = -exponent;
    }
    magnitude += exponent;
    return magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The double nearest to an unsigned decimal that the grammar has checked:
// std::from_chars rounds correctly for any number of digits, whatever the
// locale, and needs no terminating NUL.
double unsigned_decimal_to_double(std::string_view decimal)
{
    double value = 0;
    const std::from_chars_result result =
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return out_of_range(decimal);
    return value;
}

double unsigned_decimal_to_double(const char* begin, const char* end)
{
    return unsigned_decimal_to_double(
        std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// UTF-16 units of a checked decimal are ASCII: narrowed into a buffer on
// the stack for the usual short number, into a string for a longer one.
double unsigned_decimal_to_double(const char16_t* begin, const char16_t* end)
{
    const auto size = static_cast<std::size_t>(end - begin);
    char buffer[64];
    std::string long_text;
    char* narrow = buffer;
    if (size > sizeof buffer) {
        long_text.resize(size);
        narrow = long_text.data();
    }
    std::transform(begin, end, narrow, [](char16_t unit) { return static_cast<char>(unit); });
    return unsigned_decimal_to_double(std::string_view(narrow, size));
}

template <class Char> struct ReadNumber {
    double value;
    const Char* end; // where the blanks after the number end
};

// Reads blanks, a number and blanks from `at`, up to `end` or a comma,
// whichever comes first; nothing when there is no number there. The caller
// sees what follows. The number: an optional sign, digits with at most one
// point and at least one digit, and an optional exponent ("e" or "E", an
// optional sign, one or more digits).
template <class Char>
std::optional<ReadNumber<Char>> read_number_at(const Char* at, const Char* const end)
{
    at = skip_blanks(at, end);
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    const Char* const number = at;
    at = skip_digits(at, end);
    std::ptrdiff_t digits = at - number;
    if (at != end && *at == '.') {
        const Char* const fraction = at + 1;
        at = skip_digits(fraction, end);
        digits += at - fraction;
    }
    if (digits == 0)
        return std::nullopt;
    if (at != end && (*at == 'e' || *at == 'E')) {
        const Char* exponent = at + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        at = skip_digits(exponent, end);
        if (at == exponent)
            return std::nullopt;
    }
    // Rounding to nearest is symmetric, so the sign is applied afterwards
    // (std::from_chars takes no "+"); -0 stays a zero with its sign.
    const double magnitude = unsigned_decimal_to_double(number, at);
    return ReadNumber<Char>{negative ? -magnitude : magnitude, skip_blanks(at, end)};
}

} // namespace

std::optional<double> read_number(std::string_view piece)
{
    const char* const end = piece.data() + piece.size();
    const auto number = read_number_at(piece.data(), end);
    if (!number || number->end != end)
        return std::nullopt;
    return number->value;
}

std::optional<std::vector<double>> read_data_values(const QString& text)
{
    // The numbers are read where they stand, one after the other, each up to
    // its comma: no list of pieces, no copy of the text.
    const auto* at = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = at + text.size();
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::count(at, end, u',')) + 1);
    for (;;) {
        const auto number = read_number_at(at, end);
        if (!number)
            return std::nullopt;
        values.push_back(number->value);
        if (number->end == end)
            return values;
        if (*number->end != u',')
            return std::nullopt;
        at = number->end + 1;
    }
}
