// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include "console.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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

// The decimal digits of a count, as integer_text writes them.
void append_count(std::string& text, std::size_t count)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, count);
    text.append(buffer, result.ptr);
}

// The shortest digits that read back to |number| (no trailing zeros), and the
// decimal exponent of the first: 1234.5 gives "12345" and 3. At most 17
// digits; kept in place, since a list of a million reals makes one each.
struct ShortestDigits {
    char digits[24];
    std::size_t count = 0;
    int exponent = 0;

    std::string_view view() const { return {digits, count}; }
};

ShortestDigits shortest_digits(double number)
{
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+04".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number),
                                std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t e_at = scientific.find('e');
    ShortestDigits shortest;
    for (char c : scientific.substr(0, e_at))
        if (c != '.')
            shortest.digits[shortest.count++] = c;
    std::string_view exponent_text = scientific.substr(e_at + 1);
    if (exponent_text.front() == '+')
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(),
                    shortest.exponent);
    while (shortest.count > 1 && shortest.digits[shortest.count - 1] == '0')
        --shortest.count;
    return shortest;
}

// Positional form, for exponents -4 to 15: "0.00012", "123.45", "1200.0".
void append_positional(std::string& text, std::string_view digits, int exponent)
{
    const auto n = static_cast<int>(digits.size());
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent) - 1, '0');
        text += digits;
    } else if (exponent <= n - 2) {
        const std::size_t point = static_cast<std::size_t>(exponent) + 1;
        text += digits.substr(0, point);
        text += '.';
        text += digits.substr(point);
    } else {
        text += digits;
        text.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        text += ".0";
    }
}

// Scientific form with at least two exponent digits: "1.5e+16", "1e-05".
void append_scientific(std::string& text, std::string_view digits, int exponent)
{
    text += digits[0];
    if (digits.size() > 1) {
        text += '.';
        text += digits.substr(1);
    }
    text += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        text += '0';
    append_count(text, static_cast<std::size_t>(magnitude));
}

} // namespace

void append_real_text(std::string& text, double number)
{
    if (std::isnan(number)) {
        text += "nan";
        return;
    }
    if (std::isinf(number)) {
        text += number > 0 ? "inf" : "-inf";
        return;
    }
    if (number == 0.0) {
        text += std::signbit(number) ? "-0.0" : "0.0";
        return;
    }

    const ShortestDigits shortest = shortest_digits(number);

    // Fixed notation from 1e-4 to just under 1e16, exponent notation beyond.
    // Below 1e-4 the leading zeros would outnumber the digits that matter;
    // from 1e16 on neighbouring doubles lie 2 or more apart, and a long run of
    // fixed digits would suggest a precision of units that is not there. The
    // whole doubles up to 2^53 = 9007199254740992, all exact, are written in full.
    if (number < 0)
        text += '-';
    if (shortest.exponent >= -4 && shortest.exponent <= 15)
        append_positional(text, shortest.view(), shortest.exponent);
    else
        append_scientific(text, shortest.view(), shortest.exponent);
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
    for (std::size_t i = 1; i <= count; ++i) {
        if (i > 1)
            text += ", ";
        append_count(text, i);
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
