// SPDX-License-Identifier: GPL-3.0-or-later
#include "evaluator.h"

#include "decimal.h"
#include "realmath.h"

#include <mpfr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

// Evaluation runs in three steps: the text is cut into tokens, the tokens
// are parsed into a postfix program (recursive descent, one function per
// grammar level), and only then is the program computed on a value stack.
// A text that fails in the first two steps therefore costs no arithmetic,
// and computing needs no recursion whatever the nesting.
//
// A text may be megabytes long, so the evaluation keeps little per
// character: the parser asks for one token at a time, and the program is one
// byte per operation. A literal's digits stay in the text: postfix keeps the
// operands in the order in which they are written, so the machine finds each
// literal by reading on from the previous one. Integers are computed in a
// machine word until a result would overflow it; only then does GMP take
// over. Running out of memory anywhere is a failure like any other.

namespace {

using namespace evaluator_bounds;
namespace cost = evaluator_cost;

// ---------------------------------------------------------------- memory

// GMP ends the process when an allocation fails. These allocate alike but
// throw std::bad_alloc instead, which evaluate_expression turns into a
// failure. They use malloc, realloc and free, as GMP's own functions do, so
// integers made before they were installed stay valid. GMP keeps each
// integer whole when an allocation fails (it reallocates before it releases
// anything); the scratch space of the interrupted operation is lost.
void* gmp_allocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* gmp_reallocate(void* block, std::size_t /*old_size*/, std::size_t size)
{
    void* moved = std::realloc(block, size);
    if (moved == nullptr)
        throw std::bad_alloc();
    return moved;
}

void gmp_release(void* block, std::size_t /*size*/) { std::free(block); }

void let_gmp_allocation_failures_throw()
{
    static const bool installed = [] {
        mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_release);
        return true;
    }();
    (void)installed;
}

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
    end,       // after the last token
    invalid    // a character at which no token can begin, or 08
};

constexpr std::string_view sqrt_name = "math.sqrt";

// An integer literal of two or more digits that begins with 0 and holds
// another digit (08, 012); zeros alone, as in 00, are fine.
bool has_leading_zero(std::string_view digits)
{
    return digits.size() > 1 && digits[0] == '0' &&
           digits.find_first_not_of('0') != std::string_view::npos;
}

struct NumberScan {
    std::size_t end; // where the number began when there is none
    bool real;       // with a point or an exponent
};

// The rest of scan_number, for a number with a point or an "e" after its
// first digits, or none.
NumberScan scan_fraction_and_exponent(std::string_view text, std::size_t begin,
                                      std::size_t digits_end)
{
    const std::optional<std::size_t> mantissa_end = skip_mantissa(text, begin);
    if (!mantissa_end)
        return {begin, false};
    const std::size_t end = skip_exponent(text, *mantissa_end, "e").value_or(*mantissa_end);
    return {end, end != digits_end};
}

// The number that begins at `begin` with a digit or a point: a mantissa,
// then optionally an exponent. An incomplete exponent does not belong to the
// number (its "e" is then a character at which no token can begin). A point
// alone is no number.
inline NumberScan scan_number(std::string_view text, std::size_t begin)
{
    const std::size_t digits_end = skip_digits(text, begin);
    // Most numbers are digits alone, ended by the end of the text or by a
    // character other than a point or an "e".
    if (digits_end > begin &&
        (digits_end == text.size() || (text[digits_end] != '.' && text[digits_end] != 'e')))
        return {digits_end, false};
    return scan_fraction_and_exponent(text, begin, digits_end);
}

// Cuts the text into tokens one at a time, always taking the longest token
// that fits: ** is power, not two multiplications, and // floor division.
// Spaces and tabs only separate tokens.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text(text) {}

    TokenKind next()
    {
        for (;; ++at) {
            if (at == text.size())
                return TokenKind::end;
            switch (text[at]) {
            case ' ':
            case '\t':
                continue;
            case '+':
                return single(TokenKind::plus);
            case '-':
                return single(TokenKind::minus);
            case '(':
                return single(TokenKind::open);
            case ')':
                return single(TokenKind::close);
            case '*':
                return doubled() ? TokenKind::power : single(TokenKind::times);
            case '/':
                return doubled() ? TokenKind::floor_div : single(TokenKind::divide);
            case 'm':
                if (!text.substr(at).starts_with(sqrt_name))
                    return TokenKind::invalid;
                at += sqrt_name.size();
                return TokenKind::sqrt;
            default:
                if (is_digit(text[at]) || text[at] == '.')
                    return number();
                return TokenKind::invalid;
            }
        }
    }

private:
    TokenKind single(TokenKind kind)
    {
        ++at;
        return kind;
    }

    // Whether the character at `at` is doubled; if so, both are taken.
    bool doubled()
    {
        if (at + 1 >= text.size() || text[at + 1] != text[at])
            return false;
        at += 2;
        return true;
    }

    // With a point or an exponent a real literal, otherwise an integer
    // literal, which must not begin with a zero followed by other digits.
    TokenKind number()
    {
        const std::size_t begin = at;
        const NumberScan number = scan_number(text, begin);
        if (number.end == begin)
            return TokenKind::invalid; // a point alone
        at = number.end;
        if (number.real)
            return TokenKind::real;
        return has_leading_zero(text.substr(begin, at - begin)) ? TokenKind::invalid
                                                                : TokenKind::integer;
    }

    std::string_view text;
    std::size_t at = 0;
};

// ---------------------------------------------------------------- grammar

enum class OpKind : std::uint8_t {
    integer, // the next literal of the text, an integer
    real,    // the next literal of the text, a real
    negate,
    add,
    subtract,
    multiply,
    divide,
    floor_div,
    power,
    sqrt
};

// Parses the text into a postfix program. Each function reads one level of
// the grammar, loosest first; signs, powers and parentheses recurse through
// `factor`, which counts the nesting and stops at its bound.
class Parser {
public:
    explicit Parser(std::string_view text) : lexer(text)
    {
        // Every operation comes from a token of at least one character, so
        // the program never outgrows this.
        program.reserve(text.size());
        current = lexer.next();
    }

    // expression := sum END
    bool expression() { return sum() && current == TokenKind::end; }

    std::vector<OpKind> program;

private:
    bool accept(TokenKind kind)
    {
        if (current != kind)
            return false;
        current = lexer.next();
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
            program.push_back(op);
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
            program.push_back(op);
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
            program.push_back(OpKind::negate);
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
        program.push_back(OpKind::power);
        return true;
    }

    // primary := NUMBER | "(" sum ")" | "math.sqrt" "(" sum ")"
    bool primary()
    {
        switch (current) {
        case TokenKind::integer:
        case TokenKind::real:
            program.push_back(current == TokenKind::integer ? OpKind::integer : OpKind::real);
            current = lexer.next();
            return true;
        case TokenKind::open:
            current = lexer.next();
            return sum() && accept(TokenKind::close);
        case TokenKind::sqrt:
            current = lexer.next();
            if (!accept(TokenKind::open) || !sum() || !accept(TokenKind::close))
                return false;
            program.push_back(OpKind::sqrt);
            return true;
        default:
            return false;
        }
    }

    Lexer lexer;
    TokenKind current;
    int depth = 0;
};

// The literals of a text that has been parsed, one after the other in the
// order in which they are written.
class Literals {
public:
    explicit Literals(std::string_view text) : text(text) {}

    std::string_view next()
    {
        // Between two literals stand only spaces, tabs, operators,
        // parentheses and the name math.sqrt, whose point begins no literal.
        while (at < text.size() && !is_digit(text[at]) && text[at] != '.')
            at += text[at] == 'm' ? sqrt_name.size() : 1;
        const std::size_t begin = std::min(at, text.size());
        at = scan_number(text, begin).end;
        return text.substr(begin, at - begin);
    }

private:
    std::string_view text;
    std::size_t at = 0;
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
        // First the one step that can run out of memory, so that a failure
        // leaves the exponent range as it was.
        mpfr_init2(value, 53);
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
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

// A number on the machine's stack: an integer in a machine word while it
// fits one, an integer of GMP, or a real.
struct Value {
    enum class Kind : std::uint8_t { small, big, real };

    Kind kind = Kind::small;
    long small = 0;  // the value when kind is small
    double real = 0; // the value when kind is real
    Integer big;     // the value when kind is big
};

static_assert(std::numeric_limits<long>::digits == 63, "a machine word of 64 bits");

// The machine's stack. A value that is taken off keeps its place, and an
// integer's memory with it, for the next value put on: most values are
// small integers, which then cost no allocation at all.
class ValueStack {
public:
    Value& push()
    {
        if (count == values.size())
            values.emplace_back();
        Value& value = values[count++];
        value.kind = Value::Kind::small;
        value.small = 0;
        return value;
    }
    void pop() { --count; }
    Value& top() { return values[count - 1]; }
    Value& below_top() { return values[count - 2]; }

private:
    std::vector<Value> values;
    std::size_t count = 0;
};

// Whether both values lie within 2^53 of zero, where a double holds them
// exactly: their quotient in double arithmetic is then correctly rounded.
bool exact_in_double(long a, long b)
{
    constexpr long limit = 1L << 53;
    return a >= -limit && a <= limit && b >= -limit && b <= limit;
}

// Computes a postfix program on a stack of numbers. Every integer operation
// of GMP is charged its estimated cost before it runs, so that no evaluation
// runs for long; the first failure ends the computation.
class Machine {
public:
    explicit Machine(std::string_view text) : literals(text) {}

    std::optional<Number> run(const std::vector<OpKind>& program)
    {
        for (const OpKind op : program)
            if (!step(op))
                return std::nullopt;
        Value& result = stack.top();
        switch (result.kind) {
        case Value::Kind::small:
            return Number::make_integer(Integer(result.small));
        case Value::Kind::real:
            return Number::make_real(result.real);
        case Value::Kind::big:
            break;
        }
        // Writing a large integer's digits costs more than computing it;
        // it is part of the evaluation's cost.
        const double size = limbs(result.big);
        if (size > 4 && !charge(cost::write_decimal(size)))
            return std::nullopt;
        return Number::make_integer(std::move(result.big));
    }

private:
    bool charge(double cost)
    {
        work += cost;
        return work <= max_work;
    }

    static void make_big(Value& value)
    {
        if (value.kind != Value::Kind::small)
            return;
        value.big = value.small;
        value.kind = Value::Kind::big;
    }

    // An integer of GMP goes back into a machine word when it fits one.
    static void make_small_if_fits(Value& value)
    {
        if (value.kind != Value::Kind::big || !mpz_fits_slong_p(value.big.get_mpz_t()))
            return;
        value.small = mpz_get_si(value.big.get_mpz_t());
        value.kind = Value::Kind::small;
    }

    static void set_real(Value& value, double real)
    {
        value.kind = Value::Kind::real;
        value.real = real;
    }

    // The real result, or a failure when there is none.
    static bool set_real(Value& value, std::optional<double> real)
    {
        if (!real)
            return false;
        set_real(value, *real);
        return true;
    }

    // Makes the number a real; fails for an integer too large for a double.
    bool make_real(Value& value)
    {
        switch (value.kind) {
        case Value::Kind::real:
            return true;
        case Value::Kind::small:
            // Rounds to nearest, ties to even, as a conversion must.
            set_real(value, static_cast<double>(value.small));
            return true;
        case Value::Kind::big:
            break;
        }
        if (!charge(cost::to_real(limbs(value.big))))
            return false;
        return set_real(value, integer_to_real(value.big));
    }

    bool integer_literal(std::string_view digits)
    {
        Value& value = stack.push();
        if (digits.size() <= 18) { // below 10^18, within a machine word
            for (const char digit : digits)
                value.small = value.small * 10 + (digit - '0');
            return true;
        }
        if (digits.find_first_not_of('0') == std::string_view::npos)
            return true; // zeros alone
        // n digits hold more than (n - 1) * 3.32 bits: a literal that cannot
        // fit is refused unread.
        if (static_cast<double>(digits.size() - 1) * 3.32 > max_integer_bits)
            return false;
        const double size =
            limbs(static_cast<std::size_t>(static_cast<double>(digits.size()) * 3.33));
        if (!charge(cost::read_decimal(size)))
            return false;
        value.kind = Value::Kind::big;
        value.big.set_str(std::string(digits), 10);
        make_small_if_fits(value);
        return value.kind == Value::Kind::small || within_bound(value.big);
    }

    static void negate(Value& value)
    {
        switch (value.kind) {
        case Value::Kind::small:
            if (value.small != LONG_MIN) {
                value.small = -value.small;
                return;
            }
            make_big(value);
            [[fallthrough]];
        case Value::Kind::big:
            mpz_neg(value.big.get_mpz_t(), value.big.get_mpz_t());
            make_small_if_fits(value);
            return;
        case Value::Kind::real:
            value.real = -value.real;
            return;
        }
    }

    bool step(OpKind op)
    {
        switch (op) {
        case OpKind::integer:
            return integer_literal(literals.next());
        case OpKind::real:
            set_real(stack.push(), decimal_to_double(literals.next()));
            return true;
        case OpKind::negate:
            negate(stack.top());
            return true;
        case OpKind::sqrt: {
            Value& x = stack.top();
            return make_real(x) && set_real(x, real_sqrt(x.real));
        }
        default:
            break;
        }
        const bool ok = binary_operation(op, stack.below_top(), stack.top());
        stack.pop();
        return ok;
    }

    // a op b; the result replaces a.
    bool binary_operation(OpKind op, Value& a, Value& b)
    {
        if (a.kind == Value::Kind::real || b.kind == Value::Kind::real) {
            if (!make_real(a) || !make_real(b))
                return false;
            return real_operation(op, a.real, b.real, a);
        }
        if (a.kind == Value::Kind::small && b.kind == Value::Kind::small)
            if (const std::optional<bool> done = small_operation(op, a, b.small))
                return *done;
        make_big(a);
        make_big(b);
        const bool ok = integer_operation(op, a.big, b.big, a);
        make_small_if_fits(a);
        return ok;
    }

    // a op b in machine words, the result replacing a; nothing when the
    // result would not fit, or the operation is one left to GMP.
    static std::optional<bool> small_operation(OpKind op, Value& a, long b)
    {
        long result = 0;
        switch (op) {
        case OpKind::add:
            if (__builtin_add_overflow(a.small, b, &result))
                return std::nullopt;
            break;
        case OpKind::subtract:
            if (__builtin_sub_overflow(a.small, b, &result))
                return std::nullopt;
            break;
        case OpKind::multiply:
            if (__builtin_mul_overflow(a.small, b, &result))
                return std::nullopt;
            break;
        case OpKind::floor_div:
            if (b == 0)
                return false;
            if (a.small == LONG_MIN && b == -1)
                return std::nullopt;
            result = a.small / b;
            if (a.small % b != 0 && (a.small < 0) != (b < 0))
                --result; // toward minus infinity
            break;
        case OpKind::divide:
            if (b == 0)
                return false;
            if (!exact_in_double(a.small, b))
                return std::nullopt;
            // 0 / -5 is -0.0, as the division of doubles gives it.
            set_real(a, static_cast<double>(a.small) / static_cast<double>(b));
            return true;
        default:
            return std::nullopt;
        }
        a.small = result;
        return true;
    }

    // a op b for two integers; the result replaces `into`, which holds a.
    // Each operation is charged its cost, then computed.
    bool integer_operation(OpKind kind, Integer& a, const Integer& b, Value& into)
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

    bool integer_power(Integer& a, const Integer& b, Value& into)
    {
        if (sgn(b) < 0) {
            // A negative exponent makes both operands reals.
            Value exponent;
            exponent.kind = Value::Kind::big;
            exponent.big = b;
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
    static bool real_operation(OpKind kind, double a, double b, Value& into)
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
        set_real(into, result);
        return true;
    }

    Literals literals;
    ValueStack stack;
    double work = 0;
};

} // namespace

std::optional<Number> evaluate_expression(std::string_view text)
{
    let_gmp_allocation_failures_throw();
    try {
        Parser parser(text);
        if (!parser.expression())
            return std::nullopt;
        Machine machine(text);
        return machine.run(parser.program);
    } catch (const std::bad_alloc&) {
        return std::nullopt; // out of memory, wherever it happened
    }
}

std::optional<Number> evaluate_expression(std::u16string_view text)
{
    try {
        // Tokens are made of ASCII characters only. Every other code unit
        // becomes a byte at which no token can begin, so the outcome is that
        // of the text itself, and the copy is no longer than the text.
        std::string narrow(text.size(), '\0');
        std::transform(text.begin(), text.end(), narrow.begin(),
                       [](char16_t c) { return c < 0x80 ? static_cast<char>(c) : '\x80'; });
        return evaluate_expression(std::string_view(narrow));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string outcome_text(const std::optional<Number>& outcome)
{
    constexpr const char* error = " error "; // too short to need memory of its own
    if (!outcome)
        return error;
    let_gmp_allocation_failures_throw();
    try {
        return outcome->is_integer() ? integer_text(outcome->integer) : real_text(outcome->real);
    } catch (const std::bad_alloc&) {
        return error;
    }
}
