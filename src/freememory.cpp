// SPDX-License-Identifier: GPL-3.0-or-later
#include "freememory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)

// Below this, what the C library keeps is a few megabytes at most.
constexpr qsizetype large_edit = 1 << 20;

// Hands the memory back when its event comes. The event is posted below the
// priority of a window's repaint request, so that the edit's frame is
// painted and shown first: handing back a large heap takes a while, and a
// zero timer would run before the paint.
class Giver : public QObject {
public:
    using QObject::QObject;

    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    bool pending = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != type())
            return QObject::event(event);
        pending = false;
        malloc_trim(0);
        return true;
    }
};

QPointer<Giver> giver;

#endif

} // namespace

void give_back_freed_memory(qsizetype characters)
{
#if defined(__GLIBC__)
    if (characters < large_edit || !QCoreApplication::instance())
        return;
    if (!giver)
        giver = new Giver(QCoreApplication::instance());
    if (giver->pending)
        return;
    // Once, after the edit's own events and its repaint: the copies they
    // make are freed by then.
    giver->pending = true;
    QCoreApplication::postEvent(giver, new QEvent(Giver::type()), Qt::LowEventPriority - 1);
#else
    Q_UNUSED(characters);
#endif
}
