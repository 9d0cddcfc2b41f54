// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessiblefactory.h"
#include "commandline.h"
#include "console.h"
#include "eventfilter.h"
#include "mainwindow.h"
#include "termination.h"
#include "values.h"
#include "version.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The icon rendered at build time, one picture per size (see CMakeLists.txt).
QIcon application_icon()
{
    QIcon icon;
    for (int size : {48, 64, 128, 256})
        icon.addFile(QString(":/icons/%1/org.zolvane.Kestrune.png").arg(size), QSize(size, size));
    return icon;
}

// Gives the program its window icon once the launcher's first frame is
// drawn. Four pictures to decode and some 350 KB of pixels for the window
// system, before that frame, would make the launcher show a tenth later than
// a plain window does; after it, the window system adds the icon to the
// launcher a moment later, and every window made afterwards has it from the
// start. The paint event comes before the frame is handed to the window
// system, so the icon waits for the next turn of the event loop.
void set_icon_after_first_frame(QWidget* root)
{
    auto pending = std::make_shared<bool>(true);
    filter_events(root, [pending](QEvent* event) {
        if (*pending && event->type() == QEvent::Paint) {
            *pending = false;
            QMetaObject::invokeMethod(
                qApp, [] { QApplication::setWindowIcon(application_icon()); },
                Qt::QueuedConnection);
        }
        return false;
    });
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before the application object exists: it needs a display.
    const StartRequest request = read_command_line(std::vector<std::string>(argv, argv + argc));
    if (request.kind != StartRequest::run)
        return answer_start_request(request);

    prepare_standard_output();
    std::optional<PlatformStartGuard> platform_start(std::in_place);
    QApplication app(argc, argv);
    platform_start.reset();
    QApplication::setApplicationName(kestrune_name);
    QApplication::setApplicationVersion(kestrune_version);
    QApplication::setOrganizationName("Zolvane");
    QApplication::setOrganizationDomain("zolvane.org");
    // Wayland's app id and the desktop entry's name match, so the desktop
    // shows the entry's name and icon for our windows.
    QGuiApplication::setDesktopFileName("org.zolvane.Kestrune");
    install_accessibility();
    // The program ends when the launcher is destroyed, not when its last
    // window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    auto* root = new QWidget;
    MainWindow main_window(root);
    // exit rather than quit: quit asks every window to close first and gives
    // up when one refuses, as a modal tool's window does while it goes.
    QObject::connect(root, &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    set_icon_after_first_frame(root);
    root->show();
    close_on_termination_request(root);
    QApplication::exec();
    // Every window is gone. Qt 6.4's Wayland connection can wait forever for
    // its event thread while it shuts down, so on Wayland the process ends
    // here, without that teardown.
    if (QGuiApplication::platformName().startsWith("wayland")) {
        console_drain(console_exit_wait); // _Exit runs no atexit handlers
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
