// SPDX-License-Identifier: GPL-3.0-or-later
// A calculator whose display holds a long sum 1+1+...+1, pressed " = " with
// little memory left, as tests of running out of memory need it in a process
// of its own:
//   helper_calculator_memory BYTES limit LIMIT     the whole process limited
//       to LIMIT bytes of address space from its start
//   helper_calculator_memory BYTES headroom EXTRA  limited, once the display
//       holds the sum, to what it then uses plus EXTRA bytes
// Writes the display's text after " = " on standard output (shortened by
// outcome_digest) and exits 0; any other end (a signal, an abort) is the
// fault that the tests look for.
#include "calculator_window.h"
#include "memory_support.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BYTES limit|headroom AMOUNT\n", argv[0]);
        return 2;
    }
    const std::size_t bytes = std::stoull(argv[1]);
    const std::string mode = argv[2];
    const rlim_t amount = std::stoull(argv[3]);
    if (mode == "limit" && !limit_address_space(amount)) {
        std::perror("setrlimit");
        return 2;
    }
    QApplication app(argc, argv);
    CalculatorWindow shown_calculator;
    if (!shown_calculator.show())
        return 2;
    CalculatorGUI& calc = shown_calculator.calc;
    std::string sum = "1";
    sum.reserve(bytes);
    while (sum.size() + 2 <= bytes)
        sum += "+1";
    const QString text = QString::fromLatin1(sum.data(), static_cast<qsizetype>(sum.size()));
    sum = std::string();
    calc.set_expression(text);
    QApplication::processEvents(); // the display shows the sum
    if (calc.expression() != text) {
        std::fprintf(stderr, "the display does not hold the sum\n");
        return 2;
    }
    if (mode == "headroom" && !limit_address_space(address_space_in_use() + amount)) {
        std::perror("setrlimit");
        return 2;
    }
    QTest::mouseClick(shown_calculator.key(" = "), Qt::LeftButton);
    QApplication::processEvents(); // and then the outcome
    // The report is the test's, not the program's: it may use more memory.
    if (!limit_address_space(RLIM_INFINITY)) {
        std::perror("setrlimit");
        return 2;
    }
    std::printf("%s\n", outcome_digest(calc.expression().toStdString()).c_str());
    return 0;
}
