// SPDX-License-Identifier: GPL-3.0-or-later
// A window that stays above all others, filled with one colour: what a
// user may leave lying over the paint tool while saving. Its title is
// "Cover"; the first two arguments are its width and height.

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QWidget cover(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    cover.setWindowTitle("Cover");
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor("#ff00ff"));
    cover.setPalette(palette);
    cover.resize(arguments.value(1, "200").toInt(), arguments.value(2, "150").toInt());
    // Only the keyboard of the dialogs matters; the cover never takes it.
    cover.setAttribute(Qt::WA_ShowWithoutActivating);
    cover.show();
    return QApplication::exec();
}
