// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "values.h"

#include <cstddef>
#include <optional>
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

// Reads and computes an expression of the calculator's language: integer
// and real numbers, + - * / // **, math.sqrt(...), parentheses, spaces and
// tabs. Returns the number, or nothing when the text is not an expression or
// its computation fails (division by zero, a result out of range, a bound).
// Independent of the process locale; keeps no state.
std::optional<Number> evaluate_expression(std::string_view text);

// The display text of an evaluation's outcome: the integer or real text of
// the number, or " error ".
std::string outcome_text(const std::optional<Number>& outcome);
