#include "mainwindow.h"
#include "values.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    prepare_standard_output();
    QApplication app(argc, argv);
    // The program ends when the launcher is destroyed, not when its last
    // window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    auto* root = new QWidget;
    MainWindow main_window(root);
    // exit rather than quit: quit asks every window to close first and gives
    // up when one refuses, as a modal tool's window does while it goes.
    QObject::connect(root, &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    root->show();
    QApplication::exec();
    // Every window is gone and every console line written. Qt 6.4's Wayland
    // connection can wait forever for its event thread while it shuts down,
    // so on Wayland the process ends here, without that teardown.
    if (QGuiApplication::platformName().startsWith("wayland")) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
