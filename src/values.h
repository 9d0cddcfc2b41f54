// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Integers of unlimited size.
using Integer = mpz_class;

// One value that the program writes: an integer, a real, a text, or a list,
// pair or map of values. Maps keep their entries in insertion order.
class Value {
public:
    enum class Kind { integer, real, text, list, pair, map };

    Value(const Integer& number) : kind_(Kind::integer), integer_(number) {}
    Value(int number) : kind_(Kind::integer), integer_(number) {}
    Value(long number) : kind_(Kind::integer), integer_(number) {}
    Value(double number) : kind_(Kind::real), real_(number) {}
    Value(std::string text) : kind_(Kind::text), text_(std::move(text)) {}
    Value(const char* text) : kind_(Kind::text), text_(text) {}

    static Value list(std::vector<Value> items);
    static Value pair(Value first, Value second);
    static Value map(const std::vector<std::pair<Value, Value>>& entries);

    Kind kind() const { return kind_; }
    const Integer& integer() const { return integer_; }
    double real() const { return real_; }
    const std::string& text() const { return text_; }
    // The items of a list, the two values of a pair, or a map's keys and
    // values alternating, key first.
    const std::vector<Value>& items() const { return items_; }

private:
    Value(Kind kind, std::vector<Value> items) : kind_(kind), items_(std::move(items)) {}

    Kind kind_;
    Integer integer_;
    double real_ = 0.0;
    std::string text_;
    std::vector<Value> items_;
};

std::string integer_text(const Integer& number);
std::string real_text(double number);
std::string value_text(const Value& value);

// The text form of a real appended to `out`, as real_text gives it.
void append_real_text(std::string& out, double number);

// The text forms of a list of reals and of the list of the integers 1 to
// `count`, byte for byte what value_text gives for those lists, made without
// a Value or a string per item: a plot of a million numbers writes both.
std::string real_list_text(std::span<const double> numbers);
std::string counting_list_text(std::size_t count);
// The same, appended to `out`.
void append_real_list_text(std::string& out, std::span<const double> numbers);
void append_counting_list_text(std::string& out, std::size_t count);

// Writes the text forms of the items joined by one space, then `end`, to
// standard output: at once while the reader keeps up, and never making the
// caller wait for one that does not (console.h says how). Throws
// std::runtime_error when standard output exists but cannot be written (a
// closed pipe, a full disk).
void write_console_line(const std::vector<Value>& items, std::string_view end = "\n");

// A console line built item by item, each text form made straight into the
// line: what write_console_line writes for the same items, without a Value
// per item or a copy of a long list's text. A plot of a million numbers
// writes two lines of some ten megabytes each.
class ConsoleLine {
public:
    ConsoleLine& item(const Value& value);
    ConsoleLine& text(std::string_view text);
    // The list of the reals, as an item.
    ConsoleLine& real_list(std::span<const double> numbers);
    // The list of the integers 1 to `count`, as an item.
    ConsoleLine& counting_list(std::size_t count);
    // Appends `end` and writes the line as write_console_line does; the
    // line is then empty again.
    void write(std::string_view end = "\n");

private:
    void next_item();

    std::string line;
    bool first = true;
};
