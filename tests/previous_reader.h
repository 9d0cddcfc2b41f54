// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plotter's number reader as it was before it read numbers in place:
// blanks, a sign, the decimal unit's mantissa and exponent, converted by
// decimal_to_double, blanks; up to the end or a comma. The test of the
// number list and its fuzz target both check the reader against it, bit
// for bit.

#include "decimal.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace previous_reader {

// One number from `at`; `end` is where the blanks after it end.
inline std::optional<double> number_at(std::string_view text, std::size_t at, std::size_t& end)
{
    const auto skip_blanks = [&](std::size_t from) {
        while (from < text.size() &&
               std::string_view(" \t\n\r").find(text[from]) != std::string_view::npos)
            ++from;
        return from;
    };
    const std::size_t start = skip_blanks(at);
    std::size_t number_from = start;
    if (number_from < text.size() && (text[number_from] == '+' || text[number_from] == '-'))
        ++number_from;
    const std::optional<std::size_t> mantissa_end = skip_mantissa(text, number_from);
    if (!mantissa_end)
        return std::nullopt;
    const std::optional<std::size_t> number_end = skip_exponent(text, *mantissa_end, "eE");
    if (!number_end)
        return std::nullopt;
    end = skip_blanks(*number_end);
    return decimal_to_double(text.substr(start, *number_end - start));
}

// A piece that is one number and blanks, or nothing.
inline std::optional<double> number(std::string_view piece)
{
    std::size_t end = 0;
    const std::optional<double> value = number_at(piece, 0, end);
    if (!value || end != piece.size())
        return std::nullopt;
    return value;
}

// The whole list, on the field's text narrowed to bytes: a unit beyond
// ASCII became a byte that no number holds.
inline std::optional<std::vector<double>> values(const QString& text)
{
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t unit = text[static_cast<qsizetype>(i)].unicode();
        bytes[i] = unit < 0x80 ? static_cast<char>(unit) : '\x80';
    }
    std::vector<double> values;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = 0;
        const std::optional<double> value = number_at(bytes, at, end);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (end == bytes.size())
            return values;
        if (bytes[end] != ',')
            return std::nullopt;
        at = end + 1;
    }
}

} // namespace previous_reader
