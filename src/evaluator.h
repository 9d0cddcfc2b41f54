// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A number of the calculator: an exact integer of unlimited size or an
// IEEE 754 double. The kind decides how the result is written: 6/3 is the
// real 2.0, 6//3 the integer 2.
struct Number {
    enum class Kind { integer, real };

    static Number make_integer(Integer value)
    {
        Number number;
        number.kind = Kind::integer;
        number.integer = std::move(value);
        return number;
    }
    static Number make_real(double value)
    {
        Number number;
        number.kind = Kind::real;
        number.real = value;
        return number;
    }
    bool is_integer() const { return kind == Kind::integer; }

    Kind kind = Kind::integer;
    Integer integer; // the value when kind is integer
    double real = 0; // the value when kind is real
};

// Limits that keep every evaluation fast and its stack use small; measured
// on the development machine, see README ("Evaluator bounds").
namespace evaluator_bounds {
// Largest size of any integer, in bits (a little over one million decimal
// digits). An integer power is refused from its operands' sizes before it is
// computed; a product from the sizes of its factors.
constexpr std::size_t max_integer_bits = 3'500'000;
// Deepest nesting of parentheses, square roots, signs and powers.
constexpr int max_nesting = 2'000;
// Estimated cost of the integer arithmetic of one evaluation and of writing
// its integer result in decimal, in nanoseconds of the development machine.
constexpr double max_work = 80e6;
} // namespace evaluator_bounds

// The estimated cost of each integer operation, in the nanoseconds of
// `max_work`, from its operands' sizes in 64-bit limbs (each counted one
// larger, so that no size is zero). Each formula has the shape of GMP's
// algorithm, with a coefficient that gives GMP's measured time at the
// largest integers of the size bound, rounded up; the figures are those of
// README, "Bounds". An operation is charged before it runs.
namespace evaluator_cost {
// Addition and subtraction: 0.25 ns per limb of the larger operand.
inline double add(double a_limbs, double b_limbs) { return std::max(a_limbs, b_limbs); }
// An integer made a double: one pass over its limbs, priced like an addition.
inline double to_real(double limbs) { return limbs; }
// Product: 70 ns per result limb, for two factors of half the largest size.
inline double multiply(double a_limbs, double b_limbs)
{
    return (a_limbs + b_limbs) * (1 + 5 * std::log2(std::min(a_limbs, b_limbs) + 1));
}
// Quotient rounded to a double: 120 ns per limb; the numerator is first
// widened by 66 bits, two limbs.
inline double divide(double a_limbs, double b_limbs)
{
    const double numerator = std::max(a_limbs, b_limbs) + 2;
    return (numerator + b_limbs) * (2 + 10 * std::log2(b_limbs + 1));
}
// Floor division: the same division, 120 ns per limb, without the widening.
inline double floor_divide(double a_limbs, double b_limbs)
{
    return (a_limbs + b_limbs) * (2 + 10 * std::log2(b_limbs + 1));
}
// Power by repeated squaring: 130 ns per result limb; a power of a power of
// two is a shift of the result's size.
inline double power(double result_limbs, bool base_is_power_of_two)
{
    return result_limbs * (base_is_power_of_two ? 4 : 1 + 8 * std::log2(result_limbs + 1));
}
// Reading a decimal literal: 400 ns per limb of a million-digit literal.
inline double read_decimal(double limbs) { return limbs * (2 + 30 * std::log2(limbs)); }
// Writing an integer in decimal: 1000 ns per limb, 51 ms for one million digits.
inline double write_decimal(double limbs) { return limbs * (2 + 64 * std::log2(limbs + 1)); }
} // namespace evaluator_cost

// Reads and computes an expression of the calculator's language: integer
// and real numbers, + - * / // **, math.sqrt(...), parentheses, spaces and
// tabs. Returns the number, or nothing when the text is not an expression or
// its computation fails (division by zero, a result out of range, a bound,
// memory running out). Independent of the process locale; keeps no state.
// Holds about one byte per character of the text beside the text itself.
std::optional<Number> evaluate_expression(std::string_view text);
// The same for a text of UTF-16 code units, as a display holds it, without
// the copies of a conversion to UTF-8: any character outside ASCII is one at
// which no token can begin.
std::optional<Number> evaluate_expression(std::u16string_view text);

// The display text of an evaluation's outcome: the integer or real text of
// the number, or " error " (also when memory runs out while writing it).
std::string outcome_text(const std::optional<Number>& outcome);
