// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOption>

namespace {

QAccessibleInterface* program_accessible(const QString& class_name, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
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

private:
    static constexpr int focus_ring_width = 2;
};

// Holds a widget's own description while an announcement borrows it, and
// gives it back once the focus is elsewhere.
class Announcement : public QObject {
public:
    static constexpr const char* object_name = "kestrune_announcement";

    explicit Announcement(QWidget* target)
        : QObject(target), target(target), own(target->accessibleDescription())
    {
        setObjectName(object_name);
        // Given back after the focus event of the next widget has gone out,
        // so that a screen reader no longer counts the change as the focused
        // object's and stays silent about it.
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != this->target)
                QMetaObject::invokeMethod(
                    this, [this] { give_back(); }, Qt::QueuedConnection);
        });
    }

    static Announcement* of(const QWidget* widget)
    {
        return widget->findChild<Announcement*>(object_name, Qt::FindDirectChildrenOnly);
    }

    void say(const QString& text)
    {
        if (target->accessibleDescription() == text) {
            // Unchanged, so setAccessibleDescription would stay silent.
            QAccessibleEvent event(target, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        } else {
            target->setAccessibleDescription(text);
        }
    }

    QPointer<QWidget> target;
    QString own;

private:
    void give_back()
    {
        if (!target || parent() != target || QApplication::focusWidget() == target)
            return; // already given back, or the focus came back meanwhile
        QWidget* widget = target;
        setParent(nullptr);
        widget->setAccessibleDescription(own);
        deleteLater();
    }
};

} // namespace

void install_accessibility()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(program_accessible);
    QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
}

void announce(QWidget* context, const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = context->window()->focusWidget();
    if (!target)
        target = context;
    Announcement* announcement = Announcement::of(target);
    if (!announcement)
        announcement = new Announcement(target);
    announcement->say(text);
}

void set_accessible_description(QWidget* widget, const QString& description)
{
    if (Announcement* announcement = Announcement::of(widget))
        announcement->own = description;
    else
        widget->setAccessibleDescription(description);
}

QString own_accessible_description(const QWidget* widget)
{
    if (const Announcement* announcement = Announcement::of(widget))
        return announcement->own;
    return widget->accessibleDescription();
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
