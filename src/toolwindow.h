// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

// Holds a tool for its window and deletes it with the window, after every
// widget of the window. A window deletes its children in the order they
// joined it, and it signals `destroyed` before it deletes any of them: a
// tool deleted on that signal would be gone while its widgets still live and
// can still signal into it (a line edit finishing its edit, a radio button
// toggled as its group goes). The holder joins the window after the widgets
// that the tool built, and steps behind every child that joins later (a
// dialog made on demand), so it stays the last child and the tool goes last.
template <class Tool> class ToolHolder : public QObject {
public:
    ToolHolder(std::unique_ptr<Tool> owned, QWidget* window)
        : QObject(window), tool(std::move(owned))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == parent() &&
            static_cast<QChildEvent*>(event)->child() != this) {
            QObject* window = parent();
            // Joining again puts the holder at the end of the children.
            setParent(nullptr);
            setParent(window);
        }
        return false;
    }

private:
    std::unique_ptr<Tool> tool;
};

// Builds a tool on its window. The tool object belongs to the window: it is
// deleted once all the window's widgets are gone, so no handler can reach a
// deleted tool.
//
// A tool whose constructor fails is gone at once, while the widgets that it
// had already built would stay in the window with handlers bound to it; they
// are removed with it, so the window stays open but holds nothing that can
// reach the dead tool. The failure goes on to the caller.
template <class Tool> void attach_tool(QWidget* window)
{
    std::unique_ptr<Tool> tool;
    try {
        tool = std::make_unique<Tool>(window);
    } catch (...) {
        std::vector<QPointer<QObject>> built(window->children().cbegin(),
                                             window->children().cend());
        for (const QPointer<QObject>& child : built)
            delete child.data();
        throw;
    }
    new ToolHolder<Tool>(std::move(tool), window);
}
