// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A calculator in a window of its own, for the helper programs that tests run
// as child processes (where a test's fixtures do not exist).

#include "calculator.h"

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <cstdio>

struct CalculatorWindow {
    QWidget window{nullptr, Qt::Window};
    CalculatorGUI calc{&window};

    // Shows the window and waits until it is on the screen; says so on
    // stderr when it never gets there.
    bool show()
    {
        window.show();
        if (QTest::qWaitForWindowExposed(&window))
            return true;
        std::fprintf(stderr, "the calculator window did not show\n");
        return false;
    }

    QPushButton* key(const QString& text) const
    {
        for (QPushButton* key : window.findChildren<QPushButton*>())
            if (key->text() == text)
                return key;
        return nullptr;
    }
};
