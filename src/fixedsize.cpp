// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixedsize.h"

#include "titlebar.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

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
    if (toolkit_draws_title_bars()) {
        window->setWindowFlags(type | Qt::FramelessWindowHint);
        auto* bar = new TitleBar(window);
        const int bar_height = bar->height();
        window->setContentsMargins(0, bar_height, 0, 0);
        window->setFixedSize(size + QSize(0, bar_height));
        bar->resize(window->width(), bar_height);
        return;
    }
    window->setFixedSize(size);
    // Without CustomizeWindowHint, Qt adds every button back.
    window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
}

QPoint content_origin(const QWidget* window) { return window->contentsRect().topLeft(); }
