// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>
#include <utility>

// Shows every event of one object to `take` before the object sees it; an
// event for which `take` returns true goes no further. The filter is a child
// of the watched object, so it lives exactly as long as that object.
class EventFilter : public QObject {
public:
    EventFilter(QObject* object, std::function<bool(QEvent*)> decide)
        : QObject(object), target(object), take(std::move(decide))
    {
        object->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == target && take(event);
    }

private:
    QObject* target;
    std::function<bool(QEvent*)> take;
};

// Installs an EventFilter on `target`; it belongs to `target`.
inline void filter_events(QObject* target, std::function<bool(QEvent*)> take)
{
    new EventFilter(target, std::move(take));
}

// Runs `action` when Return or the keypad's Enter is pressed in `field`,
// whatever kind of widget the field is; the key goes no further. Other keys,
// and Enter with a modifier, reach the field as usual.
inline void on_enter_key(QObject* field, std::function<void()> action)
{
    filter_events(field, [act = std::move(action)](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        act();
        return true;
    });
}
