// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPushButton;
class QWidget;

// The launcher: fills the application's main window with one button per
// tool and "Exit". It keeps no reference to the tools it opens; each tool
// lives exactly as long as its own window.
class MainWindow {
public:
    explicit MainWindow(QWidget* root);

    void form_window();
    void calculator_window();
    void lottery_window();
    void graph_window();
    void paint_window();

    // Close handler of a modal tool window: releases the grab, then destroys
    // the window and the tool with it.
    static void on_close(QWidget* window);

    QWidget* root;
    QPushButton* form_button;
    QPushButton* calculator_button;
    QPushButton* lottery_button;
    QPushButton* graph_button;
    QPushButton* paint_button;
    QPushButton* exit_button;

private:
    QWidget* new_tool_window();
    // Opens a modal tool window and builds a tool on it with `attach`.
    void open_modal(const char* name, void (*attach)(QWidget*));
};
