#include "accessibility.h"
#include "mainwindow.h"
#include "values.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    prepare_standard_output();
    QApplication app(argc, argv);
    install_accessibility();
    // The program ends when the launcher is destroyed, not when its last
    // window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    auto* root = new QWidget;
    MainWindow main_window(root);
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    root->show();
    QApplication::exec();
    return 0;
}
