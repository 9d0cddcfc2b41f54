// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's number list reader, apart from the window: it is pure text to
// doubles, so the fuzz target and the tests check it without any widget.
#include "numberlist.h"

#include "decimal.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

namespace {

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
    const QStringList pieces = text.split(',');
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString& piece : pieces) {
        const std::optional<double> value = read_number(piece.toStdString());
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}
