// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's number list reader, apart from the window: it is pure text to
// doubles, so the fuzz target and the tests check it without any widget.
#include "numberlist.h"

#include "decimal.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// What a character beyond ASCII reads as: a byte outside the grammar.
constexpr char not_in_any_number = '\x80';

// Blanks around a number: spaces and tabs, and the line breaks (LF, CR)
// that a line or a column of numbers pasted from an editor brings along.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_blanks(std::string_view piece)
{
    while (!piece.empty() && is_blank(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && is_blank(piece.back()))
        piece.remove_suffix(1);
    return piece;
}

} // namespace

std::optional<double> read_number(std::string_view piece)
{
    const std::string_view number = trim_blanks(piece);
    std::size_t at = 0;
    if (at < number.size() && (number[at] == '+' || number[at] == '-'))
        ++at;
    const std::optional<std::size_t> mantissa_end = skip_mantissa(number, at);
    if (!mantissa_end)
        return std::nullopt;
    const std::optional<std::size_t> end = skip_exponent(number, *mantissa_end, "eE");
    if (!end || *end != number.size())
        return std::nullopt;
    return decimal_to_double(number);
}

std::optional<std::vector<double>> read_data_values(const QString& text)
{
    // The text as bytes, in one pass: the grammar is ASCII, and a character
    // beyond it becomes a byte that no number holds. The pieces are then read
    // where they stand, one after the other, with no string made per piece.
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    const QChar* units = text.constData();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t unit = units[i].unicode();
        bytes[i] = unit < 0x80 ? static_cast<char>(unit) : not_in_any_number;
    }

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ',')) + 1);
    std::string_view rest(bytes);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::optional<double> value = read_number(rest.substr(0, comma));
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos)
            return values;
        rest.remove_prefix(comma + 1);
    }
}
