// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>
#include <vector>

class QCPAxisRect;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// Reads one piece of the number list: after blanks, tabs and line breaks
// (LF, CR) at both ends are set aside, an optional sign, digits with at most
// one decimal point (at least one digit), and an optional exponent. The value is the nearest
// double; a decimal too large becomes an infinity of its sign, one too small
// a zero of its sign. Anything else (including the words inf and nan) is not
// a number. Independent of the user's locale.
std::optional<double> read_number(std::string_view piece);

// Splits the text at every "," and reads every piece; empty pieces count.
// No value when any piece is not a number.
std::optional<std::vector<double>> read_data_values(const QString& text);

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
    QLineEdit* data_values_entry = nullptr;
    QPushButton* plot_button = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* reset_button = nullptr;
    QCustomPlot* figure = nullptr;
    QCPAxisRect* ax = nullptr;
    QCustomPlot* canvas = nullptr;
    QWidget* canvas_widget = nullptr;
};

// Screen resolution of the figure, and its full size.
constexpr int figure_dpi = 100;
constexpr int figure_width = 5 * figure_dpi;
constexpr int figure_height = 4 * figure_dpi;
