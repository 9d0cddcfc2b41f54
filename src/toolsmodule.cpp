// SPDX-License-Identifier: GPL-3.0-or-later
// The tools' entry points, with C linkage, so that the program can find them
// in the tools' module by name (toolloader.h).
#include "calculator.h"
#include "form.h"
#include "lottery.h"
#include "paintapp.h"
#include "toolloader.h"
#include "toolwindow.h"

extern "C" __attribute__((visibility("default"))) void kestrune_attach_form(QWidget* window)
{
    attach_tool<RegistrationForm>(window);
}

extern "C" __attribute__((visibility("default"))) void kestrune_attach_calculator(QWidget* window)
{
    attach_tool<CalculatorGUI>(window);
}

extern "C" __attribute__((visibility("default"))) void kestrune_attach_lottery(QWidget* window)
{
    attach_tool<LotteryPickerGUI>(window);
}

extern "C" __attribute__((visibility("default"))) void kestrune_attach_paint(QWidget* window)
{
    attach_tool<PaintApp>(window);
}
