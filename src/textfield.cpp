// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfield.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace {

// QLineEdit keeps two pixels free on either side of its text, and a text
// that leaves no pixel for the cursor after its end scrolls.
constexpr int line_margin = 2;
constexpr int cursor_width = 1;

// What the field's style takes from its width for the frame and the space
// inside it, measured as QLineEdit lays out its contents.
int frame_allowance(const QWidget* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = QRect(0, 0, 1000, 100);
    const auto* line = qobject_cast<const QLineEdit*>(field);
    const bool framed = !line || line->hasFrame();
    option.lineWidth =
        framed ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins text = line ? line->textMargins() : QMargins();
    return option.rect.width() - contents.width() + text.left() + text.right();
}

} // namespace

int characters_wide(const QFont& font, int characters)
{
    return characters * QFontMetrics(font).averageCharWidth();
}

void fit_text_field(QWidget* field, int characters, int extra)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setMaxLength(std::numeric_limits<int>::max());
    // The font's own average counts every glyph it has, narrow punctuation
    // included, and Qt rounds it down to whole pixels: in DejaVu Sans twenty
    // of them hold only three quarters of a twenty-letter address. What
    // people type (names, addresses, numbers) averages about a digit's
    // width, so a field measures its characters by the digit 0.
    const QFontMetricsF metrics(field->font());
    const qreal character =
        std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
    const int text_area = qCeil(characters * character) + 2 * line_margin + cursor_width;
    field->setFixedWidth(text_area + frame_allowance(field) + extra);
}
