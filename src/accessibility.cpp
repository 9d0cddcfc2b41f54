// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOption>

#include <optional>

namespace {

// The object through which a window's announcements reach a screen reader:
// a notification, as a screen reader knows it, that the window holds for
// them. It covers nothing (no size), takes neither the focus nor the mouse,
// and paints nothing; each announcement gives it the text as its name and
// shows it anew, and a screen reader speaks a notification as it becomes
// showing, wherever the focus is. It stands in a status bar of the same
// kind (no size, nothing painted): Orca says the word "notification" before
// every notification but one of a status bar, and a word before every
// result is noise that five quick key presses turn into "notif... notif...".
constexpr const char* announcer_name = "kestrune_announcer";
constexpr const char* status_bar_name = "kestrune_status_bar";

// Where set_accessible_role keeps a widget's role.
constexpr const char* role_property = "kestrune_accessible_role";

QWidget* invisible_child(QWidget* parent, const char* name)
{
    auto* child = new QWidget(parent);
    child->setObjectName(name);
    child->setFocusPolicy(Qt::NoFocus);
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setGeometry(0, 0, 0, 0);
    return child;
}

QWidget* announcer_of(QWidget* window)
{
    QWidget* bar = window->findChild<QWidget*>(status_bar_name, Qt::FindDirectChildrenOnly);
    if (!bar) {
        bar = invisible_child(window, status_bar_name);
        bar->setProperty(role_property, QVariant::fromValue(QAccessible::StatusBar));
        bar->show();
    }
    auto* announcer = bar->findChild<QWidget*>(announcer_name, Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = invisible_child(bar, announcer_name);
        announcer->hide();
    }
    return announcer;
}

} // namespace

QAccessibleInterface* role_accessible(const QString& class_name, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->objectName() == QLatin1String(announcer_name))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (const QVariant role = widget->property(role_property); role.isValid())
        return new QAccessibleWidget(widget, role.value<QAccessible::Role>());
    // The launcher and the tool windows are plain QWidgets; dialogs, menus
    // and pop-ups keep the toolkit's own roles.
    if (class_name == QLatin1String("QWidget") && widget->isWindow() &&
        widget->windowType() == Qt::Window)
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (class_name == QLatin1String("ControlGroup"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (object->inherits("QCustomPlot"))
        return new QAccessibleWidget(widget, QAccessible::Chart);
    return nullptr;
}

namespace {

// The width of the focus ring, in pixels.
constexpr int focus_ring_width = 2;

// The toolkit's style, with a focus mark that can be seen: where the style
// would draw its faint focus rectangle (on a button, a radio or check
// button), a solid ring of the text colour two pixels wide, which stands out
// from a light or dark background by far more than 3 : 1. As in the style
// itself, it shows when the focus came from the keyboard. A widget whose
// style sheet marks its focus itself (the keys, "Submit") gets no second mark.
class FocusMarkStyle : public QProxyStyle {
public:
    explicit FocusMarkStyle(const QString& base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (!(option->state & State_KeyboardFocusChange) ||
            (widget && widget->styleSheet().contains(QLatin1String(":focus"))))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.color(QPalette::WindowText), focus_ring_width,
                             Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

    // The style marks a push button's focus only by a tinted outline, which
    // it draws with or without a keyboard; the ring goes inside it.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus))
            return;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
};

// Draws the focus ring over a widget that paints itself whole, after it has
// painted, while it has the focus: the same ring as the style's, in the
// widget's text colour.
class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            widget->update();
            return false;
        case QEvent::Paint:
            break;
        default:
            return false;
        }
        if (painting || !widget->hasFocus())
            return false;
        painting = true; // lets the widget's own painting through this filter
        QCoreApplication::sendEvent(widget, event);
        painting = false;
        QPainter painter(widget);
        painter.setPen(QPen(widget->palette().color(QPalette::WindowText), focus_ring_width,
                            Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
        return true;
    }

private:
    bool painting = false;
};

} // namespace

// Found in one pass over the text: the display may hold a million digits.
std::optional<qsizetype> digits_of_number(QStringView text)
{
    qsizetype at = 0;
    qsizetype digits = 0;
    const auto skip_sign = [&] {
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            ++at;
    };
    const auto skip_digits = [&] {
        const qsizetype from = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        digits += at - from;
        return at > from;
    };
    skip_sign();
    if (!skip_digits())
        return std::nullopt;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        skip_digits();
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        skip_sign();
        if (!skip_digits())
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return digits;
}

void install_focus_mark_style()
{
    QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
}

void announce(QWidget* context, const QString& text)
{
    QWidget* announcer = announcer_of(context->window());
    // Hidden first, so that it becomes showing again even when the last
    // announcement is still up, and said again when the text is the same.
    announcer->hide();
    announcer->setAccessibleName(text);
    announcer->show();
}

void set_accessible_role(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(role_property, QVariant::fromValue(role));
}

void reach_by_tab(QWidget* widget)
{
    widget->setFocusPolicy(Qt::TabFocus);
    new FocusRing(widget);
}

QString spoken_text(const QString& text)
{
    return spoken_text(text, text.size() > spoken_length ? digits_of_number(text) : std::nullopt);
}

QString spoken_text(const QString& text, std::optional<qsizetype> digits)
{
    constexpr int spoken_start = 20; // how much of a longer text is spoken
    if (text.isEmpty())
        return QStringLiteral("empty");
    if (text.size() <= spoken_length)
        return text;
    if (digits)
        return QStringLiteral("a number of %1 digits, beginning %2")
            .arg(*digits)
            .arg(text.left(spoken_start));
    return QStringLiteral("a text of %1 characters, beginning %2")
        .arg(text.size())
        .arg(text.left(spoken_start));
}

void set_accessible_description(QWidget* widget, const QString& description)
{
    widget->setAccessibleDescription(description);
}

ControlGroup::ControlGroup(const QString& name, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(name);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    follow_children();
}

bool ControlGroup::event(QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
        follow_children();
    } else if (event->type() == QEvent::ChildRemoved) {
        follow_children();
    }
    return QWidget::event(event);
}

bool ControlGroup::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parent())
            setGeometry(parentWidget()->rect());
        follow_children();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        follow_children();
        break;
    default:
        break;
    }
    return false;
}

// The mask is where the children stand: the mouse reaches the parent's other
// widgets everywhere else.
void ControlGroup::follow_children()
{
    QRegion region;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            region += child->geometry();
    if (region.isEmpty())
        region = QRect(0, 0, 1, 1); // an empty mask would mean no mask at all
    setMask(region);
}
