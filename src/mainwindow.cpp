// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "closebuttons.h"
#include "eventfilter.h"
#include "fixedsize.h"
#include "handlers.h"
#include "lastframe.h"
#include "toolloader.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int button_margin = 20; // free space above and below each button

// Routes a modal tool window's close request to MainWindow::on_close.
void route_close_requests(QWidget* window)
{
    filter_events(window, [window](QEvent* event) {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        run_handler("on_close", [window] { MainWindow::on_close(window); });
        return true;
    });
}

constexpr char waiting_for_frames[] = "kestrune_waiting_for_frames";
constexpr char frames_done[] = "kestrune_frames_done";

// On Wayland a window that closes first waits until its last frame is done
// (see after_last_frames), and the launcher until those of every window of
// the program are, for they all go with it. A close request meanwhile
// changes nothing. Elsewhere the window closes at once.
void close_after_last_frames(QWidget* window, bool with_every_window)
{
    filter_events(window, [window, with_every_window](QEvent* event) {
        if (event->type() != QEvent::Close ||
            !QGuiApplication::platformName().startsWith("wayland") ||
            window->property(frames_done).toBool())
            return false;
        event->ignore();
        if (window->property(waiting_for_frames).toBool())
            return true;
        window->setProperty(waiting_for_frames, true);
        const QList<QWidget*> windows =
            with_every_window ? QApplication::topLevelWidgets() : QList<QWidget*>{window};
        after_last_frames(windows, window, [window] {
            window->setProperty(frames_done, true);
            window->close();
            window->setProperty(frames_done, false);
            window->setProperty(waiting_for_frames, false);
        });
        return true;
    });
}

// Whether a modal tool window is open under the launcher. The toolkit's
// modality filters input events only: QAbstractButton::click() and an
// assistive technology's "Press" action still reach the launcher's buttons,
// so every launcher action asks this itself. A window that on_close has
// hidden is on its way out and holds no grab.
bool modal_tool_open(const QWidget* root)
{
    for (const QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->windowModality() != Qt::NonModal && !child->isHidden())
            return true;
    return false;
}

} // namespace

MainWindow::MainWindow(QWidget* root) : root(root)
{
    root->setWindowTitle("Kestrune 2 Apps by Zolvane");
    root->resize(300, 500);
    // Closing the launcher destroys it, and every tool window with it.
    root->setAttribute(Qt::WA_DeleteOnClose);
    close_after_last_frames(root, true);
    keep_close_buttons_working();
    keep_keyboard_with_modal_window();
    keep_fixed_size_dialogs_unmaximised();

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, button_margin, 0, 0);
    layout->setSpacing(2 * button_margin);
    auto add_button = [&](const char* text, const char* name, void (MainWindow::*action)()) {
        auto* button = new QPushButton(text, root);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        on_click(button, root, name, [this, action] { (this->*action)(); });
        return button;
    };
    form_button = add_button("Fill a form", "form_window", &MainWindow::form_window);
    calculator_button =
        add_button("Calculator", "calculator_window", &MainWindow::calculator_window);
    lottery_button =
        add_button("Lottery Number Picker", "lottery_window", &MainWindow::lottery_window);
    graph_button = add_button("Bar Graph Plotter", "graph_window", &MainWindow::graph_window);
    paint_button = add_button("Paint App", "paint_window", &MainWindow::paint_window);
    exit_button = new QPushButton("Exit", root);
    layout->addWidget(exit_button, 0, Qt::AlignHCenter);
    on_click(exit_button, root, "exit", [root] {
        if (!modal_tool_open(root))
            root->close();
    });
    layout->addStretch(1);
}

QWidget* MainWindow::new_tool_window()
{
    auto* window = new QWidget(root, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void MainWindow::form_window()
{
    // Not modal and no close handler: its close button destroys it, and the
    // launcher and other form windows stay usable meanwhile.
    if (modal_tool_open(root))
        return;
    QWidget* window = new_tool_window();
    run_handler("RegistrationForm", [&] { attach_form(window); });
    close_after_last_frames(window, false);
    // A form stands beside the launcher, not over it: a window transient for
    // the launcher is kept above it, and some window managers (KWin) centre
    // it over the launcher, which the larger form then hides for good.
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(nullptr);
    window->show();
}

void MainWindow::open_modal(const char* name, void (*attach)(QWidget*))
{
    if (modal_tool_open(root))
        return;
    QWidget* window = new_tool_window();
    window->setWindowModality(Qt::ApplicationModal);
    // A tool that fails to build leaves its window open, grabbed and without
    // the close handler; its close button still destroys it.
    bool built = false;
    run_handler(name, [&] {
        attach(window);
        built = true;
    });
    if (built)
        route_close_requests(window);
    keep_from_minimising(window);
    window->show();
}

void MainWindow::calculator_window() { open_modal("CalculatorGUI", attach_calculator); }

void MainWindow::lottery_window() { open_modal("LotteryPickerGUI", attach_lottery); }

void MainWindow::graph_window() { open_modal("CSVPlotterApp", attach_plotter); }

void MainWindow::paint_window() { open_modal("PaintApp", attach_paint); }

void MainWindow::on_close(QWidget* window)
{
    // Once its last frame is done on Wayland (see after_last_frames): the
    // grab ends a frame later there, at once elsewhere.
    if (window->property(waiting_for_frames).toBool())
        return;
    window->setProperty(waiting_for_frames, true);
    after_last_frames({window}, window, [window] {
        window->hide(); // ends the modal grab
        window->deleteLater();
    });
}
