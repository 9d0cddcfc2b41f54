// SPDX-License-Identifier: GPL-3.0-or-later
#include "decimal.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>
#include <string>

// strtod_l in the "C" locale does the whole conversion: correct rounding for
// any number of digits, overflow to an infinity and underflow to a zero of
// the right sign, whatever the exponent's size. std::from_chars rounds as
// well, but on a result out of range it leaves its output unchanged and does
// not say in which direction, so each caller would have to work out the
// decimal exponent again by hand. The text needs a terminating NUL, hence a
// copy: on the stack for the usual short literal (a long sum of them then
// costs no allocation), on the heap for a longer one.
double decimal_to_double(std::string_view text)
{
    // Made once and kept for the life of the process.
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    if (c_locale == nullptr)
        throw std::runtime_error("cannot create the C locale for reading numbers");
    // strtod_l also reads hexadecimal, the words inf and nan and leading
    // white space; none of them is made of these characters alone.
    const bool plain = text.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
    char buffer[64];
    std::string long_text;
    const char* terminated = buffer;
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        long_text.assign(text);
        terminated = long_text.c_str();
    }
    char* end = nullptr;
    const double value = strtod_l(terminated, &end, c_locale);
    if (!plain || text.empty() || end != terminated + text.size())
        throw std::invalid_argument("not a decimal number: \"" + std::string(text.substr(0, 40)) +
                                    "\"");
    return value;
}
