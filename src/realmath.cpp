// SPDX-License-Identifier: GPL-3.0-or-later
#include "realmath.h"

#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

bool is_whole(double y) { return std::isfinite(y) && std::floor(y) == y; }

bool is_odd_whole(double y) { return is_whole(y) && std::fabs(std::fmod(y, 2.0)) == 1.0; }

// x ** y for an infinite y: 1 for x of size 1; otherwise whether |x| grows
// or shrinks towards y's infinity.
double power_to_infinity(double x, double y)
{
    const double size = std::fabs(x);
    if (size == 1.0)
        return 1.0;
    return (size > 1.0) == (y > 0) ? infinity : 0.0;
}

// x ** y for an infinite x and a finite y, not zero.
double power_of_infinity(double x, double y)
{
    if (y > 0 && is_odd_whole(y))
        return x;
    if (y > 0)
        return infinity;
    if (is_odd_whole(y))
        return std::copysign(0.0, x);
    return 0.0;
}

// x ** y for a zero x of either sign and a finite y, not zero.
std::optional<double> power_of_zero(double x, double y)
{
    if (y < 0)
        return std::nullopt;
    return is_odd_whole(y) ? x : 0.0;
}

// x ** y for finite x and y, neither zero: the platform's power of |x|,
// negated for a negative x with an odd exponent.
std::optional<double> power_of_finite(double x, double y)
{
    bool negate = false;
    if (x < 0) {
        if (!is_whole(y))
            return std::nullopt; // no real result
        negate = is_odd_whole(y);
        x = -x;
    }
    const double result = x == 1.0 ? 1.0 : std::pow(x, y);
    if (std::isinf(result))
        return std::nullopt;
    return negate ? -result : result;
}

} // namespace

std::optional<double> real_power(double x, double y)
{
    if (y == 0)
        return 1.0;
    if (std::isnan(x))
        return not_a_number;
    if (std::isnan(y))
        return x == 1.0 ? 1.0 : not_a_number;
    if (std::isinf(y))
        return power_to_infinity(x, y);
    if (std::isinf(x))
        return power_of_infinity(x, y);
    if (x == 0)
        return power_of_zero(x, y);
    return power_of_finite(x, y);
}

double real_floor_div(double a, double b)
{
    const double remainder = std::fmod(a, b);
    double quotient = (a - remainder) / b;
    if (remainder != 0 && ((remainder < 0) != (b < 0)))
        quotient -= 1.0;
    if (quotient == 0)
        return std::copysign(0.0, a / b);
    double floored = std::floor(quotient);
    if (quotient - floored > 0.5)
        floored += 1.0;
    return floored;
}

std::optional<double> real_sqrt(double x)
{
    if (x < 0)
        return std::nullopt;
    return std::sqrt(x);
}
