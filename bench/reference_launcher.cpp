// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up benchmark's reference: the least Qt Widgets program that shows
// what the launcher shows at start, the same window title and size and the
// same six buttons stacked in a layout, and does nothing else.

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Kestrune 2 Apps by Zolvane");
    window.resize(300, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(40);
    for (const char* text : {"Fill a form", "Calculator", "Lottery Number Picker",
                             "Bar Graph Plotter", "Paint App", "Exit"})
        layout->addWidget(new QPushButton(text, &window), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    window.show();
    return QApplication::exec();
}
