// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixedsize.h"

#include "titlebar.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

namespace {

// The flags of a window whose title bar shows no maximise button. Without
// CustomizeWindowHint, Qt adds every button back.
Qt::WindowFlags without_maximise(Qt::WindowFlags type, bool minimisable)
{
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimisable)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Puts the program's own title bar on `window`, which grows by the bar's
// height; its contents start below the bar.
void add_title_bar(QWidget* window, QSize size, bool minimisable)
{
    auto* bar = new TitleBar(window, minimisable);
    const int bar_height = bar->height();
    window->setContentsMargins(0, bar_height, 0, 0);
    window->setFixedSize(size + QSize(0, bar_height));
    bar->resize(window->width(), bar_height);
}

QWidget* widget_of(const QWindow* window)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// Looks at each window of the program as it is about to appear: by then a
// dialog has taken its size (a message box fits itself to its text when it
// is shown), and the window system has not yet drawn a title bar for it.
class FixedSizeDialogs : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType())
            prepare(static_cast<QWindow*>(watched));
        return false;
    }

private:
    static void prepare(QWindow* handle)
    {
        auto* dialog = qobject_cast<QDialog*>(widget_of(handle));
        if (!dialog || dialog->minimumSize() != dialog->maximumSize() ||
            (handle->flags() & Qt::FramelessWindowHint) || dialog->findChild<TitleBar*>())
            return;
        const Qt::WindowFlags type = handle->flags() & Qt::WindowType_Mask;
        // The native window exists already: its flags change in place, where
        // the dialog's would make it anew and hide it.
        if (!toolkit_draws_title_bars()) {
            handle->setFlags(without_maximise(type, false));
            return;
        }
        handle->setFlags(type | Qt::FramelessWindowHint);
        add_title_bar(dialog, dialog->size(), false);
        dialog->findChild<TitleBar*>()->show();
    }
};

} // namespace

bool toolkit_draws_title_bars()
{
    if (!QGuiApplication::platformName().startsWith("wayland"))
        return false;
    // A window of the program already on the screen shows what this
    // compositor does: Qt's own title bar is part of its frame, a
    // compositor's is not.
    for (const QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->isVisible() && shown->type() == Qt::Window &&
            !(shown->flags() & Qt::FramelessWindowHint))
            return shown->frameMargins().top() > 0;
    return !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION");
}

void fix_window_size(QWidget* window, const QSize& size)
{
    const Qt::WindowFlags type = window->windowFlags() & Qt::WindowType_Mask;
    const bool minimisable = true;
    if (toolkit_draws_title_bars()) {
        window->setWindowFlags(type | Qt::FramelessWindowHint);
        add_title_bar(window, size, minimisable);
        return;
    }
    window->setFixedSize(size);
    window->setWindowFlags(without_maximise(type, minimisable));
}

void keep_fixed_size_dialogs_unmaximised()
{
    static FixedSizeDialogs* filter = nullptr;
    if (!qApp || filter)
        return;
    filter = new FixedSizeDialogs;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

QPoint content_origin(const QWidget* window) { return window->contentsRect().topLeft(); }
