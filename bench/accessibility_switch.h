// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Accessibility on or off for one benchmark run, as a screen reader turns it
// on: the platform's accessibility made active, so that widgets build their
// accessible events, and `reader` in the place of the bridge that reads them.
// (QAccessible::setActive only tells its observers; QAccessible::isActive,
// which every widget asks before it builds an event, stays false.)

#include <QAccessible>
#include <benchmark/benchmark.h>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

class AccessibilitySwitch {
public:
    AccessibilitySwitch(bool on, QAccessible::UpdateHandler reader)
        : platform(QGuiApplicationPrivate::platformIntegration()->accessibility())
    {
        QAccessible::installUpdateHandler(on ? reader : nullptr);
        if (platform)
            platform->setActive(on);
    }
    AccessibilitySwitch(const AccessibilitySwitch&) = delete;
    AccessibilitySwitch& operator=(const AccessibilitySwitch&) = delete;
    ~AccessibilitySwitch()
    {
        if (platform)
            platform->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }

private:
    QPlatformAccessibility* platform;
};

// What the AT-SPI bridge does with a change: it reads the object and puts
// the changed text on the bus as UTF-8.
inline void read_like_the_bridge(QAccessibleEvent* event)
{
    QAccessibleInterface* object = event->accessibleInterface();
    if (!object)
        return;
    benchmark::DoNotOptimize(object->text(QAccessible::Name).size());
    switch (event->type()) {
    case QAccessible::TextInserted:
        benchmark::DoNotOptimize(
            static_cast<QAccessibleTextInsertEvent*>(event)->textInserted().toUtf8().size());
        break;
    case QAccessible::TextRemoved:
        benchmark::DoNotOptimize(
            static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved().toUtf8().size());
        break;
    case QAccessible::TextUpdated: {
        auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        benchmark::DoNotOptimize(update->textRemoved().toUtf8().size());
        benchmark::DoNotOptimize(update->textInserted().toUtf8().size());
        break;
    }
    default:
        break;
    }
}

// Accessibility on or off for one benchmark, as its last argument says, with
// the changes read as the bridge reads them.
struct BridgeAccessibility : AccessibilitySwitch {
    explicit BridgeAccessibility(bool on) : AccessibilitySwitch(on, read_like_the_bridge) {}
};
