// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include "console.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

bool standard_output_absent = false;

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

// The shortest digits that read back to |number| (no trailing zeros), and the
// decimal exponent of the first: 1234.5 gives "12345" and 3. At most 17
// digits, kept in place: a list of a million reals makes one each.
struct ShortestDigits {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

// The digits of |number| when it is the double nearest to a decimal of at
// most 15 significant digits: then those digits are its shortest ones. Two
// different decimals of 15 digits or fewer never round to the same normal
// double (a double has 15 decimal digits of precision throughout its normal
// range), so no shorter decimal reads back to it, nor another of that
// length. Typed numbers are mostly such decimals, and this costs a few
// multiplications where the general search costs as much as reading them.
// Nothing for any other number.
std::optional<ShortestDigits> short_decimal_digits(double number)
{
    constexpr double fifteen_digits = 1e15;
    const double magnitude = std::fabs(number);
    if (!(magnitude >= 1e-5 && magnitude < fifteen_digits))
        return std::nullopt;
    double scale = 1; // 10 to the power `places`, exact up to 1e22
    for (int places = 0; places <= 20; ++places, scale *= 10) {
        const double scaled = magnitude * scale;
        if (scaled >= fifteen_digits)
            return std::nullopt;
        const double whole = std::nearbyint(scaled);
        // The decimal whole / 10^places, correctly rounded by the division
        // (both exact doubles), must be the number itself.
        if (std::fabs(scaled - whole) > scaled * 0x1p-50 || whole / scale != magnitude)
            continue;
        ShortestDigits shortest;
        char* end = std::to_chars(shortest.digits, shortest.digits + sizeof shortest.digits,
                                  static_cast<std::int64_t>(whole))
                        .ptr;
        shortest.count = static_cast<int>(end - shortest.digits);
        shortest.exponent = shortest.count - 1 - places;
        while (shortest.count > 1 && shortest.digits[shortest.count - 1] == '0')
            --shortest.count;
        return shortest;
    }
    return std::nullopt;
}

ShortestDigits shortest_digits(double number)
{
    if (const std::optional<ShortestDigits> short_decimal = short_decimal_digits(number))
        return *short_decimal;
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+04".
    char scientific[40];
    const char* const end = std::to_chars(scientific, scientific + sizeof scientific,
                                          std::fabs(number), std::chars_format::scientific)
                                .ptr;
    ShortestDigits shortest;
    const char* at = scientific;
    for (; *at != 'e'; ++at)
        if (*at != '.')
            shortest.digits[shortest.count++] = *at;
    while (shortest.count > 1 && shortest.digits[shortest.count - 1] == '0')
        --shortest.count;
    const bool negative = at[1] == '-'; // the exponent's sign is always written
    std::from_chars(at + 2, end, shortest.exponent);
    if (negative)
        shortest.exponent = -shortest.exponent;
    return shortest;
}

char* copy_digits(char* out, const ShortestDigits& shortest, int from, int to)
{
    for (int i = from; i < to; ++i)
        *out++ = shortest.digits[i];
    return out;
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
        return copy_digits(out, shortest, 0, n);
    }
    if (exponent <= n - 2) {
        out = copy_digits(out, shortest, 0, exponent + 1);
        *out++ = '.';
        return copy_digits(out, shortest, exponent + 1, n);
    }
    out = copy_digits(out, shortest, 0, n);
    out = repeat(out, '0', exponent + 1 - n);
    *out++ = '.';
    *out++ = '0';
    return out;
}

// Scientific form with at least two exponent digits: "1.5e+16", "1e-05".
char* write_scientific(char* out, const ShortestDigits& shortest)
{
    *out++ = shortest.digits[0];
    if (shortest.count > 1) {
        *out++ = '.';
        out = copy_digits(out, shortest, 1, shortest.count);
    }
    *out++ = 'e';
    *out++ = shortest.exponent < 0 ? '-' : '+';
    const int magnitude = shortest.exponent < 0 ? -shortest.exponent : shortest.exponent;
    if (magnitude < 10)
        *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

// Writes the text form of a finite non-zero real at `out`, which has room
// for 32 characters, and returns the end.
char* write_real(char* out, double number)
{
    const ShortestDigits shortest = shortest_digits(number);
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

} // namespace

void append_real_text(std::string& text, double number)
{
    if (std::isnan(number)) {
        text += "nan";
    } else if (std::isinf(number)) {
        text += number > 0 ? "inf" : "-inf";
    } else if (number == 0.0) {
        text += std::signbit(number) ? "-0.0" : "0.0";
    } else {
        char buffer[32];
        text.append(buffer, write_real(buffer, number));
    }
}

std::string real_text(double number)
{
    std::string text;
    append_real_text(text, number);
    return text;
}

std::string real_list_text(std::span<const double> numbers)
{
    std::string text = "[";
    // Most reals of a typed list take a few digits; the string grows beyond.
    text.reserve(numbers.size() * 10 + 2);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += ", ";
        append_real_text(text, numbers[i]);
    }
    text += ']';
    return text;
}

std::string counting_list_text(std::size_t count)
{
    std::string text = "[";
    text.reserve(count * 9 + 2);
    // The decimal digits of the integer, counted up in place from one to the
    // next: cheaper than converting each anew.
    char digits[24] = {'1'};
    std::size_t length = 1;
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1) {
            text += ", ";
            std::size_t at = length;
            while (at > 0 && digits[at - 1] == '9')
                digits[--at] = '0';
            if (at > 0) {
                ++digits[at - 1];
            } else { // 9, 99, ... become 10, 100, ...
                digits[0] = '1';
                digits[length++] = '0';
            }
        }
        text.append(digits, length);
    }
    text += ']';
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

void write_console_line(const std::vector<Value>& items, std::string_view end)
{
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            line += ' ';
        if (items[i].kind() == Value::Kind::text)
            line += items[i].text(); // as it stands, without a copy of a long text
        else
            line += value_text(items[i]);
    }
    line += end;

    if (standard_output_absent)
        return;
    // Handed to the console writer, which never lets a reader that does not
    // keep up hold the caller (the GUI thread) in a write.
    console_write(std::move(line));
}

void prepare_standard_output()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        // Keep fd 1 taken so that no file or socket opened later lands on it.
        int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd >= 0 && null_fd != STDOUT_FILENO) {
            ::dup2(null_fd, STDOUT_FILENO);
            ::close(null_fd);
        }
        standard_output_absent = true;
    }
    // Lines still waiting for a slow reader get a bounded time to go out
    // when the program ends; it ends either way.
    std::atexit([] { console_drain(console_exit_wait); });
}
