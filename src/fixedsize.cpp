// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixedsize.h"

#include "eventfilter.h"
#include "titlebar.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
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
    auto* bar = new TitleBar(window, minimisable ? TitleBar::minimise_button_shown : 0);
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

// Lets the user resize a window without a frame of its own by its left,
// right and bottom edges, as a frame does: a press there hands the window
// to the window system to be resized, and the pointer shows the direction.
class EdgeResizer : public QObject {
public:
    explicit EdgeResizer(QWindow* window) : QObject(window), window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            const Qt::Edges at = edges(press->position().toPoint());
            if (press->button() != Qt::LeftButton || !at)
                return false;
            window->startSystemResize(at);
            return true;
        }
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                show_direction(edges(static_cast<QMouseEvent*>(event)->position().toPoint()));
            return false;
        case QEvent::Leave:
        case QEvent::Hide:
            show_direction({});
            return false;
        default:
            return false;
        }
    }

private:
    static constexpr int grip = 4; // pixels in from the edge

    Qt::Edges edges(QPoint at) const
    {
        Qt::Edges found;
        if (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen) ||
            window->minimumSize() == window->maximumSize())
            return found;
        if (at.x() < grip)
            found |= Qt::LeftEdge;
        if (at.x() >= window->width() - grip)
            found |= Qt::RightEdge;
        if (at.y() >= window->height() - grip)
            found |= Qt::BottomEdge;
        return found;
    }

    void show_direction(Qt::Edges at)
    {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (at == (Qt::BottomEdge | Qt::LeftEdge))
            shape = Qt::SizeBDiagCursor;
        else if (at == (Qt::BottomEdge | Qt::RightEdge))
            shape = Qt::SizeFDiagCursor;
        else if (at == Qt::BottomEdge)
            shape = Qt::SizeVerCursor;
        else if (at)
            shape = Qt::SizeHorCursor;
        if (!at && overriding) {
            QGuiApplication::restoreOverrideCursor();
            overriding = false;
        } else if (at && !overriding) {
            QGuiApplication::setOverrideCursor(shape);
            overriding = true;
        } else if (at) {
            QGuiApplication::changeOverrideCursor(shape);
        }
    }

    QWindow* window;
    bool overriding = false;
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
    // A modal window is not minimised, as desktops do not minimise their
    // dialogs: nothing would be left on the screen to bring it back while
    // it blocks every other window of the program.
    const bool minimisable = window->windowModality() == Qt::NonModal;
    if (toolkit_draws_title_bars()) {
        window->setWindowFlags(type | Qt::FramelessWindowHint);
        add_title_bar(window, size, minimisable);
        return;
    }
    window->setFixedSize(size);
    window->setWindowFlags(without_maximise(type, minimisable));
}

void keep_from_minimising(QWidget* window)
{
    // Some window managers minimise a window whatever its hints say (openbox
    // from its window menu, keys and taskbars): the window comes back at
    // once, as soon as the toolkit learns of it.
    filter_events(window, [window](QEvent* event) {
        if (event->type() == QEvent::WindowStateChange && window->isMinimized())
            QTimer::singleShot(0, window, [window] {
                if (!window->isMinimized() || window->isHidden())
                    return;
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->show();
                window->raise();
                window->activateWindow();
            });
        return false;
    });
    // A window of fixed size has had its title bar from fix_window_size.
    if (window->minimumSize() == window->maximumSize() || window->findChild<TitleBar*>())
        return;
    const Qt::WindowFlags type = window->windowFlags() & Qt::WindowType_Mask;
    if (!toolkit_draws_title_bars()) {
        window->setWindowFlags(without_maximise(type, false) | Qt::WindowMaximizeButtonHint);
        return;
    }
    window->setWindowFlags(type | Qt::FramelessWindowHint);
    auto* bar = new TitleBar(window, TitleBar::maximise_button_shown);
    const int bar_height = bar->height();
    const QSize grown(0, bar_height);
    window->setContentsMargins(0, bar_height, 0, 0);
    // A size that the tool gave grows by the bar; one that the window's
    // layout gives counts the bar already.
    if (window->minimumSize() != QSize(0, 0))
        window->setMinimumSize(window->minimumSize() + grown);
    if (window->testAttribute(Qt::WA_Resized))
        window->resize(window->size() + grown);
    bar->resize(window->width(), bar_height);
    window->winId();
    if (QWindow* handle = window->windowHandle())
        new EdgeResizer(handle);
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
