// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfield.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace {

constexpr int text_margin = 2; // a line edit's own space beside its text

} // namespace

int characters_wide(const QFont& font, int characters)
{
    return characters * QFontMetrics(font).averageCharWidth();
}

void fit_text_field(QWidget* field, int characters, int extra)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setMaxLength(std::numeric_limits<int>::max());
    QStyleOptionFrame frame;
    frame.initFrom(field);
    const int frame_width =
        field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
    field->setFixedWidth(characters_wide(field->font(), characters) +
                         2 * (frame_width + text_margin) + extra);
}
