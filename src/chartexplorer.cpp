// SPDX-License-Identifier: GPL-3.0-or-later
#include "chartexplorer.h"

#include "accessibility.h"
#include "values.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// The most bars whose heights the chart's description lists one by one.
constexpr std::size_t listed_bars = 10;

// The narrowest and lowest a bar's mark is drawn, in pixels, and its line.
constexpr int least_mark = 5;
constexpr int mark_line = 2;

QCPBars* bars_of(QCustomPlot* chart)
{
    for (int i = 0; i < chart->plottableCount(); ++i)
        if (auto* bars = qobject_cast<QCPBars*>(chart->plottable(i)))
            return bars;
    return nullptr;
}

QString title_of(QCustomPlot* chart)
{
    QCPLayoutGrid* layout = chart->plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i)
        if (auto* title = qobject_cast<QCPTextElement*>(layout->elementAt(i)))
            return title->text();
    return {};
}

QString height_text(double value) { return QString::fromStdString(real_text(value)); }

} // namespace

ChartExplorer::ChartExplorer(QCustomPlot* chart) : QObject(chart), chart(chart)
{
    chart->installEventFilter(this);
}

ChartExplorer* explorer_of(QCustomPlot* chart)
{
    if (auto* explorer = chart->findChild<ChartExplorer*>(QString(), Qt::FindDirectChildrenOnly))
        return explorer;
    return new ChartExplorer(chart);
}

void ChartExplorer::set_bars(std::vector<double> heights, const QString& summary)
{
    values = std::move(heights);
    current = -1;
    chart->update();
    QStringList parts;
    const QString title = title_of(chart);
    const QString across = chart->xAxis->label();
    const QString up = chart->yAxis->label();
    if (!title.isEmpty())
        parts << title;
    if (!across.isEmpty() || !up.isEmpty())
        parts << QStringLiteral("%1 across, %2 up").arg(across, up);
    if (values.empty()) {
        parts << summary;
    } else if (values.size() <= listed_bars) {
        QStringList heights_said;
        for (double value : values)
            heights_said << height_text(value);
        parts << summary << "heights " + heights_said.join(", ");
    } else {
        parts.prepend(summary); // a large chart: what it holds comes first
    }
    if (!values.empty())
        parts << "Left and Right move from bar to bar";
    set_accessible_description(chart, parts.join("; "));
}

QString ChartExplorer::bar_text(int index) const
{
    if (index < 0 || index >= static_cast<int>(values.size()))
        return {};
    return QStringLiteral("bar %1 of %2: %3")
        .arg(index + 1)
        .arg(values.size())
        .arg(height_text(values[static_cast<std::size_t>(index)]));
}

QRect ChartExplorer::bar_rect(int index) const
{
    QCPBars* bars = bars_of(chart);
    if (!bars || index < 0 || index >= bars->data()->size() ||
        index >= static_cast<int>(values.size()))
        return {};
    const QCPBarsData& bar = *(bars->data()->constBegin() + index);
    const double half = bars->width() / 2;
    const double left = chart->xAxis->coordToPixel(bar.key - half);
    const double right = chart->xAxis->coordToPixel(bar.key + half);
    const double foot = chart->yAxis->coordToPixel(
        std::clamp(0.0, chart->yAxis->range().lower, chart->yAxis->range().upper));
    const double top = chart->yAxis->coordToPixel(bar.value);
    QRect rect = QRectF(QPointF(std::min(left, right), std::min(foot, top)),
                        QPointF(std::max(left, right), std::max(foot, top)))
                     .toAlignedRect();
    if (rect.width() < least_mark)
        rect.adjust(-(least_mark - rect.width()) / 2, 0, (least_mark - rect.width() + 1) / 2, 0);
    if (rect.height() < least_mark)
        rect.adjust(0, -(least_mark - rect.height()) / 2, 0, (least_mark - rect.height() + 1) / 2);
    return rect.intersected(
        chart->axisRect()->rect().adjusted(-mark_line, -mark_line, mark_line, mark_line));
}

int ChartExplorer::bar_at(const QPoint& point) const
{
    if (values.empty() || !chart->axisRect()->rect().contains(point))
        return -1;
    const double key = chart->xAxis->pixelToCoord(point.x());
    const auto n = static_cast<double>(values.size());
    const double nearest = std::clamp(std::round(key), 1.0, n);
    const int index = static_cast<int>(nearest) - 1;
    // The bar's own rectangle, widened to the mark's least size.
    return bar_rect(index).contains(point) ? index : -1;
}

void ChartExplorer::choose(int index)
{
    if (values.empty())
        return;
    current = std::clamp(index, 0, static_cast<int>(values.size()) - 1);
    chart->update();
    announce(chart, bar_text(current));
}

bool ChartExplorer::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (values.empty())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const int last = static_cast<int>(values.size()) - 1;
        switch (key->key()) {
        case Qt::Key_Right:
            choose(current < 0 ? 0 : current + 1);
            return true;
        case Qt::Key_Left:
            choose(current < 0 ? last : current - 1);
            return true;
        case Qt::Key_Home:
            choose(0);
            return true;
        case Qt::Key_End:
            choose(last);
            return true;
        default:
            return false;
        }
    }
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = bar_at(help->pos());
        if (index < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), bar_text(index), chart, bar_rect(index));
        return true;
    }
    case QEvent::FocusOut:
        chart->update();
        return false;
    case QEvent::Paint:
        if (painting || current < 0 || !chart->hasFocus())
            return false;
        paint_mark();
        return true;
    default:
        return false;
    }
}

// The chart paints first, then the mark goes over it: a ring in the text
// colour around the chosen bar, with a light inner ring so that it shows on
// the blue bar and on the white ground alike.
void ChartExplorer::paint_mark()
{
    painting = true;
    QPaintEvent repaint(chart->rect());
    QCoreApplication::sendEvent(chart, &repaint);
    painting = false;
    const QRect rect = bar_rect(current);
    if (rect.isEmpty())
        return;
    QPainter painter(chart);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(QColor(255, 140, 0), mark_line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(rect).adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(chart->palette().color(QPalette::WindowText), 1));
    painter.drawRect(rect.adjusted(-3, -3, 2, 2));
}
