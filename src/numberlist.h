// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's number list reader, apart from the window: it is pure text to
// doubles, so the fuzz target and the tests check it without any widget.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

class QString;

// Reads one piece of the number list: after blanks, tabs and line breaks
// (LF, CR) at both ends are set aside, an optional sign, digits with at most
// one decimal point (at least one digit), and an optional exponent. The value is the nearest
// double; a decimal too large becomes an infinity of its sign, one too small
// a zero of its sign. Anything else (including the words inf and nan) is not
// a number. Independent of the user's locale.
std::optional<double> read_number(std::string_view piece);

// Splits the text at every "," and reads every piece; empty pieces count.
// No value when any piece is not a number.
std::optional<std::vector<double>> read_data_values(const QString& text);
