// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The calculator's operations on doubles where IEEE 754 alone does not fix
// the result: each follows the evaluator's rules for infinities, NaN, zeros
// of either sign and negative bases. Nothing means a failure (" error ").

// x ** y; nothing for zero to a negative power, a negative base with an
// exponent that is not whole (no real result), and a finite result beyond
// the largest double.
std::optional<double> real_power(double x, double y);

// a // b for b not zero: the quotient rounded toward minus infinity,
// computed from the exact remainder so that it stays right near whole values.
double real_floor_div(double a, double b);

// The correctly rounded square root; nothing for a number below zero
// (minus infinity included). -0.0 gives -0.0, NaN gives NaN.
std::optional<double> real_sqrt(double x);
