// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the registration form's e-mail check: every text gets
// a verdict, with no crash and no sanitizer report, in bounded time
// (libFuzzer's -timeout), also when the text is a megabyte long; a match
// always begins at the start of the text.
#include "form.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(const QString& text)
{
    const std::optional<QRegularExpressionMatch> match = RegistrationForm::is_valid_email(text);
    if (match && match->capturedStart() != 0)
        std::abort();
}

// The text repeated up to the length: on a long repetition of the right
// piece, a pattern that backtracks more than linearly takes far longer than
// the timeout.
QString repeated_to(const QString& text, qsizetype length)
{
    QString repeated;
    repeated.reserve(length + text.size());
    while (repeated.size() < length)
        repeated += text;
    return repeated;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<qsizetype>(size);
    // The bytes as UTF-8, the way typed or pasted text arrives...
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), length);
    check(text);
    // ...and as UTF-16 code units, which may hold unpaired surrogates.
    QString units(length / 2, Qt::Uninitialized);
    std::memcpy(units.data(), data, static_cast<std::size_t>(units.size()) * sizeof(QChar));
    check(units);
    // Repeated to 64 KiB, and one input in eight (by its length) to a
    // megabyte: every one to a megabyte would make the run 25 times slower.
    if (!text.isEmpty())
        check(repeated_to(text, size % 8 == 0 ? 1 << 20 : 1 << 16));
    return 0;
}
