// SPDX-License-Identifier: GPL-3.0-or-later
// A calculator that evaluates EXPRESSION with " = " and paints the result,
// for the tests that run it with little memory (under prlimit):
//   helper_display_result EXPRESSION
// Writes how many characters the display holds and whether its painted
// picture shows them, then exits 0; any other end (a signal, an abort) is
// the fault the tests look for.
#include "calculator_window.h"
#include "longlineedit.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <cstdio>

namespace {

// Whether the display's picture shows text: pixels of the text's colour
// inside its frame.
bool shows_text(QWidget* display)
{
    const QImage picture = display->grab().toImage();
    const QColor ink = display->palette().color(QPalette::Text);
    int dark = 0;
    for (int y = 4; y < picture.height() - 4; ++y)
        for (int x = 4; x < picture.width() - 4; ++x)
            dark += picture.pixelColor(x, y) == ink ? 1 : 0;
    return dark > 20;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s EXPRESSION\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    CalculatorWindow shown_calculator;
    if (!shown_calculator.show())
        return 2;
    CalculatorGUI& calc = shown_calculator.calc;
    QTest::keyClicks(calc.expression_field, QString::fromLocal8Bit(argv[1]));
    QTest::mouseClick(shown_calculator.key(" = "), Qt::LeftButton);
    calc.expression_field->repaint(); // the painted frame
    QApplication::processEvents();
    const QString shown = calc.expression();
    std::printf("%lld characters, %s, %s\n", static_cast<long long>(shown.size()),
                qPrintable(shown.left(12)), shows_text(calc.expression_field) ? "shown" : "blank");
    return 0;
}
