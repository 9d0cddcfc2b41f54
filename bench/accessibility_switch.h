// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Accessibility on or off for one benchmark run, as a screen reader turns it
// on: the platform's accessibility made active, so that widgets build their
// accessible events, and `reader` in the place of the bridge that reads them.
// (QAccessible::setActive only tells its observers; QAccessible::isActive,
// which every widget asks before it builds an event, stays false.)

#include <QAccessible>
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
