// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's axis-range arithmetic, apart from the window: which value
// range shows a list of heights within what QCustomPlot's axes accept. It is
// pure arithmetic on doubles, tested without a widget, and the one place to
// change what heights the chart can show.
#include "chartrange.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

// The largest bound and the largest size of an axis range that QCustomPlot
// accepts: both must stay below QCPRange::maxRange, 1e250.
const double largest_range = std::nextafter(QCPRange::maxRange, 0.0);

// The heights from the lowest to the highest, 0 included; nothing for an
// infinite or NaN height, or one beyond +-1e250 that no range reaches.
std::optional<QCPRange> height_extent(const std::vector<double>& values)
{
    QCPRange extent(0.0, 0.0);
    for (double value : values) {
        if (!(std::fabs(value) <= QCPRange::maxRange))
            return std::nullopt;
        extent.lower = std::min(extent.lower, value);
        extent.upper = std::max(extent.upper, value);
    }
    return extent;
}

// For heights that are all zero (tiny ones are scaled first): a unit range
// on the sides where bars are.
QCPRange unit_range(const QCPRange& extent)
{
    if (extent.lower == 0 && extent.upper == 0)
        return {-range_margin, range_margin};
    return {extent.lower < 0 ? -1.0 : 0.0, extent.upper > 0 ? 1.0 : 0.0};
}

// A range no larger than this is too small for QCustomPlot's ticks; heights
// that all lie within it are scaled up.
constexpr double smallest_unscaled = 1e-200;

// Ticks on the scaled axis, labelled with what they stand for: the tick
// times 10 to the power `exponent`. The label is made from the tick's own
// decimal text with the exponent added to it, so that it stays exact where
// the product is no double (a height of 1e-320 has few digits left, one of
// 1e308 times ten has none).
class ScaledTicker : public QCPAxisTicker {
public:
    explicit ScaledTicker(int exponent) : exponent(exponent) {}

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar, int precision) override
    {
        if (tick == 0 || !std::isfinite(tick))
            return locale.toString(tick, 'g', precision);
        // d.ddddde+XX in the locale's characters.
        QString text = locale.toString(tick, 'e', std::max(precision - 1, 0));
        const QString e = locale.exponential();
        const qsizetype at = text.lastIndexOf(e, -1, Qt::CaseInsensitive);
        if (at < 0)
            return text;
        QString mantissa = text.left(at);
        const QString point = locale.decimalPoint();
        if (mantissa.contains(point)) {
            while (mantissa.endsWith(locale.zeroDigit()))
                mantissa.chop(locale.zeroDigit().size());
            if (mantissa.endsWith(point))
                mantissa.chop(point.size());
        }
        const int power = locale.toInt(text.mid(at + e.size())) + exponent;
        const QString sign = power < 0 ? locale.negativeSign() : locale.positiveSign();
        // Three digits or more: scaled axes are beyond 1e+249 or within 1e-200.
        return mantissa + e + sign + locale.toString(std::abs(power));
    }

private:
    int exponent;
};

} // namespace

int value_exponent(const std::vector<double>& values)
{
    double largest = 0;
    for (double value : values) {
        if (!std::isfinite(value))
            return 0;
        largest = std::max(largest, std::fabs(value));
    }
    if (largest == 0 || (largest > smallest_unscaled && largest <= QCPRange::maxRange))
        return 0;
    // The exponent of the largest height's leading digit: first from its
    // shortest decimal text (log10 may round 9.99...e-201 up to -200), then
    // put right where that text rounds up (a subnormal 9.9999e-321 reads
    // back from "1e-320").
    char text[32];
    const auto written =
        std::to_chars(std::begin(text), std::end(text), largest, std::chars_format::scientific);
    const char* e = std::find(std::begin(text), written.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), written.ptr, exponent);
    if (scaled_values({largest}, exponent).front() < 1)
        --exponent;
    return exponent;
}

std::vector<double> scaled_values(const std::vector<double>& values, int exponent)
{
    // In long double, where 10 to the power of any double's exponent and
    // every subnormal double are normal numbers: the heights come back as
    // doubles within a rounding or two, near enough for drawing (the labels
    // come from decimal text).
    static_assert(std::numeric_limits<long double>::max_exponent10 > 330 &&
                      std::numeric_limits<long double>::min_exponent10 < -330,
                  "scaling the heights needs a long double wider than a double");
    const long double factor = std::pow(10.0L, static_cast<long double>(-exponent));
    std::vector<double> scaled;
    scaled.reserve(values.size());
    for (double value : values)
        scaled.push_back(static_cast<double>(static_cast<long double>(value) * factor));
    return scaled;
}

QSharedPointer<QCPAxisTicker> value_ticker(int exponent)
{
    if (exponent == 0)
        return QSharedPointer<QCPAxisTicker>::create();
    return QSharedPointer<ScaledTicker>::create(exponent);
}

std::optional<QCPRange> value_range(const std::vector<double>& values)
{
    std::optional<QCPRange> range = height_extent(values);
    if (!range)
        return std::nullopt;
    if (!(range->size() > smallest_unscaled))
        range = unit_range(*range);
    const double span = range->size(); // at most 2e250: no overflow
    if (span >= largest_range) {
        *range *= largest_range / span;
    } else {
        const int open_ends = (range->lower < 0 ? 1 : 0) + (range->upper > 0 ? 1 : 0);
        const double margin = std::min(range_margin * span, (largest_range - span) / open_ends);
        if (range->lower < 0)
            range->lower -= margin;
        if (range->upper > 0)
            range->upper += margin;
    }
    // Rounding may leave the range a step too large for the chart.
    for (int step = 0; step < 4 && !QCPRange::validRange(*range); ++step)
        *range = QCPRange(std::nextafter(range->lower, 0.0), std::nextafter(range->upper, 0.0));
    if (!QCPRange::validRange(*range))
        return std::nullopt;
    return range;
}
