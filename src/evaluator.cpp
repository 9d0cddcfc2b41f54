// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluator.h"

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

// Evaluation runs in three steps: the text is cut into tokens, the tokens
// are parsed into a postfix program (recursive descent, one function per
// grammar level), and only then is the program computed on a value stack.
// A text that fails in the first two steps therefore costs no arithmetic,
// and computing needs no recursion whatever the nesting.

namespace {

using namespace evaluator_bounds;

// ---------------------------------------------------------------- tokens

enum class TokenKind : std::uint8_t {
    integer,   // digits only
    real,      // digits with a point or an exponent
    plus,      // +
    minus,     // -
    times,     // *
    power,     // **
    divide,    // /
    floor_div, // //
    open,      // (
    close,     // )
    sqrt,      // math.sqrt
    end        // after the last token
};

// Kept small: a text of a million characters makes up to a million tokens.
struct Token {
    TokenKind kind;
    std::uint32_t begin = 0; // the characters of a number
    std::uint32_t length = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_digit(text[at]))
        ++at;
    return at;
}

// Cuts the text into tokens, always taking the longest token that fits.
// Fails at a character where no token can begin, and on an integer literal
// with a leading zero (08, 012; zeros alone, as in 00, are fine).
std::optional<std::vector<Token>> tokenize(std::string_view text)
{
    static constexpr std::string_view sqrt_name = "math.sqrt";
    std::vector<Token> tokens;
    tokens.reserve(text.size() + 1);
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        if (is_digit(c) || c == '.') {
            const std::size_t begin = at;
            std::size_t end = skip_digits(text, at);
            std::size_t digits = end - begin;
            bool is_real = false;
            if (end < text.size() && text[end] == '.') {
                const std::size_t fraction_end = skip_digits(text, end + 1);
                digits += fraction_end - end - 1;
                end = fraction_end;
                is_real = true;
            }
            if (digits == 0)
                return std::nullopt; // a point alone
            // The exponent belongs to the number only when it is complete;
            // an incomplete one leaves an "e" at which no token can begin.
            if (end < text.size() && text[end] == 'e') {
                std::size_t exponent = end + 1;
                if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                    ++exponent;
                const std::size_t exponent_end = skip_digits(text, exponent);
                if (exponent_end > exponent) {
                    end = exponent_end;
                    is_real = true;
                }
            }
            const std::string_view number = text.substr(begin, end - begin);
            if (end > std::numeric_limits<std::uint32_t>::max())
                return std::nullopt; // a text of over four gigabytes
            if (!is_real && number.size() > 1 && number[0] == '0' &&
                number.find_first_not_of('0') != std::string_view::npos)
                return std::nullopt;
            tokens.push_back({is_real ? TokenKind::real : TokenKind::integer,
                              static_cast<std::uint32_t>(begin),
                              static_cast<std::uint32_t>(end - begin)});
            at = end;
            continue;
        }
        const bool doubled = at + 1 < text.size() && text[at + 1] == c;
        switch (c) {
        case '+':
            tokens.push_back({TokenKind::plus, {}});
            break;
        case '-':
            tokens.push_back({TokenKind::minus, {}});
            break;
        case '(':
            tokens.push_back({TokenKind::open, {}});
            break;
        case ')':
            tokens.push_back({TokenKind::close, {}});
            break;
        case '*':
            tokens.push_back({doubled ? TokenKind::power : TokenKind::times, {}});
            at += doubled;
            break;
        case '/':
            tokens.push_back({doubled ? TokenKind::floor_div : TokenKind::divide, {}});
            at += doubled;
            break;
        default:
            if (text.substr(at, sqrt_name.size()) != sqrt_name)
                return std::nullopt;
            tokens.push_back({TokenKind::sqrt, {}});
            at += sqrt_name.size() - 1;
        }
        ++at;
    }
    tokens.push_back({TokenKind::end, {}});
    return tokens;
}

// ---------------------------------------------------------------- grammar

enum class OpKind : std::uint8_t {
    integer,
    real,
    negate,
    add,
    subtract,
    multiply,
    divide,
    floor_div,
    power,
    sqrt
};

struct Op {
    OpKind kind;
    std::uint32_t begin = 0; // the literal of integer and real
    std::uint32_t length = 0;
};

// Parses the tokens into a postfix program. Each function reads one level of
// the grammar, loosest first; signs, powers and parentheses recurse through
// `factor`, which counts the nesting and stops at its bound.
class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : tokens(tokens)
    {
        program.reserve(tokens.size());
    }

    // expression := sum END
    bool expression() { return sum() && peek() == TokenKind::end; }

    std::vector<Op> program;

private:
    TokenKind peek() const { return tokens[at].kind; }
    bool accept(TokenKind kind)
    {
        if (peek() != kind)
            return false;
        ++at;
        return true;
    }

    // sum := term (("+" | "-") term)*
    bool sum()
    {
        if (!term())
            return false;
        for (;;) {
            OpKind op;
            if (accept(TokenKind::plus))
                op = OpKind::add;
            else if (accept(TokenKind::minus))
                op = OpKind::subtract;
            else
                return true;
            if (!term())
                return false;
            program.push_back({op, {}});
        }
    }

    // term := factor (("*" | "/" | "//") factor)*
    bool term()
    {
        if (!factor())
            return false;
        for (;;) {
            OpKind op;
            if (accept(TokenKind::times))
                op = OpKind::multiply;
            else if (accept(TokenKind::divide))
                op = OpKind::divide;
            else if (accept(TokenKind::floor_div))
                op = OpKind::floor_div;
            else
                return true;
            if (!factor())
                return false;
            program.push_back({op, {}});
        }
    }

    // factor := ("+" | "-") factor | power
    bool factor()
    {
        if (depth >= max_nesting)
            return false;
        ++depth;
        bool ok;
        if (accept(TokenKind::plus)) {
            ok = factor(); // a plus sign changes nothing
        } else if (accept(TokenKind::minus)) {
            ok = factor();
            program.push_back({OpKind::negate, {}});
        } else {
            ok = power();
        }
        --depth;
        return ok;
    }

    // power := primary ("**" factor)?
    bool power()
    {
        if (!primary())
            return false;
        if (!accept(TokenKind::power))
            return true;
        if (!factor())
            return false;
        program.push_back({OpKind::power, {}});
        return true;
    }

    // primary := NUMBER | "(" sum ")" | "math.sqrt" "(" sum ")"
    bool primary()
    {
        const Token& token = tokens[at];
        switch (token.kind) {
        case TokenKind::integer:
        case TokenKind::real:
            ++at;
            program.push_back({token.kind == TokenKind::integer ? OpKind::integer : OpKind::real,
                               token.begin, token.length});
            return true;
        case TokenKind::open:
            ++at;
            return sum() && accept(TokenKind::close);
        case TokenKind::sqrt:
            ++at;
            if (!accept(TokenKind::open) || !sum() || !accept(TokenKind::close))
                return false;
            program.push_back({OpKind::sqrt, {}});
            return true;
        default:
            return false;
        }
    }

    const std::vector<Token>& tokens;
    std::size_t at = 0;
    int depth = 0;
};

// ---------------------------------------------------------------- numbers

std::size_t bit_size(const Integer& value) { return mpz_sizeinbase(value.get_mpz_t(), 2); }

double limbs(std::size_t bits) { return static_cast<double>(bits / 64 + 1); }

double limbs(const Integer& value) { return static_cast<double>(mpz_size(value.get_mpz_t()) + 1); }

bool within_bound(const Integer& value)
{
    return mpz_size(value.get_mpz_t()) < max_integer_bits / 64 ||
           bit_size(value) <= max_integer_bits;
}

// MPFR with the exponent range of a double, so that rounding to 53 bits also
// gives a double's overflow and (with mpfr_subnormalize) its subnormals.
class DoubleRounding {
public:
    DoubleRounding() : old_emin(mpfr_get_emin()), old_emax(mpfr_get_emax())
    {
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_init2(value, 53);
    }
    ~DoubleRounding()
    {
        mpfr_clear(value);
        mpfr_set_emin(old_emin);
        mpfr_set_emax(old_emax);
    }
    DoubleRounding(const DoubleRounding&) = delete;
    DoubleRounding& operator=(const DoubleRounding&) = delete;

    // Rounds integer * 2^exponent to the nearest double, ties to even; an
    // infinity when that lies beyond the largest finite double.
    double round(const Integer& integer, long exponent)
    {
        const int ternary = mpfr_set_z_2exp(value, integer.get_mpz_t(), exponent, MPFR_RNDN);
        mpfr_subnormalize(value, ternary, MPFR_RNDN);
        return mpfr_get_d(value, MPFR_RNDN);
    }

private:
    mpfr_exp_t old_emin;
    mpfr_exp_t old_emax;
    mpfr_t value;
};

// The double nearest to the integer; nothing at or beyond 2^1024 - 2^970,
// which would round past the largest finite double.
std::optional<double> integer_to_real(const Integer& integer)
{
    if (bit_size(integer) > 1024)
        return std::nullopt; // at least 2^1024
    DoubleRounding rounding;
    const double real = rounding.round(integer, 0);
    if (std::isinf(real))
        return std::nullopt;
    return real;
}

// The double nearest to the exact quotient a / b, b not zero; nothing when
// it lies beyond the largest finite double.
std::optional<double> integer_quotient(const Integer& a, const Integer& b)
{
    const bool negative = (sgn(a) < 0) != (sgn(b) < 0);
    if (sgn(a) == 0)
        return negative ? -0.0 : 0.0;
    // Scale so that the truncated quotient has at least 66 bits, then keep
    // "remainder not zero" as one more bit below it: rounding that to 53 bits
    // (or fewer, for a subnormal) gives the correctly rounded exact quotient.
    const long a_bits = static_cast<long>(bit_size(a));
    const long b_bits = static_cast<long>(bit_size(b));
    // 2^(a_bits-1) <= |a| < 2^a_bits, likewise b: far apart sizes decide at once.
    if (a_bits - b_bits >= 1025)
        return std::nullopt; // above 2^1024
    if (b_bits - a_bits >= 1077)
        return negative ? -0.0 : 0.0; // below a quarter of the smallest subnormal
    const long shift = std::max(0L, b_bits - a_bits + 66);
    Integer numerator = abs(a);
    mpz_mul_2exp(numerator.get_mpz_t(), numerator.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    const Integer divisor = abs(b);
    Integer quotient, remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), numerator.get_mpz_t(),
                divisor.get_mpz_t());
    quotient <<= 1;
    if (sgn(remainder) != 0)
        quotient += 1;
    if (negative)
        quotient = -quotient;
    DoubleRounding rounding;
    const double real = rounding.round(quotient, -(shift + 1));
    if (std::isinf(real))
        return std::nullopt;
    return real;
}

// Reads a real literal as the double nearest to its decimal value, without
// regard to the locale: infinity when too large, zero when too small.
double real_literal(std::string_view text)
{
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc::result_out_of_range)
        return value;
    // Out of range: decide by the decimal exponent of the first non-zero
    // digit, which from_chars does not report.
    long long whole_digits = 0;  // significant digits before the point
    long long leading_zeros = 0; // zeros between the point and the first non-zero digit
    bool seen_point = false, seen_non_zero = false;
    std::size_t at = 0;
    for (; at < text.size() && text[at] != 'e'; ++at) {
        if (text[at] == '.') {
            seen_point = true;
            continue;
        }
        seen_non_zero = seen_non_zero || text[at] != '0';
        if (!seen_point && seen_non_zero)
            ++whole_digits;
        else if (seen_point && !seen_non_zero)
            ++leading_zeros;
    }
    const long long position = whole_digits > 0 ? whole_digits - 1 : -(leading_zeros + 1);
    long long exponent = 0;
    bool exponent_negative = false;
    if (at < text.size()) {
        ++at;
        if (text[at] == '+' || text[at] == '-')
            exponent_negative = text[at++] == '-';
        for (; at < text.size(); ++at)
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000'000LL);
    }
    const long long magnitude = position + (exponent_negative ? -exponent : exponent);
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

bool is_whole(double y) { return std::isfinite(y) && std::floor(y) == y; }

bool is_odd_whole(double y) { return is_whole(y) && std::fabs(std::fmod(y, 2.0)) == 1.0; }

// x ** y for reals; nothing where there is no real result or it overflows.
std::optional<double> real_power(double x, double y)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (y == 0)
        return 1.0;
    if (std::isnan(x))
        return nan;
    if (std::isnan(y))
        return x == 1.0 ? 1.0 : nan;
    if (std::isinf(y)) {
        const double size = std::fabs(x);
        if (size == 1.0)
            return 1.0;
        if ((size > 1.0 && y > 0) || (size < 1.0 && y < 0))
            return infinity;
        return 0.0;
    }
    if (std::isinf(x)) {
        if (y > 0)
            return is_odd_whole(y) ? x : infinity;
        return is_odd_whole(y) ? std::copysign(0.0, x) : 0.0;
    }
    if (x == 0) {
        if (y < 0)
            return std::nullopt;
        return is_odd_whole(y) ? x : 0.0;
    }
    bool negate = false;
    if (x < 0) {
        if (!is_whole(y))
            return std::nullopt; // no real result
        negate = is_odd_whole(y);
        x = -x;
    }
    if (x == 1.0)
        return negate ? -1.0 : 1.0;
    const double result = std::pow(x, y);
    if (std::isinf(result))
        return std::nullopt;
    return negate ? -result : result;
}

// Floor division of reals: the quotient rounded toward minus infinity,
// computed from the exact remainder so that it stays right near whole values.
double real_floor_div(double a, double b)
{
    const double remainder = std::fmod(a, b);
    double quotient = (a - remainder) / b;
    if (remainder != 0 && ((remainder < 0) != (b < 0)))
        quotient -= 1.0;
    if (quotient != 0) {
        double floored = std::floor(quotient);
        if (quotient - floored > 0.5)
            floored += 1.0;
        return floored;
    }
    return std::copysign(0.0, a / b);
}

// Computes a postfix program on a stack of numbers. Every integer operation
// is charged its estimated cost before it runs, so that no evaluation runs
// for long; the first failure ends the computation.
class Machine {
public:
    explicit Machine(std::string_view text) : text(text) {}

    std::optional<Number> run(const std::vector<Op>& program)
    {
        for (const Op& op : program)
            if (!step(op))
                return std::nullopt;
        // Writing a large integer's digits costs more than computing it;
        // it is part of the evaluation's cost.
        const Number& result = stack.back();
        if (result.is_integer()) {
            const double size = limbs(result.integer);
            if (size > 4 && !charge(size * (2 + 64 * std::log2(size + 1))))
                return std::nullopt;
        }
        return std::move(stack.back());
    }

private:
    bool charge(double cost)
    {
        work += cost;
        return work <= max_work;
    }

    // Makes the number a real; fails for an integer too large for a double.
    bool make_real(Number& number)
    {
        if (!number.is_integer())
            return true;
        if (!charge(limbs(number.integer)))
            return false;
        const std::optional<double> real = integer_to_real(number.integer);
        if (!real)
            return false;
        number = Number::make_real(*real);
        return true;
    }

    bool integer_literal(std::string_view digits)
    {
        Integer value;
        if (digits.size() <= 18) {
            long small = 0;
            std::from_chars(digits.data(), digits.data() + digits.size(), small);
            value = small;
        } else if (digits.find_first_not_of('0') != std::string_view::npos) {
            // n digits hold more than (n - 1) * 3.32 bits: a literal that
            // cannot fit is refused unread.
            if (static_cast<double>(digits.size() - 1) * 3.32 > max_integer_bits)
                return false;
            const double size = limbs(static_cast<std::size_t>(digits.size() * 3.33));
            if (!charge(size * (2 + 30 * std::log2(size))))
                return false;
            value.set_str(std::string(digits), 10);
            if (!within_bound(value))
                return false;
        }
        stack.push_back(Number::make_integer(std::move(value)));
        return true;
    }

    bool step(const Op& op)
    {
        const std::string_view literal = text.substr(op.begin, op.length);
        switch (op.kind) {
        case OpKind::integer:
            return integer_literal(literal);
        case OpKind::real:
            stack.push_back(Number::make_real(real_literal(literal)));
            return true;
        case OpKind::negate: {
            Number& x = stack.back();
            if (x.is_integer())
                mpz_neg(x.integer.get_mpz_t(), x.integer.get_mpz_t());
            else
                x.real = -x.real;
            return true;
        }
        case OpKind::sqrt: {
            Number& x = stack.back();
            if (!make_real(x) || x.real < 0)
                return false;
            x.real = std::sqrt(x.real);
            return true;
        }
        default:
            break;
        }
        Number b = std::move(stack.back());
        stack.pop_back();
        Number& a = stack.back();
        if (a.is_integer() && b.is_integer())
            return integer_operation(op.kind, a.integer, b.integer, a);
        if (!make_real(a) || !make_real(b))
            return false;
        return real_operation(op.kind, a.real, b.real, a);
    }

    // a op b for two integers; the result replaces `into`, which holds a.
    bool integer_operation(OpKind kind, Integer& a, const Integer& b, Number& into)
    {
        mpz_ptr out = a.get_mpz_t();
        const double a_limbs = limbs(a), b_limbs = limbs(b);
        switch (kind) {
        case OpKind::add:
        case OpKind::subtract:
            if (!charge(std::max(a_limbs, b_limbs)))
                return false;
            if (kind == OpKind::add)
                mpz_add(out, out, b.get_mpz_t());
            else
                mpz_sub(out, out, b.get_mpz_t());
            return within_bound(a);
        case OpKind::multiply: {
            if (sgn(a) == 0 || sgn(b) == 0) {
                a = 0;
                return true;
            }
            if ((a_limbs + b_limbs) * 64 > max_integer_bits &&
                bit_size(a) + bit_size(b) - 1 > max_integer_bits)
                return false;
            const double size = a_limbs + b_limbs;
            const double smaller = std::min(a_limbs, b_limbs);
            if (!charge(size * (1 + 5 * std::log2(smaller + 1))))
                return false;
            mpz_mul(out, out, b.get_mpz_t());
            return within_bound(a);
        }
        case OpKind::divide: {
            if (sgn(b) == 0)
                return false;
            const double numerator = std::max(a_limbs, b_limbs) + 2;
            const double divisor = b_limbs;
            if (!charge((numerator + divisor) * (2 + 10 * std::log2(divisor + 1))))
                return false;
            const std::optional<double> quotient = integer_quotient(a, b);
            if (!quotient)
                return false;
            into = Number::make_real(*quotient);
            return true;
        }
        case OpKind::floor_div: {
            if (sgn(b) == 0)
                return false;
            const double divisor = b_limbs;
            if (!charge((a_limbs + divisor) * (2 + 10 * std::log2(divisor + 1))))
                return false;
            mpz_fdiv_q(out, out, b.get_mpz_t());
            return true;
        }
        case OpKind::power:
            return integer_power(a, b, into);
        default:
            return false;
        }
    }

    bool integer_power(Integer& a, const Integer& b, Number& into)
    {
        if (sgn(b) < 0) {
            // A negative exponent makes both operands reals.
            Number exponent = Number::make_integer(b);
            if (!make_real(into) || !make_real(exponent))
                return false;
            const std::optional<double> result = real_power(into.real, exponent.real);
            if (!result)
                return false;
            into.real = *result;
            return true;
        }
        if (sgn(b) == 0) {
            a = 1;
            return true;
        }
        if (a == 0 || a == 1)
            return true;
        if (a == -1) {
            if (mpz_even_p(b.get_mpz_t()))
                a = 1;
            return true;
        }
        // |a| >= 2: the result has about b * log2|a| bits. Refuse it from
        // that estimate, before any of it is computed.
        if (!mpz_fits_ulong_p(b.get_mpz_t()) || bit_size(b) > 40)
            return false;
        const unsigned long exponent = mpz_get_ui(b.get_mpz_t());
        long binary_exponent = 0;
        const double mantissa = std::fabs(mpz_get_d_2exp(&binary_exponent, a.get_mpz_t()));
        const double log2_base = static_cast<double>(binary_exponent) + std::log2(mantissa);
        const double result_bits = static_cast<double>(exponent) * log2_base;
        if (result_bits >= static_cast<double>(max_integer_bits))
            return false;
        const double size = limbs(static_cast<std::size_t>(result_bits));
        // A power of a power of two is a shift; any other base costs repeated
        // squaring.
        const bool power_of_two = mpz_scan1(a.get_mpz_t(), 0) == bit_size(a) - 1;
        if (!charge(size * (power_of_two ? 4 : 1 + 8 * std::log2(size + 1))))
            return false;
        mpz_pow_ui(a.get_mpz_t(), a.get_mpz_t(), exponent);
        return within_bound(a);
    }

    // a op b for two reals; the result replaces `into`.
    static bool real_operation(OpKind kind, double a, double b, Number& into)
    {
        double result = 0;
        switch (kind) {
        case OpKind::add:
            result = a + b;
            break;
        case OpKind::subtract:
            result = a - b;
            break;
        case OpKind::multiply:
            result = a * b;
            break;
        case OpKind::divide:
            if (b == 0)
                return false;
            result = a / b;
            break;
        case OpKind::floor_div:
            if (b == 0)
                return false;
            result = real_floor_div(a, b);
            break;
        case OpKind::power: {
            const std::optional<double> power = real_power(a, b);
            if (!power)
                return false;
            result = *power;
            break;
        }
        default:
            return false;
        }
        into.real = result;
        return true;
    }

    std::string_view text;
    std::vector<Number> stack;
    double work = 0;
};

} // namespace

std::optional<Number> evaluate_expression(std::string_view text)
{
    const std::optional<std::vector<Token>> tokens = tokenize(text);
    if (!tokens)
        return std::nullopt;
    Parser parser(*tokens);
    if (!parser.expression())
        return std::nullopt;
    Machine machine(text);
    return machine.run(parser.program);
}

std::string outcome_text(const std::optional<Number>& outcome)
{
    if (!outcome)
        return " error ";
    return outcome->is_integer() ? integer_text(outcome->integer) : real_text(outcome->real);
}
