// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calculator.h"
#include "longlineedit.h"
#include "support.h"

#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <QtTest>

// A calculator in its own tool window, with its keys found by their texts.
// Set up with shown<Calculator>().
struct Calculator {
    QWidget window{nullptr, Qt::Window};
    CalculatorGUI gui{&window};
    explicit Calculator(SetUpKey) {}

    QPushButton* key(const QString& text)
    {
        for (QPushButton* key : window.findChildren<QPushButton*>())
            if (key->text() == text)
                return key;
        qFatal("no key %s", qPrintable(text));
    }
    void press_keys(const QStringList& keys)
    {
        for (const QString& text : keys)
            QTest::mouseClick(key(text), Qt::LeftButton);
    }
    LongLineEdit* display() { return window.findChild<LongLineEdit*>(); }
};
