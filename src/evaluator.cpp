// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluator.h"

#include "decimal.h"
#include "realmath.h"

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Evaluation runs in three steps: the text is cut into tokens, the tokens
// are parsed into a postfix program (recursive descent, one function per
// grammar level), and only then is the program computed on a value stack.
// A text that fails in the first two steps therefore costs no arithmetic,
// and computing needs no recursion whatever the nesting.

namespace {

using namespace evaluator_bounds;
namespace cost = evaluator_cost;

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

// An integer literal of two or more digits that begins with 0 and holds
// another digit (08, 012); zeros alone, as in 00, are fine.
bool has_leading_zero(std::string_view digits)
{
    return digits.size() > 1 && digits[0] == '0' &&
           digits.find_first_not_of('0') != std::string_view::npos;
}

// The number token that begins at `begin` with a digit or a point: a
// mantissa, then optionally a complete exponent. With a point or an exponent
// it is a real literal, otherwise an integer literal.
std::optional<Token> number_token(std::string_view text, std::size_t begin)
{
    const std::optional<std::size_t> mantissa_end = skip_mantissa(text, begin);
    if (!mantissa_end)
        return std::nullopt; // a point alone
    // An incomplete exponent does not belong to the number: its "e" is then a
    // character at which no token can begin.
    const std::size_t end = skip_exponent(text, *mantissa_end, "e").value_or(*mantissa_end);
    if (end > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt; // a text of over four gigabytes
    const std::string_view number = text.substr(begin, end - begin);
    const bool is_real = number.find_first_of(".e") != std::string_view::npos;
    if (!is_real && has_leading_zero(number))
        return std::nullopt;
    return Token{is_real ? TokenKind::real : TokenKind::integer, static_cast<std::uint32_t>(begin),
                 static_cast<std::uint32_t>(end - begin)};
}

struct Symbol {
    TokenKind kind;
    std::size_t length;
};

// The operator, parenthesis or function name at the start of `rest`, the
// longest that fits; nothing when no token can begin there.
std::optional<Symbol> symbol_token(std::string_view rest)
{
    static constexpr std::string_view sqrt_name = "math.sqrt";
    const bool doubled = rest.size() > 1 && rest[1] == rest[0];
    switch (rest[0]) {
    case '+':
        return Symbol{TokenKind::plus, 1};
    case '-':
        return Symbol{TokenKind::minus, 1};
    case '(':
        return Symbol{TokenKind::open, 1};
    case ')':
        return Symbol{TokenKind::close, 1};
    case '*':
        return doubled ? Symbol{TokenKind::power, 2} : Symbol{TokenKind::times, 1};
    case '/':
        return doubled ? Symbol{TokenKind::floor_div, 2} : Symbol{TokenKind::divide, 1};
    default:
        if (rest.starts_with(sqrt_name))
            return Symbol{TokenKind::sqrt, sqrt_name.size()};
        return std::nullopt;
    }
}

// Cuts the text into tokens, always taking the longest token that fits.
// Fails at a character where no token can begin, and on an integer literal
// with a leading zero.
std::optional<std::vector<Token>> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    tokens.reserve(text.size() + 1);
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (is_digit(c) || c == '.') {
            const std::optional<Token> number = number_token(text, at);
            if (!number)
                return std::nullopt;
            tokens.push_back(*number);
            at += number->length;
        } else {
            const std::optional<Symbol> symbol = symbol_token(text.substr(at));
            if (!symbol)
                return std::nullopt;
            tokens.push_back({symbol->kind, {}});
            at += symbol->length;
        }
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

double limbs(std::size_t bits)
{
    const std::size_t whole_limbs = bits / 64 + 1; // a limb is 64 bits; a part one counts whole
    return static_cast<double>(whole_limbs);
}

double limbs(const Integer& value) { return static_cast<double>(mpz_size(value.get_mpz_t()) + 1); }

bool within_bound(const Integer& value)
{
    return mpz_size(value.get_mpz_t()) < max_integer_bits / 64 ||
           bit_size(value) <= max_integer_bits;
}

// Whether the product of a and b, neither zero, can be within the size
// bound: it has bit_size(a) + bit_size(b) - 1 bits or one more.
bool product_within_bound(const Integer& a, const Integer& b)
{
    return (limbs(a) + limbs(b)) * 64 <= max_integer_bits ||
           bit_size(a) + bit_size(b) - 1 <= max_integer_bits;
}

// MPFR with the exponent range of a double, so that rounding to 53 bits also
// gives a double's overflow and (with mpfr_subnormalize) its subnormals.
// The exponent range is MPFR's state for the calling thread (Debian's MPFR
// keeps it thread-local: mpfr_buildopt_tls_p). The rounding is right only
// while nothing else on this thread changes the range between the
// constructor and round(); other MPFR users on the thread get their range
// back when this goes.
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
            if (size > 4 && !charge(cost::write_decimal(size)))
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
        if (!charge(cost::to_real(limbs(number.integer))))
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
            const double size =
                limbs(static_cast<std::size_t>(static_cast<double>(digits.size()) * 3.33));
            if (!charge(cost::read_decimal(size)))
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
            stack.push_back(Number::make_real(decimal_to_double(literal)));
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
            return make_real(x) && set_real(x, real_sqrt(x.real));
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
    // Each operation is charged its cost, then computed.
    bool integer_operation(OpKind kind, Integer& a, const Integer& b, Number& into)
    {
        mpz_ptr out = a.get_mpz_t();
        mpz_srcptr in = b.get_mpz_t();
        const double a_limbs = limbs(a), b_limbs = limbs(b);
        switch (kind) {
        case OpKind::add:
            if (!charge(cost::add(a_limbs, b_limbs)))
                return false;
            mpz_add(out, out, in);
            return within_bound(a);
        case OpKind::subtract:
            if (!charge(cost::add(a_limbs, b_limbs)))
                return false;
            mpz_sub(out, out, in);
            return within_bound(a);
        case OpKind::multiply:
            if (sgn(a) == 0 || sgn(b) == 0) {
                a = 0;
                return true;
            }
            if (!product_within_bound(a, b) || !charge(cost::multiply(a_limbs, b_limbs)))
                return false;
            mpz_mul(out, out, in);
            return within_bound(a);
        case OpKind::divide:
            if (sgn(b) == 0 || !charge(cost::divide(a_limbs, b_limbs)))
                return false;
            return set_real(into, integer_quotient(a, b));
        case OpKind::floor_div:
            if (sgn(b) == 0 || !charge(cost::floor_divide(a_limbs, b_limbs)))
                return false;
            mpz_fdiv_q(out, out, in);
            return true;
        case OpKind::power:
            return integer_power(a, b, into);
        default:
            return false;
        }
    }

    // The real result, or a failure when there is none.
    static bool set_real(Number& into, std::optional<double> real)
    {
        if (!real)
            return false;
        into = Number::make_real(*real);
        return true;
    }

    bool integer_power(Integer& a, const Integer& b, Number& into)
    {
        if (sgn(b) < 0) {
            // A negative exponent makes both operands reals.
            Number exponent = Number::make_integer(b);
            if (!make_real(into) || !make_real(exponent))
                return false;
            return set_real(into, real_power(into.real, exponent.real));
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
        if (!charge(cost::power(size, power_of_two)))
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
        case OpKind::power:
            return set_real(into, real_power(a, b));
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
