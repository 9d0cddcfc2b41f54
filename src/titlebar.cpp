// SPDX-License-Identifier: GPL-3.0-or-later
#include "titlebar.h"

#include "closebuttons.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int least_height = 30; // as tall as Qt's own Wayland title bar
constexpr int button_size = 22;
constexpr int icon_size = 22;
constexpr int edge_gap = 6;
// Where the buttons' centres stand, left of the bar's right edge: the close
// button where Qt's own title bar has it, the others next to it, maximise
// before minimise.
constexpr int close_centre_from_right = 17;
constexpr int button_step = 23;

// A title bar button: a glyph drawn in the text colour, on a light disc
// while the pointer is over it or it is held down.
class TitleButton : public QAbstractButton {
public:
    enum class Glyph { minimise, maximise, close };

    TitleButton(Glyph glyph, const QString& name, QWidget* parent)
        : QAbstractButton(parent), glyph(glyph)
    {
        setAccessibleName(name);
        setToolTip(name);
        // Clicking it must leave the keyboard where it is, and Tab skips it:
        // the window system's keys close and minimise a window.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setFixedSize(button_size, button_size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            QColor disc = palette().color(QPalette::WindowText);
            disc.setAlphaF(isDown() ? 0.25 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
        }
        QPen pen(palette().color(QPalette::WindowText), 2);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
        if (glyph == Glyph::minimise) {
            painter.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()));
        } else if (glyph == Glyph::maximise) {
            pen.setWidth(1);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            painter.drawLine(QPointF(box.left(), box.top() + 1.5),
                             QPointF(box.right(), box.top() + 1.5));
        } else {
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomLeft());
        }
    }

private:
    Glyph glyph;
};

} // namespace

TitleBar::TitleBar(QWidget* window, int buttons)
    : QWidget(window),
      minimise(buttons & minimise_button_shown
                   ? new TitleButton(TitleButton::Glyph::minimise, "Minimize", this)
                   : nullptr),
      maximise(buttons & maximise_button_shown
                   ? new TitleButton(TitleButton::Glyph::maximise, "Maximize", this)
                   : nullptr),
      close(new TitleButton(TitleButton::Glyph::close, "Close", this))
{
    setAccessibleName("Title bar");
    // The desktop's colours, as the title bars of the program's other
    // windows have, not the colours a tool gives its own window.
    const QPalette desktop = QApplication::palette();
    QPalette colours = palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
            colours.setColor(group, role, desktop.color(group, role));
    setPalette(colours);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setGeometry(0, 0, window->width(), height_for(font()));
    if (minimise)
        connect(minimise, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    if (maximise)
        connect(maximise, &QAbstractButton::clicked, this, &TitleBar::toggle_maximised);
    connect(close, &QAbstractButton::clicked, window, &QWidget::close);
    // It moves and closes a form behind a modal tool, as any title bar does.
    keep_working_while_blocked(this);
    // The title, the icon and whether the window is active are the window's.
    window->installEventFilter(this);
}

int TitleBar::height_for(const QFont& font)
{
    return std::max(least_height, QFontMetrics(font).height() + 12);
}

void TitleBar::resizeEvent(QResizeEvent*)
{
    const int middle = height() / 2;
    int centre = width() - close_centre_from_right;
    for (QAbstractButton* button : {close, maximise, minimise}) {
        if (!button)
            continue;
        button->move(centre - button_size / 2, middle - button_size / 2);
        centre -= button_step;
    }
}

void TitleBar::toggle_maximised()
{
    QWidget* shown = window();
    if (shown->isMaximized())
        shown->showNormal();
    else
        shown->showMaximized();
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QWidget* shown = window();
    const QRect icon_box(edge_gap, (height() - icon_size) / 2, icon_size, icon_size);
    shown->windowIcon().paint(&painter, icon_box);

    // The title is centred in the window where it fits between the icon and
    // the buttons, and shortened with an ellipsis where it does not.
    const int left = icon_box.right() + 1 + edge_gap;
    const int right = (minimise ? minimise : maximise ? maximise : close)->x() - edge_gap;
    const QFontMetrics metrics(font());
    const QString title = metrics.elidedText(shown->windowTitle(), Qt::ElideRight, right - left);
    const int text_width = metrics.horizontalAdvance(title);
    const int start =
        std::clamp((width() - text_width) / 2, left, std::max(left, right - text_width));
    QColor text = palette().color(QPalette::WindowText);
    if (!shown->isActiveWindow())
        text.setAlphaF(0.6);
    painter.setPen(text);
    painter.drawText(QRect(start, 0, right - start, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);

    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.2);
    painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The compositor moves the window with the pointer until the button is
    // released; no program on Wayland can place its window itself.
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
    event->accept();
}

// A double click on a title bar maximises in most desktops, where the
// window may be maximised; elsewhere it does nothing.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (maximise && event->button() == Qt::LeftButton)
        toggle_maximised();
    event->accept();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::ActivationChange:
            update();
            break;
        case QEvent::Resize:
            resize(window()->width(), height());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
