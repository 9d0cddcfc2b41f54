// SPDX-License-Identifier: GPL-3.0-or-later
// The paint tool's colour chooser, used as a user does, in a process of its
// own: the toolkit writes the chooser's custom colours only when the
// process ends.
//   helper_pick_colour
// Clicks the colour button; in the chooser, adds the current colour to the
// custom colours and accepts it. Writes the pen colour on standard output
// and exits 0.
#include "paintapp.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QWidget window(nullptr, Qt::Window);
    PaintApp tool(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&answered] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* chooser = qobject_cast<QColorDialog*>(widget);
            if (!chooser || !chooser->isVisible() || answered)
                continue;
            answered = true;
            for (QPushButton* button : chooser->findChildren<QPushButton*>())
                if (button->text().remove('&').contains("Custom Colors"))
                    QTest::mouseClick(button, Qt::LeftButton);
            chooser->setCurrentColor(QColor("#123456"));
            chooser->accept();
        }
    });
    poll.start(20);
    QTest::mouseClick(tool.color_button, Qt::LeftButton);
    poll.stop();
    if (!answered) {
        std::fputs("helper_pick_colour: no colour chooser came\n", stderr);
        return 2;
    }
    std::printf("%s\n", qPrintable(tool.pen_color));
    return 0;
}
