// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// Builds a tool on its window. The tool object belongs to the window: it is
// deleted once the window and all its widgets are gone, so no handler can
// reach a deleted tool.
//
// A tool whose constructor fails is gone at once, while the widgets that it
// had already built would stay in the window with handlers bound to it; they
// are removed with it, so the window stays open but holds nothing that can
// reach the dead tool. The failure goes on to the caller.
template <class Tool> void attach_tool(QWidget* window)
{
    Tool* tool = nullptr;
    try {
        tool = new Tool(window);
    } catch (...) {
        std::vector<QPointer<QObject>> built(window->children().cbegin(),
                                             window->children().cend());
        for (const QPointer<QObject>& child : built)
            delete child.data();
        throw;
    }
    QObject::connect(window, &QObject::destroyed, [tool] { delete tool; });
}
