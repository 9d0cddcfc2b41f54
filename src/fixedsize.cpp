// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixedsize.h"

#include <QSize>
#include <QWidget>

void fix_window_size(QWidget* window, const QSize& size)
{
    window->setFixedSize(size);
    // Without CustomizeWindowHint, Qt adds every button back.
    const Qt::WindowFlags type = window->windowFlags() & Qt::WindowType_Mask;
    window->setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
}
