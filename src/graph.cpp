// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph.h"

#include "accessibility.h"
#include "decimal.h"
#include "handlers.h"
#include "savedialog.h"
#include "savefile.h"
#include "textfield.h"
#include "values.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QIODevice>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const char* const invalid_data_text =
    "Invalid data values. Please enter numerical values separated by commas.";

constexpr int entry_characters = 50;
constexpr double bar_width = 0.8;
constexpr double range_margin = 0.05; // share of the data span left free at an open end
const QCPRange default_range(0, 5);   // what fresh axes show
constexpr int default_margin = 15;    // QCustomPlot's own minimum axis margin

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

// The largest bound and the largest size of an axis range that QCustomPlot
// accepts: both must stay below QCPRange::maxRange, 1e250.
const double largest_range = std::nextafter(QCPRange::maxRange, 0.0);

// The heights from the lowest to the highest, 0 included; nothing for an
// infinite or NaN height, or one beyond +-1e250 that no range reaches.
std::optional<QCPRange> height_extent(const std::vector<double>& values)
{
    QCPRange extent(0.0, 0.0);
    for (double value : values) {
        if (!(std::fabs(value) <= QCPRange::maxRange))
            return std::nullopt;
        extent.lower = std::min(extent.lower, value);
        extent.upper = std::max(extent.upper, value);
    }
    return extent;
}

// For heights that are all zero, or too close to zero for the chart's ticks:
// a unit range on the sides where bars are.
QCPRange unit_range(const QCPRange& extent)
{
    if (extent.lower == 0 && extent.upper == 0)
        return {-range_margin, range_margin};
    return {extent.lower < 0 ? -1.0 : 0.0, extent.upper > 0 ? 1.0 : 0.0};
}

// The value range that shows every bar from 0 to its height, with a little
// room at the open ends, as much of it as the largest range leaves. Heights
// of both signs that together span more than the largest range get exactly
// that, with 0 where it lies between them: the tallest bars then reach the
// frame. No value when the chart cannot show these heights.
std::optional<QCPRange> value_range(const std::vector<double>& values)
{
    std::optional<QCPRange> range = height_extent(values);
    if (!range)
        return std::nullopt;
    if (!(range->size() > 1e-200))
        range = unit_range(*range);
    const double span = range->size(); // at most 2e250: no overflow
    if (span >= largest_range) {
        *range *= largest_range / span;
    } else {
        const int open_ends = (range->lower < 0 ? 1 : 0) + (range->upper > 0 ? 1 : 0);
        const double margin = std::min(range_margin * span, (largest_range - span) / open_ends);
        if (range->lower < 0)
            range->lower -= margin;
        if (range->upper > 0)
            range->upper += margin;
    }
    // Rounding may leave the range a step too large for the chart.
    for (int step = 0; step < 4 && !QCPRange::validRange(*range); ++step)
        *range = QCPRange(std::nextafter(range->lower, 0.0), std::nextafter(range->upper, 0.0));
    if (!QCPRange::validRange(*range))
        return std::nullopt;
    return range;
}

// Replaces the chart with one bar per value: the value at index i (from 0)
// is the bar centred on x = i + 1, so that the bars are numbered 1 to n like
// the categories of the console line. The ranges are set here rather than by
// rescaleAxes(), which leaves out the bar width until the chart has been laid
// out once. Leaves the chart as it was and returns false when it cannot show
// the values.
bool draw_bars(QCustomPlot* plot, const std::vector<double>& values)
{
    const std::optional<QCPRange> heights = value_range(values);
    if (!heights)
        return false;

    clear_axes(plot);
    const auto n = static_cast<qsizetype>(values.size());
    QVector<double> keys(n);
    for (qsizetype i = 0; i < n; ++i)
        keys[i] = static_cast<double>(i + 1);
    auto* bars = new QCPBars(plot->xAxis, plot->yAxis);
    bars->setWidth(bar_width);
    bars->setPen(QPen(Qt::blue)); // cosmetic edge: narrow bars stay visible
    bars->setBrush(Qt::blue);
    bars->setData(keys, QVector<double>(values.begin(), values.end()), true);

    const double first = 1.0 - bar_width / 2;
    const double last = static_cast<double>(n) + bar_width / 2;
    const double pad = range_margin * (last - first);
    plot->xAxis->setRange(first - pad, last + pad);
    plot->yAxis->setRange(*heights);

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

// The chart as a raster image at its current size, in the pixels of the
// screen it is on: a screen at twice the resolution gives twice the pixels
// each way. The resolution goes into the file, so that the image prints and
// shows at the figure's size in inches.
QImage figure_image(QCustomPlot* plot)
{
    const double ratio = plot->devicePixelRatioF();
    QImage image = plot->toPixmap(plot->width(), plot->height(), ratio).toImage();
    const int dots_per_metre = qRound(figure_dpi * ratio / 0.0254);
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    return image;
}

// The chart as a one-page PDF of vector graphics; the page is the figure's
// size in inches at the figure's resolution, the size of the chart on
// screen, whatever the screen's scale.
QString encode_pdf(QCustomPlot* plot, QIODevice& device)
{
    const QSize size = plot->size();
    QPdfWriter pdf(&device);
    pdf.setCreator("Kestrune");
    pdf.setResolution(figure_dpi);
    const QPageSize page(QSizeF(size.width(), size.height()) / figure_dpi, QPageSize::Inch,
                         QString(), QPageSize::ExactMatch);
    QPageLayout layout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    layout.setMode(QPageLayout::FullPageMode);
    if (!pdf.setPageLayout(layout))
        return "the PDF page cannot take the chart's size";
    QCPPainter painter;
    if (!painter.begin(&pdf))
        return "the PDF could not be started";
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.setWindow(QRect(QPoint(0, 0), size));
    plot->toPainter(&painter, size.width(), size.height());
    if (!painter.end())
        return "the PDF could not be finished";
    return QString();
}

// Writes the chart at its current size in the format the extension names,
// through a temporary file that replaces the target only when all of it
// has been written.
void save_figure(QCustomPlot* plot, const QString& path)
{
    if (plot->size().isEmpty())
        throw std::runtime_error("cannot save the graph: the window leaves it no room");
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == "png")
        save_image(path, figure_image(plot), "png");
    else if (extension == "jpg" || extension == "jpeg")
        save_image(path, figure_image(plot), "jpeg");
    else if (extension == "bmp")
        save_image(path, figure_image(plot), "bmp");
    else if (extension == "pdf")
        save_encoded(path, [plot](QIODevice& device) { return encode_pdf(plot, device); });
    else
        throw std::runtime_error("cannot save the graph as \"" + path.toStdString() +
                                 "\": unsupported file type \"" + extension.toStdString() + "\"");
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

// Gives the chart its new description and lets the user hear it.
void describe_chart(QWidget* chart, const std::vector<double>& values)
{
    const QString description = chart_description(values);
    set_accessible_description(chart, description);
    announce(chart, "Bar graph: " + description);
}

// Blanks around a number: spaces and tabs, and the line breaks (LF, CR)
// that a line or a column of numbers pasted from an editor brings along.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_blanks(std::string_view piece)
{
    while (!piece.empty() && is_blank(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && is_blank(piece.back()))
        piece.remove_suffix(1);
    return piece;
}

// The message boxes belong to no tool window, so they stay modal over the
// tool window that holds the grab.
void show_error(const QString& text) { QMessageBox::critical(nullptr, "Error", text); }

} // namespace

std::optional<double> read_number(std::string_view piece)
{
    const std::string_view number = trim_blanks(piece);
    std::size_t at = 0;
    if (at < number.size() && (number[at] == '+' || number[at] == '-'))
        ++at;
    const std::optional<std::size_t> mantissa_end = skip_mantissa(number, at);
    if (!mantissa_end)
        return std::nullopt;
    const std::optional<std::size_t> end = skip_exponent(number, *mantissa_end, "eE");
    if (!end || *end != number.size())
        return std::nullopt;
    return decimal_to_double(number);
}

std::optional<std::vector<double>> read_data_values(const QString& text)
{
    const QStringList pieces = text.split(',');
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString& piece : pieces) {
        const std::optional<double> value = read_number(piece.toStdString());
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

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

    data_values_entry = new QLineEdit(root);
    fit_text_field(data_values_entry, entry_characters);
    data_values_label->setBuddy(data_values_entry); // names the field for a screen reader
    stack(data_values_entry, 5);

    auto add_button = [&](const char* text, int spacing, const char* name, auto action) {
        auto* button = new QPushButton(text, root);
        stack(button, spacing);
        on_click(button, root, name, action);
        return button;
    };
    plot_button = add_button("Plot Graph", 10, "plot_graph", [this] { plot_graph(); });
    save_button = add_button("Save Graph", 5, "save_graph", [this] { save_graph(); });
    reset_button = add_button("Reset", 15, "reset", [this] { reset(); });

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
    set_accessible_description(canvas_widget, chart_description({}));
    stack(canvas_widget, 10);
    layout->addSpacing(spacing_below_previous);
    layout->addStretch(1);

    clear_axes(figure);
    draw_now(canvas);
}

void CSVPlotterApp::plot_graph()
{
    const QString text = data_values_entry->text();
    if (text.isEmpty()) {
        show_error("Please enter data values.");
        return;
    }
    const std::optional<std::vector<double>> values = read_data_values(text);
    if (!values) {
        show_error(invalid_data_text);
        return;
    }

    std::vector<Value> value_items;
    std::vector<Value> category_items;
    value_items.reserve(values->size());
    category_items.reserve(values->size());
    long category = 0;
    for (double value : *values) {
        value_items.emplace_back(value);
        category_items.emplace_back(++category);
    }
    write_console_line({"data_values_list=", Value::list(std::move(value_items))});
    write_console_line({"categories=", Value::list(std::move(category_items))});

    // The chart refuses what it cannot show (an infinite height, or one
    // beyond its largest range) and then stays as it was.
    if (!draw_bars(figure, *values)) {
        show_error(invalid_data_text);
        return;
    }
    draw_now(canvas);
    describe_chart(canvas_widget, *values);
}

void CSVPlotterApp::save_graph()
{
    // The dialog runs an event loop of its own, in which the window (and this
    // tool with it) may be destroyed.
    const QPointer<QWidget> window(root);
    const QString path = ask_png_save_path();
    if (path.isEmpty() || !window)
        return;
    save_figure(figure, path);
    QMessageBox::information(nullptr, "Save Successful", "Graph saved successfully!");
}

void CSVPlotterApp::reset()
{
    data_values_entry->clear();
    clear_axes(figure);
    draw_now(canvas);
    describe_chart(canvas_widget, {});
    write_console_line({"Form reset successfully."});
}
