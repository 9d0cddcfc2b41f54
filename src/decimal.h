// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A decimal digit, 0 to 9, in any locale: the readers' grammars are ASCII.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits that begins at `at` (`at` itself when none).
inline std::size_t skip_digits(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at;
}

// The end of the mantissa that begins at `at`: digits, optionally a decimal
// point and more digits, at least one digit in all (5, 5.5, 5. and .5);
// nothing when there is none. It stops at a second point.
inline std::optional<std::size_t> skip_mantissa(std::string_view text, std::size_t at)
{
    std::size_t end = skip_digits(text, at);
    std::size_t digits = end - at;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction_end = skip_digits(text, end + 1);
        digits += fraction_end - end - 1;
        end = fraction_end;
    }
    if (digits == 0)
        return std::nullopt;
    return end;
}

// The end of the exponent that may begin at `at`: one of `letters`, an
// optional sign and one or more digits; `at` itself when none begins there,
// and nothing when one begins but has no digits.
inline std::optional<std::size_t> skip_exponent(std::string_view text, std::size_t at,
                                                std::string_view letters)
{
    if (at >= text.size() || letters.find(text[at]) == std::string_view::npos)
        return at;
    std::size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    const std::size_t end = skip_digits(text, digits);
    if (end == digits)
        return std::nullopt;
    return end;
}

// The double nearest to a decimal number, ties to even, independent of the
// process locale. A value too large for a finite double gives an infinity of
// its sign, one too small for any non-zero double a zero of its sign; every
// value between is correctly rounded, subnormals included.
//
// The text must already have been checked by the caller: an optional sign,
// decimal digits with at most one point and at least one digit, and an
// optional exponent ("e" or "E", an optional sign, digits). Each reader keeps
// its own grammar; this function only converts. Throws std::invalid_argument
// for a text that is not such a number, since that is a caller's fault.
double decimal_to_double(std::string_view text);
