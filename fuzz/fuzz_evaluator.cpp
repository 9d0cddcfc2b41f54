// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the expression evaluator: any byte string must give a
// number or a failure, with no crash and no sanitizer report, the same as
// the bytes read as UTF-16 code units give, and a number's text must read
// back as a finite value of the same kind.
#include "evaluator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Number> outcome = evaluate_expression(text);
    const std::string shown = outcome_text(outcome);
    // The same bytes as the UTF-16 text of a display (each byte one code
    // unit, so those outside ASCII are Latin-1 letters) give the same outcome.
    std::u16string wide(size, u'\0');
    std::transform(data, data + size, wide.begin(), [](std::uint8_t byte) { return byte; });
    if (outcome_text(evaluate_expression(std::u16string_view(wide))) != shown)
        std::abort();
    if (!outcome)
        return 0;
    // The evaluator keeps no state: the same text gives the same outcome.
    if (outcome_text(evaluate_expression(text)) != shown)
        std::abort();
    // A finite result left in the display evaluates to itself again.
    const bool finite = outcome->is_integer() || std::isfinite(outcome->real);
    if (finite && shown.size() < 100000) {
        const std::optional<Number> again = evaluate_expression(shown);
        if (!again || again->kind != outcome->kind || outcome_text(again) != shown)
            std::abort();
    }
    return 0;
}
