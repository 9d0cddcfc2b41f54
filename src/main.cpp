#include "mainwindow.h"
#include "values.h"

#include <QApplication>
#include <QWidget>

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
    return 0;
}
