// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include "console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

void append_joined(std::string& out, const std::vector<Value>& items, std::size_t step,
                   std::string_view inner)
{
    for (std::size_t i = 0; i < items.size(); i += step) {
        if (i > 0)
            out += ", ";
        out += value_text(items[i]);
        if (step == 2) {
            out += inner;
            out += value_text(items[i + 1]);
        }
    }
}

} // namespace

Value Value::list(std::vector<Value> items) { return Value(Kind::list, std::move(items)); }

Value Value::pair(Value first, Value second)
{
    return Value(Kind::pair, {std::move(first), std::move(second)});
}

Value Value::map(const std::vector<std::pair<Value, Value>>& entries)
{
    std::vector<Value> items;
    items.reserve(entries.size() * 2);
    for (const auto& [key, value] : entries) {
        items.push_back(key);
        items.push_back(value);
    }
    return Value(Kind::map, std::move(items));
}

std::string integer_text(const Integer& number) { return number.get_str(10); }

namespace {

// Powers of ten that a uint64 holds.
constexpr std::uint64_t power_of_ten[] = {1,
                                          10,
                                          100,
                                          1'000,
                                          10'000,
                                          100'000,
                                          1'000'000,
                                          10'000'000,
                                          100'000'000,
                                          1'000'000'000,
                                          10'000'000'000,
                                          100'000'000'000,
                                          1'000'000'000'000,
                                          10'000'000'000'000,
                                          100'000'000'000'000,
                                          1'000'000'000'000'000,
                                          10'000'000'000'000'000,
                                          100'000'000'000'000'000,
                                          1'000'000'000'000'000'000,
                                          10'000'000'000'000'000'000u};

int digit_count(std::uint64_t number)
{
    int count = 1;
    while (count < 20 && number >= power_of_ten[count])
        ++count;
    return count;
}

// The shortest digits that read back to |number|, as one whole number
// without trailing zeros, their count, and the decimal exponent of the
// first: 1234.5 gives 12345, 5 and 3. At most 17 digits, so they fit in 64
// bits; kept in registers, since a list of a million reals makes one each.
struct ShortestDigits {
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

void strip_trailing_zeros(ShortestDigits& shortest)
{
    while (shortest.count > 1 && shortest.digits % 10 == 0) {
        shortest.digits /= 10;
        --shortest.count;
    }
}

// The digits of |number| when it is the double nearest to a decimal of at
// most 15 significant digits: then those digits are its shortest ones. Two
// different decimals of 15 digits or fewer never round to the same normal
// double (a double has 15 decimal digits of precision throughout its normal
// range), so no shorter decimal reads back to it, nor another of that
// length. Typed numbers are mostly such decimals, and this costs a few
// multiplications where the general search costs as much as reading them.
// False for any other number.
bool short_decimal_digits(double magnitude, ShortestDigits& shortest)
{
    constexpr double fifteen_digits = 1e15;
    if (!(magnitude >= 1e-5 && magnitude < fifteen_digits))
        return false;
    double scale = 1; // 10 to the power `places`, exact up to 1e22
    for (int places = 0; places <= 20; ++places, scale *= 10) {
        const double scaled = magnitude * scale;
        if (scaled >= fifteen_digits)
            return false;
        // The nearest whole number (scaled is positive and below 2^53, so
        // the fraction left after truncation is exact).
        // Signed conversions and no branch: this runs for every number of a
        // long list, a few times each.
        auto whole = static_cast<std::int64_t>(scaled);
        whole += static_cast<std::int64_t>(scaled - static_cast<double>(whole) >= 0.5);
        const auto whole_value = static_cast<double>(whole);
        // The decimal whole / 10^places, correctly rounded by the division
        // (both exact doubles), must be the number itself.
        if (std::fabs(scaled - whole_value) > scaled * 0x1p-50 || whole_value / scale != magnitude)
            continue;
        shortest.digits = static_cast<std::uint64_t>(whole);
        shortest.count = digit_count(shortest.digits);
        shortest.exponent = shortest.count - 1 - places;
        strip_trailing_zeros(shortest);
        return true;
    }
    return false;
}

ShortestDigits shortest_digits(double magnitude)
{
    ShortestDigits shortest;
    if (short_decimal_digits(magnitude, shortest))
        return shortest;
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+04".
    char scientific[40];
    const char* const end = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                          std::chars_format::scientific)
                                .ptr;
    const char* at = scientific;
    for (; *at != 'e'; ++at)
        if (*at != '.') {
            shortest.digits = shortest.digits * 10 + static_cast<std::uint64_t>(*at - '0');
            ++shortest.count;
        }
    strip_trailing_zeros(shortest);
    const bool negative = at[1] == '-'; // the exponent's sign is always written
    std::from_chars(at + 2, end, shortest.exponent);
    if (negative)
        shortest.exponent = -shortest.exponent;
    return shortest;
}

// Writes exactly `count` decimal digits of `number` (leading zeros
// included) at `out` and returns the end.
char* write_digits(char* out, std::uint64_t number, int count)
{
    char* const end = out + count;
    for (char* at = end; at != out; number /= 10)
        *--at = static_cast<char>('0' + number % 10);
    return end;
}

char* repeat(char* out, char c, int times)
{
    for (int i = 0; i < times; ++i)
        *out++ = c;
    return out;
}

// Positional form, for exponents -4 to 15: "0.00012", "123.45", "1200.0".
char* write_positional(char* out, const ShortestDigits& shortest)
{
    const int n = shortest.count;
    const int exponent = shortest.exponent;
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = repeat(out, '0', -exponent - 1);
        return write_digits(out, shortest.digits, n);
    }
    if (exponent <= n - 2) {
        const std::uint64_t split = power_of_ten[n - 1 - exponent];
        out = write_digits(out, shortest.digits / split, exponent + 1);
        *out++ = '.';
        return write_digits(out, shortest.digits % split, n - 1 - exponent);
    }
    out = write_digits(out, shortest.digits, n);
    out = repeat(out, '0', exponent + 1 - n);
    *out++ = '.';
    *out++ = '0';
    return out;
}

// Scientific form with at least two exponent digits: "1.5e+16", "1e-05".
char* write_scientific(char* out, const ShortestDigits& shortest)
{
    const std::uint64_t split = power_of_ten[shortest.count - 1];
    *out++ = static_cast<char>('0' + shortest.digits / split);
    if (shortest.count > 1) {
        *out++ = '.';
        out = write_digits(out, shortest.digits % split, shortest.count - 1);
    }
    *out++ = 'e';
    *out++ = shortest.exponent < 0 ? '-' : '+';
    const int magnitude = shortest.exponent < 0 ? -shortest.exponent : shortest.exponent;
    return write_digits(out, static_cast<std::uint64_t>(magnitude), magnitude < 100 ? 2 : 3);
}

// The longest text form of a real: "-2.2250738585072014e-308".
constexpr std::size_t longest_real_text = 24;

// Writes the text form of a real at `out`, which has room for
// longest_real_text characters, and returns the end.
char* write_real(char* out, double number)
{
    if (std::isnan(number))
        return std::copy_n("nan", 3, out);
    if (std::isinf(number))
        return number > 0 ? std::copy_n("inf", 3, out) : std::copy_n("-inf", 4, out);
    if (number == 0.0)
        return std::signbit(number) ? std::copy_n("-0.0", 4, out) : std::copy_n("0.0", 3, out);
    const ShortestDigits shortest = shortest_digits(std::fabs(number));
    if (number < 0)
        *out++ = '-';
    // Fixed notation from 1e-4 to just under 1e16, exponent notation beyond.
    // Below 1e-4 the leading zeros would outnumber the digits that matter;
    // from 1e16 on neighbouring doubles lie 2 or more apart, and a long run of
    // fixed digits would suggest a precision of units that is not there. The
    // whole doubles up to 2^53 = 9007199254740992, all exact, are written in full.
    if (shortest.exponent >= -4 && shortest.exponent <= 15)
        return write_positional(out, shortest);
    return write_scientific(out, shortest);
}

// Appends, through a pointer, a text whose length is only bounded: the
// string is made long enough for `room` more characters at a time and cut
// back to what was written at the end.
class Appender {
public:
    Appender(std::string& text, std::size_t expected) : text(text), at(text.size())
    {
        text.resize(at + expected);
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;
    ~Appender() { text.resize(at); }

    // Where the next characters go, with room for `room` of them.
    char* room(std::size_t room)
    {
        if (text.size() - at < room)
            text.resize(std::max(text.size() * 2, at + room));
        return text.data() + at;
    }
    void advance(char* end) { at = static_cast<std::size_t>(end - text.data()); }

private:
    std::string& text;
    std::size_t at;
};

} // namespace

void append_real_text(std::string& text, double number)
{
    char buffer[longest_real_text];
    text.append(buffer, write_real(buffer, number));
}

std::string real_text(double number)
{
    std::string text;
    append_real_text(text, number);
    return text;
}

void append_real_list_text(std::string& text, std::span<const double> numbers)
{
    // Most reals of a typed list take a few digits; the text grows beyond.
    Appender appender(text, numbers.size() * 10 + 2);
    char* out = appender.room(1);
    *out++ = '[';
    appender.advance(out);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        out = appender.room(longest_real_text + 2);
        if (i > 0) {
            *out++ = ',';
            *out++ = ' ';
        }
        appender.advance(write_real(out, numbers[i]));
    }
    out = appender.room(1);
    *out++ = ']';
    appender.advance(out);
}

std::string real_list_text(std::span<const double> numbers)
{
    std::string text;
    append_real_list_text(text, numbers);
    return text;
}

void append_counting_list_text(std::string& text, std::size_t count)
{
    // The length is known: the digits of 1 to count, ", " between them and
    // the brackets. Written in place, the digits of each integer counted up
    // from those of the one before: cheaper than converting each anew.
    std::size_t length = 2 + (count > 0 ? 2 * (count - 1) : 0);
    for (int digits = 1; digits < 20 && power_of_ten[digits - 1] <= count; ++digits)
        length += static_cast<std::size_t>(digits) *
                  (std::min<std::uint64_t>(count, power_of_ten[digits] - 1) -
                   power_of_ten[digits - 1] + 1);
    const std::size_t start = text.size();
    text.resize(start + length);
    char* out = text.data() + start;
    *out++ = '[';
    char digits[24] = {'1'};
    std::size_t width = 1;
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1) {
            *out++ = ',';
            *out++ = ' ';
            std::size_t at = width;
            while (at > 0 && digits[at - 1] == '9')
                digits[--at] = '0';
            if (at > 0) {
                ++digits[at - 1];
            } else { // 9, 99, ... become 10, 100, ...
                digits[0] = '1';
                digits[width++] = '0';
            }
        }
        out = std::copy_n(digits, width, out);
    }
    *out = ']';
}

std::string counting_list_text(std::size_t count)
{
    std::string text;
    append_counting_list_text(text, count);
    return text;
}

std::string value_text(const Value& value)
{
    std::string out;
    switch (value.kind()) {
    case Value::Kind::integer:
        return integer_text(value.integer());
    case Value::Kind::real:
        return real_text(value.real());
    case Value::Kind::text:
        return value.text();
    case Value::Kind::list:
        out = "[";
        append_joined(out, value.items(), 1, "");
        return out + "]";
    case Value::Kind::pair:
        out = "(";
        append_joined(out, value.items(), 1, "");
        return out + ")";
    case Value::Kind::map:
        out = "{";
        append_joined(out, value.items(), 2, ": ");
        return out + "}";
    }
    return out;
}

ConsoleLine& ConsoleLine::text(std::string_view text)
{
    next_item();
    line += text;
    return *this;
}

ConsoleLine& ConsoleLine::item(const Value& value)
{
    if (value.kind() == Value::Kind::text)
        return text(value.text()); // as it stands, without a copy of a long text
    next_item();
    line += value_text(value);
    return *this;
}

ConsoleLine& ConsoleLine::real_list(std::span<const double> numbers)
{
    next_item();
    append_real_list_text(line, numbers);
    return *this;
}

ConsoleLine& ConsoleLine::counting_list(std::size_t count)
{
    next_item();
    append_counting_list_text(line, count);
    return *this;
}

void ConsoleLine::next_item()
{
    if (!first)
        line += ' ';
    first = false;
}

void ConsoleLine::write(std::string_view end)
{
    line += end;
    // Handed to the console writer, which never lets a reader that does not
    // keep up hold the caller (the GUI thread) in a write.
    console_write(std::move(line));
    line.clear();
    first = true;
}

void write_console_line(const std::vector<Value>& items, std::string_view end)
{
    ConsoleLine line;
    for (const Value& item : items)
        line.item(item);
    line.write(end);
}
