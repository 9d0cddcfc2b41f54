// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's window: the field, the buttons and the chart widget, and what
// a press does. Reading the list, the axis ranges and the image files each
// have a file of their own.
#include "graph.h"

#include "accessibility.h"
#include "chartexplorer.h"
#include "chartexport.h"
#include "chartrange.h"
#include "eventfilter.h"
#include "handlers.h"
#include "keystyle.h"
#include "longlineedit.h"
#include "numberlist.h"
#include "pixelbars.h"
#include "savedialog.h"
#include "textfield.h"
#include "values.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace {

const char* const invalid_data_text =
    "Invalid data values. Please enter numerical values separated by commas.";
const char* const out_of_memory_text =
    "Not enough memory to plot these values. Close other programs or plot fewer values.";

constexpr int entry_characters = 50;
constexpr double bar_width = 0.8;
const QCPRange default_range(0, 5); // what fresh axes show
constexpr int default_margin = 15;  // QCustomPlot's own minimum axis margin

// The chart widget asks for the figure's full size and accepts any smaller
// size down to nothing; the window layout caps it at the full size.
class ChartView : public QCustomPlot {
public:
    explicit ChartView(QWidget* parent) : QCustomPlot(parent)
    {
        setMaximumSize(figure_width, figure_height);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override { return {figure_width, figure_height}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // A chart squeezed to nothing has nothing to draw; QCustomPlot would warn
    // about its empty paint buffers. It redraws once it gets room again.
    void resizeEvent(QResizeEvent* event) override
    {
        if (!size().isEmpty())
            QCustomPlot::resizeEvent(event);
    }
};

QCPTextElement* title_element(QCustomPlot* plot)
{
    QCPLayoutGrid* layout = plot->plotLayout();
    if (layout->rowCount() < 2)
        return nullptr;
    return qobject_cast<QCPTextElement*>(layout->element(0, 0));
}

// Empty axes as at the start: no bars, labels or title, the default ranges.
void clear_axes(QCustomPlot* plot)
{
    plot->clearPlottables();
    plot->xAxis->setLabel(QString());
    plot->yAxis->setLabel(QString());
    if (QCPTextElement* title = title_element(plot)) {
        plot->plotLayout()->remove(title);
        plot->plotLayout()->simplify();
    }
    plot->xAxis->setRange(default_range);
    plot->yAxis->setRange(default_range);
    plot->yAxis->setTicker(value_ticker(0));
    plot->axisRect()->setMinimumMargins(
        QMargins(default_margin, default_margin, default_margin, default_margin));
}

void set_title(QCustomPlot* plot, const QString& text)
{
    QFont font = plot->font();
    font.setPointSizeF(12);
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, text, font));
}

// The automatic margins make room below for the x tick labels and on the left
// for the y tick labels, but the first and last x tick labels stick out
// sideways by half their width. Their ticks do not depend on the chart's size,
// so the room they need is known before drawing.
void fit_tick_label_margins(QCustomPlot* plot)
{
    QCPAxis* axis = plot->xAxis;
    QVector<double> ticks;
    QVector<QString> labels;
    const QString format = axis->numberFormat();
    axis->ticker()->generate(axis->range(), plot->locale(),
                             format.isEmpty() ? QChar('g') : format.at(0), axis->numberPrecision(),
                             ticks, nullptr, &labels);
    const QFontMetrics metrics(axis->tickLabelFont());
    int left = default_margin;
    int right = default_margin;
    bool first = true;
    for (qsizetype i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (!axis->range().contains(ticks[i]))
            continue;
        // Two pixels more than half the label: the tick's pixel position is
        // rounded, and antialiased glyphs reach a pixel beyond their advance.
        const int half = metrics.horizontalAdvance(labels[i]) / 2 + 2;
        if (first)
            left = std::max(left, half);
        first = false;
        right = std::max(default_margin, half); // the last one in range wins
    }
    plot->axisRect()->setMinimumMargins(QMargins(left, default_margin, right, default_margin));
}

// Replaces the chart with one bar per value: the value at index i (from 0)
// is the bar centred on x = i + 1, so that the bars are numbered 1 to n like
// the categories of the console line. The ranges are set here rather than by
// rescaleAxes(), which leaves out the bar width until the chart has been laid
// out once. Leaves the chart as it was and returns false when it cannot show
// the values. The bars' data is made before the chart is cleared, so that
// running out of memory there leaves the chart as it was too; `cleared` says
// whether the chart was changed when a failure ends the drawing.
bool draw_bars(QCustomPlot* plot, const std::vector<double>& values, bool& cleared)
{
    // Heights beyond the axes' reach, or too small for their ticks, are
    // drawn scaled, on an axis whose labels give the true heights.
    const int exponent = value_exponent(values);
    const std::vector<double> scaled =
        exponent == 0 ? std::vector<double>() : scaled_values(values, exponent);
    const std::vector<double>& shown = exponent == 0 ? values : scaled;
    const std::optional<QCPRange> heights = value_range(shown);
    if (!heights)
        return false;

    const auto n = static_cast<qsizetype>(values.size());
    QVector<QCPBarsData> data(n);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = QCPBarsData(static_cast<double>(i + 1), shown[static_cast<std::size_t>(i)]);
    clear_axes(plot);
    cleared = true;
    auto* bars = new PixelBars(plot->xAxis, plot->yAxis);
    bars->setWidth(bar_width);
    bars->setPen(QPen(Qt::blue)); // cosmetic edge: narrow bars stay visible
    bars->setBrush(Qt::blue);
    bars->set_bars(data); // in key order already

    const double first = 1.0 - bar_width / 2;
    const double last = static_cast<double>(n) + bar_width / 2;
    const double pad = range_margin * (last - first);
    plot->xAxis->setRange(first - pad, last + pad);
    plot->yAxis->setRange(*heights);
    plot->yAxis->setTicker(value_ticker(exponent));

    plot->xAxis->setLabel("Categories");
    plot->yAxis->setLabel("Values");
    set_title(plot, "Bar Graph");
    return true;
}

// Renders the chart's current state into its widget before returning.
void draw_now(QCustomPlot* plot)
{
    fit_tick_label_margins(plot);
    if (!plot->size().isEmpty())
        plot->replot(QCustomPlot::rpImmediateRefresh);
}

// What the chart shows, in words: a screen reader cannot see the bars.
QString chart_description(const std::vector<double>& values)
{
    if (values.empty())
        return "Empty axes, no bars";
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const QString count = QString::number(values.size());
    if (values.size() == 1)
        return QStringLiteral("1 bar, at category 1, height %1")
            .arg(QString::fromStdString(real_text(*lowest)));
    return QStringLiteral("%1 bars, at categories 1 to %1, heights from %2 to %3")
        .arg(count, QString::fromStdString(real_text(*lowest)),
             QString::fromStdString(real_text(*highest)));
}

// Gives the chart its new bars to be read one by one and its description,
// and lets the user hear what it shows.
void describe_chart(QCustomPlot* chart, std::vector<double> values)
{
    const QString description = chart_description(values);
    explorer_of(chart)->set_bars(std::move(values), description);
    announce(chart, "Bar graph: " + description);
}

// The message boxes belong to no tool window, so they stay modal over the
// tool window that holds the grab.
void show_error(const QString& text) { QMessageBox::critical(nullptr, "Error", text); }

// Whether a failure is the system's lack of memory: an allocation that
// failed, or a thread that could not be started for want of room.
bool out_of_memory(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return true;
    const auto* system = dynamic_cast<const std::system_error*>(&failure);
    return system && (system->code() == std::errc::not_enough_memory ||
                      system->code() == std::errc::resource_unavailable_try_again);
}

} // namespace

CSVPlotterApp::CSVPlotterApp(QWidget* root) : root(root)
{
    root->setWindowTitle("Zolvane Data Plotter");
    root->resize(600, 400);
    create_widgets();
}

void CSVPlotterApp::create_widgets()
{
    // Widgets stacked from the top, each centred at the size it asks for,
    // with its own spacing above and below it; the spacings of neighbours add.
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int spacing_below_previous = 0;
    auto stack = [&](QWidget* widget, int spacing) {
        layout->addSpacing(spacing_below_previous + spacing);
        layout->addWidget(widget, 0, Qt::AlignHCenter);
        spacing_below_previous = spacing;
    };

    data_values_label = new QLabel("Data Values (comma-separated):", root);
    stack(data_values_label, 10);

    data_values_entry = new LongLineEdit(root);
    fit_text_field(data_values_entry, entry_characters);
    data_values_label->setBuddy(data_values_entry); // names the field for a screen reader
    stack(data_values_entry, 5);
    // Return in the field plots, as "Plot Graph" does.
    on_enter_key(data_values_entry, handler("plot_graph", [this] { plot_graph(); }));

    auto add_button = [&](const char* text, int spacing, const char* name, auto action) {
        auto* button = new QPushButton(text, root);
        stack(button, spacing);
        on_click(button, root, name, action);
        return button;
    };
    plot_button = add_button("Plot Graph", 10, "plot_graph", [this] { plot_graph(); });
    save_button = add_button("Save Graph", 5, "save_graph", [this] { save_graph(); });
    reset_button = add_button("Reset", 15, "reset", [this] { reset(); });
    focus_buttons_by_tab_only(root);

    // The chart comes last and gets the room that is left, up to its full
    // size; QCustomPlot redraws it to fill its widget whenever that changes.
    auto* chart = new ChartView(root);
    figure = chart;
    canvas = chart;
    canvas_widget = chart;
    ax = chart->axisRect();
    // A frame all round: the top and right axes are bare lines that follow
    // the bottom and left ones.
    ax->setupFullAxesBox(true);
    for (QCPAxis* axis : {chart->xAxis2, chart->yAxis2}) {
        axis->setTicks(false);
        axis->setTickLabels(false);
    }
    canvas_widget->setAccessibleName("Bar graph");
    reach_by_tab(canvas_widget);
    explorer_of(canvas)->set_bars({}, chart_description({}));
    stack(canvas_widget, 10);
    layout->addSpacing(spacing_below_previous);
    layout->addStretch(1);

    clear_axes(figure);
    draw_now(canvas);
}

void CSVPlotterApp::plot_graph()
{
    const QString& text = data_values_entry->buffer().text();
    if (text.isEmpty()) {
        show_error("Please enter data values.");
        return;
    }
    // Running out of memory is shown in an error box like the plotter's
    // other failures. The chart is then either as it was, when memory ran out
    // before it was cleared, or empty: never half drawn.
    bool cleared = false;
    try {
        std::optional<std::vector<double>> values = read_data_values(text);
        if (!values) {
            show_error(invalid_data_text);
            return;
        }

        // The lists' text forms are made straight from the numbers into the
        // lines: a Value and a string per number, or a copy of the whole, would
        // cost more than reading them.
        ConsoleLine().text("data_values_list=").real_list(*values).write();
        ConsoleLine().text("categories=").counting_list(values->size()).write();

        // The chart refuses what it cannot show (an infinite height, or one
        // beyond its largest range) and then stays as it was.
        if (!draw_bars(figure, *values, cleared)) {
            show_error(invalid_data_text);
            return;
        }
        draw_now(canvas);
        describe_chart(canvas, std::move(*values));
    } catch (const std::exception& failure) {
        if (!out_of_memory(failure))
            throw;
        if (cleared) {
            clear_axes(figure);
            draw_now(canvas);
            describe_chart(canvas, {});
        }
        show_error(out_of_memory_text);
    }
}

void CSVPlotterApp::save_graph()
{
    // The dialog runs an event loop of its own, in which the window (and this
    // tool with it) may be destroyed.
    const QPointer<QWidget> window(root);
    const QString path = ask_png_save_path();
    if (path.isEmpty() || !window)
        return;
    if (write_or_tell("save_graph", [&] { save_figure(figure, path); }))
        QMessageBox::information(nullptr, "Save Successful", "Graph saved successfully!");
}

void CSVPlotterApp::reset()
{
    data_values_entry->clear();
    clear_axes(figure);
    draw_now(canvas);
    describe_chart(canvas, {});
    write_console_line({"Form reset successfully."});
}
