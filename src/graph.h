// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "figure.h"

class QCPAxisRect;
class QCustomPlot;
class QLabel;
class LongLineEdit;
class QPushButton;
class QWidget;

// The bar graph plotter: numbers typed with commas between them become one
// blue bar each; the chart can be saved as an image file.
//
// The chart is a QCustomPlot widget, which is at once the figure (it holds
// the layout and writes the image files), the chart view that draws it
// (`canvas`) and the view's widget in the window layout (`canvas_widget`);
// `ax` is its one axis rect, the set of axes with the bars. The figure's
// full size is 5 by 4 inches shown at 100 dots per inch: 500 x 400 pixels.
class CSVPlotterApp {
public:
    explicit CSVPlotterApp(QWidget* root);

    void create_widgets();
    void plot_graph();
    void save_graph();
    void reset();

    QWidget* root;
    QLabel* data_values_label = nullptr;
    LongLineEdit* data_values_entry = nullptr;
    QPushButton* plot_button = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* reset_button = nullptr;
    QCustomPlot* figure = nullptr;
    QCPAxisRect* ax = nullptr;
    QCustomPlot* canvas = nullptr;
    QWidget* canvas_widget = nullptr;
};
