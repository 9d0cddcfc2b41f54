// SPDX-License-Identifier: GPL-3.0-or-later
#include "paintcanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QtMath>
#include <qdrawutil.h>

#include <cstddef>
#include <utility>

PaintCanvas::PaintCanvas(QSize area, const QColor& background, QWidget* parent)
    : QWidget(parent), area(area), fill(background)
{
    border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    ring = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    cache = QImage(cache_size(devicePixelRatioF()), QImage::Format_RGB32);
    cache.setDevicePixelRatio(devicePixelRatioF());
    cache.fill(fill);
}

QSize PaintCanvas::cache_size(qreal ratio) const
{
    return QSize(qCeil(area.width() * ratio), qCeil(area.height() * ratio));
}

QSize PaintCanvas::sizeHint() const { return area + QSize(2 * inset(), 2 * inset()); }

QSize PaintCanvas::minimumSizeHint() const { return sizeHint(); }

void PaintCanvas::set_background(const QColor& color)
{
    fill = color;
    rebuild_cache();
    update();
}

QRect PaintCanvas::add_line(const Segment& segment)
{
    segments.push_back(segment);
    paint_into_cache(segment);
    // Only the pixels the new line can touch need to reach the screen.
    const int reach = segment.width / 2 + 2;
    const QRect touched = QRect(segment.start, segment.end)
                              .normalized()
                              .adjusted(-reach, -reach, reach, reach)
                              .intersected(drawing_area());
    if (!touched.isEmpty())
        update(touched);
    return touched;
}

void PaintCanvas::delete_all()
{
    // A stroke under way when the canvas is cleared ends there; what it
    // draws afterwards is a stroke of its own.
    const bool stroke_open = stroke_start.has_value();
    if (stroke_open)
        end_stroke();
    if (!segments.empty()) {
        Edit clearing{Edit::clearing, 0, std::move(segments)};
        segments = {};
        record(std::move(clearing));
    }
    cache.fill(fill);
    update(drawing_area());
    if (stroke_open)
        begin_stroke();
}

void PaintCanvas::begin_stroke()
{
    end_stroke(); // one whose release never came
    stroke_start = segments.size();
}

void PaintCanvas::end_stroke()
{
    if (!stroke_start)
        return;
    const std::size_t count = segments.size() - *stroke_start;
    stroke_start.reset();
    if (count > 0)
        record({Edit::stroke, count, {}});
}

void PaintCanvas::record(Edit edit)
{
    done.push_back(std::move(edit));
    undone.clear();
    undone.shrink_to_fit();
}

bool PaintCanvas::undo()
{
    if (done.empty() || stroke_start)
        return false;
    Edit edit = std::move(done.back());
    done.pop_back();
    if (edit.kind == Edit::stroke) {
        const auto first = segments.end() - static_cast<std::ptrdiff_t>(edit.count);
        edit.held.assign(first, segments.end());
        segments.erase(first, segments.end());
    } else {
        // Every edit after the clearing has been taken back already, so
        // the list is empty again, as the clearing left it.
        segments = std::move(edit.held);
        edit.held = {};
    }
    undone.push_back(std::move(edit));
    // Items cannot be taken out of the painted cache: it is painted anew.
    rebuild_cache();
    update(drawing_area());
    return true;
}

bool PaintCanvas::redo()
{
    if (undone.empty() || stroke_start)
        return false;
    Edit edit = std::move(undone.back());
    undone.pop_back();
    if (edit.kind == Edit::stroke) {
        for (const Segment& segment : edit.held) {
            segments.push_back(segment);
            paint_into_cache(segment);
        }
        edit.held = {};
    } else {
        edit.held = std::move(segments);
        segments = {};
        cache.fill(fill);
    }
    done.push_back(std::move(edit));
    update(drawing_area());
    return true;
}

void PaintCanvas::paint_into_cache(const Segment& segment)
{
    QPainter painter(&cache);
    painter.translate(-inset(), -inset());
    painter.setPen(QPen(segment.color, segment.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(segment.start, segment.end);
}

void PaintCanvas::rebuild_cache()
{
    // The cache holds one pixel per device pixel of the screen the canvas is
    // on, so that strokes are drawn at the screen's own resolution rather
    // than drawn once and enlarged.
    const qreal ratio = devicePixelRatioF();
    if (cache.size() != cache_size(ratio) || cache.devicePixelRatio() != ratio) {
        cache = QImage(cache_size(ratio), QImage::Format_RGB32);
        cache.setDevicePixelRatio(ratio);
    }
    cache.fill(fill);
    QPainter painter(&cache);
    painter.translate(-inset(), -inset());
    // Neighbouring items of one pen go to the painter together, in order,
    // so a later item still covers an earlier one.
    std::vector<QLine> run;
    for (std::size_t first = 0; first < segments.size();) {
        const Segment& pen = segments[first];
        run.clear();
        std::size_t next = first;
        for (; next < segments.size() && segments[next].width == pen.width &&
               segments[next].color == pen.color;
             ++next)
            run.emplace_back(segments[next].start, segments[next].end);
        painter.setPen(QPen(pen.color, pen.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawLines(run.data(), static_cast<int>(run.size()));
        first = next;
    }
}

void PaintCanvas::paintEvent(QPaintEvent* event)
{
    // Moved to a screen of another scale: the cache is drawn anew at it.
    if (cache.devicePixelRatio() != devicePixelRatioF())
        rebuild_cache();
    QPainter painter(this);
    if (!drawing_area().contains(event->rect()))
        painter.fillRect(rect(), palette().color(QPalette::Window));
    paint(painter, event->rect(), hasFocus());
}

void PaintCanvas::paint(QPainter& painter, const QRect& exposed, bool focused) const
{
    const QRect outer(QPoint(0, 0), sizeHint());
    const QRect area_rect = drawing_area();
    if (!area_rect.contains(exposed)) {
        // The focus ring takes the window's background until the canvas has
        // keyboard focus, then the highlight colour; inside it, a sunken border.
        const QColor ring_color =
            focused ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window);
        painter.fillRect(outer, ring_color);
        qDrawShadePanel(&painter, outer.adjusted(ring, ring, -ring, -ring), palette(), true,
                        border);
    }
    const QRect target = exposed.intersected(area_rect);
    if (!target.isEmpty()) {
        // The source rectangle is in the cache's device pixels.
        const qreal ratio = cache.devicePixelRatio();
        const QRectF source(QPointF(target.topLeft() - area_rect.topLeft()) * ratio,
                            QSizeF(target.size()) * ratio);
        painter.drawImage(QRectF(target), cache, source);
    }
}

QImage PaintCanvas::rendered(bool focused)
{
    const qreal ratio = devicePixelRatioF();
    if (cache.devicePixelRatio() != ratio)
        rebuild_cache();
    const QSize size = sizeHint();
    QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paint(painter, QRect(QPoint(0, 0), size), focused);
    painter.end();
    return image;
}

void PaintCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit left_pressed(event->position().toPoint());
}

void PaintCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        emit left_moved(event->position().toPoint());
}

void PaintCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit left_released(event->position().toPoint());
}
