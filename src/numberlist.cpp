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

std::size_t skip_blanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_blank(text[at]))
        ++at;
    return at;
}

struct ReadNumber {
    double value;
    std::size_t end; // where the blanks after the number end
};

// Reads blanks, a number and blanks from `at`, up to the end of the text or
// a comma, whichever comes first; nothing when there is no number there. The
// caller sees what follows.
std::optional<ReadNumber> read_number_at(std::string_view text, std::size_t at)
{
    const std::size_t start = skip_blanks(text, at);
    std::size_t number_at = start;
    if (number_at < text.size() && (text[number_at] == '+' || text[number_at] == '-'))
        ++number_at;
    const std::optional<std::size_t> mantissa_end = skip_mantissa(text, number_at);
    if (!mantissa_end)
        return std::nullopt;
    const std::optional<std::size_t> end = skip_exponent(text, *mantissa_end, "eE");
    if (!end)
        return std::nullopt;
    return ReadNumber{decimal_to_double(text.substr(start, *end - start)), skip_blanks(text, *end)};
}

} // namespace

std::optional<double> read_number(std::string_view piece)
{
    const std::optional<ReadNumber> number = read_number_at(piece, 0);
    if (!number || number->end != piece.size())
        return std::nullopt;
    return number->value;
}

std::optional<std::vector<double>> read_data_values(const QString& text)
{
    // The text as bytes, in one pass: the grammar is ASCII, and a character
    // beyond it becomes a byte that no number holds. The numbers are then
    // read where they stand, one after the other, each up to its comma: no
    // list of pieces, no conversion per piece.
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    const QChar* units = text.constData();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t unit = units[i].unicode();
        bytes[i] = unit < 0x80 ? static_cast<char>(unit) : not_in_any_number;
    }

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ',')) + 1);
    const std::string_view all(bytes);
    std::size_t at = 0;
    for (;;) {
        const std::optional<ReadNumber> number = read_number_at(all, at);
        if (!number)
            return std::nullopt;
        values.push_back(number->value);
        if (number->end == all.size())
            return values;
        if (all[number->end] != ',')
            return std::nullopt;
        at = number->end + 1;
    }
}
