// SPDX-License-Identifier: GPL-3.0-or-later
// The bar graph plotter, driven like a user: typing into the field, clicking
// its buttons, answering the message boxes and filling in the save dialog.

#include "bar_pixels.h"
#include "graph.h"
#include "longlineedit.h"
#include "numberlist.h"
#include "pixelbars.h"
#include "support.h"
#include "values.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

namespace {

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool blocked; // did not react to a click on its button
};

// Answers the dialogs that an action opens while it runs: the save dialog
// through `fill_save_dialog`, message boxes by clicking their button the way
// a user does (through the window, so application modality applies).
class DialogDriver {
public:
    std::function<void(QFileDialog*)> fill_save_dialog;
    QList<BoxSeen> boxes;
    int save_dialogs = 0;

    void run(const std::function<void()>& action)
    {
        const Poller poller(
            [this] {
                poll();
                return false; // for as long as the action runs
            },
            20);
        action();
    }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog != answered) {
                answered = dialog;
                ++save_dialogs;
                if (fill_save_dialog)
                    fill_save_dialog(dialog);
                else
                    dialog->reject();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                answer(box);
                return;
            }
        }
    }

    void answer(QMessageBox* box)
    {
        if (box != clicking) {
            clicking = box;
            clicks = 0;
            boxes.append({box->windowTitle(), box->text(), box->icon(), false});
        }
        QAbstractButton* ok = box->buttons().value(0);
        if (!ok || ++clicks > 25) {
            boxes.last().blocked = true;
            box->done(0);
            return;
        }
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                          ok->mapTo(box, ok->rect().center()));
    }

    QFileDialog* answered = nullptr;
    QMessageBox* clicking = nullptr;
    int clicks = 0;
};

// A plotter on a tool window of its own, at its initial size. Set up with
// shown<Plotter>().
struct Plotter {
    QWidget window{nullptr, Qt::Window};
    CSVPlotterApp tool{&window};
    explicit Plotter(SetUpKey) {}

    // Types the text into the field as it stands, replacing what was there.
    void enter(const QString& text)
    {
        tool.data_values_entry->selectAll();
        QTest::keyClick(tool.data_values_entry, Qt::Key_Delete);
        QTest::keyClicks(tool.data_values_entry, text);
    }

    QCPBars* bars() const
    {
        return tool.canvas->plottableCount() == 1
                   ? qobject_cast<QCPBars*>(tool.canvas->plottable(0))
                   : nullptr;
    }

    QList<double> heights() const
    {
        QList<double> result;
        if (QCPBars* b = bars())
            for (auto it = b->data()->constBegin(); it != b->data()->constEnd(); ++it)
                result.append(it->value);
        return result;
    }

    QString title() const
    {
        QCPLayoutGrid* layout = tool.canvas->plotLayout();
        for (int i = 0; i < layout->elementCount(); ++i)
            if (auto* text = qobject_cast<QCPTextElement*>(layout->elementAt(i)))
                return text->text();
        return QString();
    }
};

const QString invalid_text =
    "Invalid data values. Please enter numerical values separated by commas.";

bool same_double(double a, double b)
{
    return std::isnan(a) ? std::isnan(b) : (a == b && std::signbit(a) == std::signbit(b));
}

// No dark pixel on the outermost rows and columns of the chart: text or
// bars cut by the figure's edge would leave some there.
QString edge_fault(const QImage& image)
{
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    for (int x = 0; x < image.width(); ++x)
        if (dark(x, 0) || dark(x, image.height() - 1))
            return QString("dark pixel at the top or bottom edge, x = %1").arg(x);
    for (int y = 0; y < image.height(); ++y)
        if (dark(0, y) || dark(image.width() - 1, y))
            return QString("dark pixel at the left or right edge, y = %1").arg(y);
    return QString();
}

// Every tick in view has room for its whole label inside the figure.
// (QCustomPlot leaves out a label that would be cut, so pixels alone do not
// show a missing one.)
QString tick_label_fault(QCustomPlot* plot)
{
    const QRect figure(QPoint(0, 0), plot->size());
    QCPAxis* x = plot->xAxis;
    const QFontMetrics x_metrics(x->tickLabelFont());
    for (qsizetype i = 0; i < x->tickVector().size(); ++i) {
        if (!x->range().contains(x->tickVector()[i]))
            continue;
        const QString label = x->tickVectorLabels().value(i);
        const double centre = x->coordToPixel(x->tickVector()[i]);
        const double half = x_metrics.horizontalAdvance(label) / 2.0;
        if (centre - half < figure.left() || centre + half > figure.right() + 1)
            return QString("x tick label %1 sticks out").arg(label);
    }
    QCPAxis* y = plot->yAxis;
    const QFontMetrics y_metrics(y->tickLabelFont());
    for (qsizetype i = 0; i < y->tickVector().size(); ++i) {
        if (!y->range().contains(y->tickVector()[i]))
            continue;
        const QString label = y->tickVectorLabels().value(i);
        const double centre = y->coordToPixel(y->tickVector()[i]);
        const double half = y_metrics.height() / 2.0;
        const int left =
            plot->axisRect()->left() - y->tickLabelPadding() - y_metrics.horizontalAdvance(label);
        if (centre - half < figure.top() || centre + half > figure.bottom() + 1 || left < 0)
            return QString("y tick label %1 sticks out").arg(label);
    }
    return QString();
}

// The text with its line breaks and other control characters written as
// escapes, for row names.
QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c.unicode() < 0x20 || c.unicode() == 0x2028)
            out += QString("\\x%1").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

QString repeated(const QString& piece, int count)
{
    QStringList pieces;
    for (int i = 0; i < count; ++i)
        pieces.append(piece);
    return pieces.join(',');
}

// A list of `count` heights of one kind, the same for every run.
QString height_list(const QString& kind, int count)
{
    std::mt19937 generator(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> any(-1000, 1000);
    std::uniform_int_distribution<int> percent(0, 99);
    QStringList pieces;
    pieces.reserve(count);
    for (int i = 0; i < count; ++i) {
        double value = 0;
        if (kind == "all signs")
            value = any(generator);
        else if (kind == "negative")
            value = -std::fabs(any(generator)) - 1;
        else if (kind == "equal")
            value = 2.5;
        else if (kind == "zeros")
            value = 0;
        else if (kind == "spikes") // small heights, now and then a tall one of either sign
            value = percent(generator) == 0 ? any(generator) * 1e6 : any(generator) / 1e3;
        else if (kind == "tiny and huge")
            value = i == count / 2 ? 1e250 : any(generator) * 1e-300;
        pieces.append(QString::number(value, 'g', 17));
    }
    return pieces.join(',');
}

// The image that the saved file at `path` shows; for a PDF, its page drawn at
// the page's own resolution of 100 dpi.
QImage saved_image(const QString& path)
{
    if (!path.endsWith(".pdf"))
        return QImage(path);
    QProcess render;
    render.start("pdftoppm", {"-r", "100", "-png", "-singlefile", path, path});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        qWarning("pdftoppm failed: %s", render.readAllStandardError().constData());
    return QImage(path + ".png");
}

} // namespace

class TestGraph : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void read_number_data();
    void read_number();
    void plot_outcome_data();
    void plot_outcome();
    void pasted_line_breaks_data();
    void pasted_line_breaks();
    void long_list_console_lines();
    void plot_draws_bars();
    void enter_in_the_field_plots_data();
    void enter_in_the_field_plots();
    void range_edges_data();
    void range_edges();
    void refused_plot_keeps_chart_data();
    void refused_plot_keeps_chart();
    void reset_empties_chart();
    void layout_follows_window();
    void figure_holds_its_text_data();
    void figure_holds_its_text();
    void save_data();
    void save();
    void save_cancelled();
    void narrow_bars_data();
    void narrow_bars();
    void narrow_bars_set_another_way_data();
    void narrow_bars_set_another_way();
    void launcher_opens_modal_plotter();
};

void TestGraph::read_number_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();

    QTest::newRow("shortest digits of 0.1") << "0.1" << true << 0.1;
    QTest::newRow("plus sign and signed exponent") << "+.5e+1" << true << 5.0;
    QTest::newRow("capital E, negative exponent") << "25E-1" << true << 2.5;
    QTest::newRow("leading zeros") << "000123" << true << 123.0;
    QTest::newRow("blanks and tabs around") << " \t 8 \t" << true << 8.0;
    QTest::newRow("negative zero") << "-0" << true << -0.0;
    QTest::newRow("largest double")
        << "1.7976931348623157e308" << true << std::numeric_limits<double>::max();
    QTest::newRow("just above the largest double overflows") << "1.8e308" << true << inf;
    QTest::newRow("exponent overflow, negative") << "-1e999" << true << -inf;
    QTest::newRow("400 integer digits overflow") << "1" + QString(400, '0') << true << inf;
    QTest::newRow("huge exponent digits") << "2e99999999999999999999" << true << inf;
    QTest::newRow("smallest subnormal") << "4.9e-324" << true << tiny;
    QTest::newRow("rounds up to the smallest subnormal") << "3e-324" << true << tiny;
    QTest::newRow("underflow to zero") << "2e-324" << true << 0.0;
    QTest::newRow("underflow to negative zero") << "-1e-999" << true << -0.0;
    QTest::newRow("400 fraction zeros underflow")
        << "-0." + QString(400, '0') + "1" << true << -0.0;
    QTest::newRow("many digits but a small value") << "0.000001e-320" << true << 0.0;
    QTest::newRow("zero with a huge exponent") << "0e99999" << true << 0.0;
    QTest::newRow("big mantissa, negative exponent") << "123456789e-300" << true << 1.23456789e-292;
    QTest::newRow("line break before") << "\n5" << true << 5.0;
    QTest::newRow("CRLF after") << "5\r\n" << true << 5.0;
    QTest::newRow("CR on both sides") << "\r-2.5\r" << true << -2.5;
    QTest::newRow("blanks, tabs and line breaks mixed") << " \r\n\t7e1\n \t" << true << 70.0;

    for (const char* text :
         {"",         " ",     "+",      "-",    ".",    "-.",   "e5",  "1e",
          "1e+",      "1.2.3", "1..2",   "0x10", "inf",  "-inf", "nan", "NaN",
          "infinity", "1_000", "1 2",    "5a",   "a5",   "1;2",  "++1", "1e5.5",
          "\u0661",   "1\n2",  "1\r\n2", "\n",   "\r\n", "5\v",  "\f5", "5\u2028"})
        QTest::newRow(qPrintable(QString("not a number: \"%1\"").arg(escaped(text))))
            << QString(text) << false << 0.0;
}

void TestGraph::read_number()
{
    QFETCH(QString, piece);
    QFETCH(bool, number);
    QFETCH(double, value);
    const std::optional<double> result = ::read_number(piece.toStdString());
    QCOMPARE(result.has_value(), number);
    if (number)
        QVERIFY2(same_double(*result, value), qPrintable(QString::number(*result, 'g', 17)));
}

void TestGraph::plot_outcome_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("box"); // text of the error box, empty when none

    const QString none;
    QTest::newRow("empty field") << "" << none << "Please enter data values.";
    QTest::newRow("blanks only") << "   " << none << invalid_text;
    QTest::newRow("trailing comma") << "1,2," << none << invalid_text;
    QTest::newRow("leading comma") << ",1" << none << invalid_text;
    QTest::newRow("double comma") << "1,,2" << none << invalid_text;
    QTest::newRow("semicolon") << "1;2" << none << invalid_text;
    QTest::newRow("blank between digits") << "1 2" << none << invalid_text;
    QTest::newRow("hexadecimal") << "0x10" << none << invalid_text;
    QTest::newRow("word inf") << "inf" << none << invalid_text;
    QTest::newRow("word nan") << "nan" << none << invalid_text;
    QTest::newRow("good pieces then a bad one") << "1,2,x" << none << invalid_text;
    QTest::newRow("comma always separates") << "1,5"
                                            << "data_values_list= [1.0, 5.0]\ncategories= [1, 2]\n"
                                            << none;
    QTest::newRow("one value") << "7"
                               << "data_values_list= [7.0]\ncategories= [1]\n"
                               << none;
    QTest::newRow("blanks around pieces, negative value")
        << "3 , 4.5,-2"
        << "data_values_list= [3.0, 4.5, -2.0]\ncategories= [1, 2, 3]\n"
        << none;
    QTest::newRow("point at either end") << ".5,5."
                                         << "data_values_list= [0.5, 5.0]\ncategories= [1, 2]\n"
                                         << none;
    QTest::newRow("exponent") << "2.5e2"
                              << "data_values_list= [250.0]\ncategories= [1]\n"
                              << none;
    QTest::newRow("negative zero") << "-0"
                                   << "data_values_list= [-0.0]\ncategories= [1]\n"
                                   << none;
    QTest::newRow("underflow keeps its sign")
        << "-1e-999,1e-999"
        << "data_values_list= [-0.0, 0.0]\ncategories= [1, 2]\n"
        << none;
    QTest::newRow("infinity: lines written, then the chart refuses it")
        << "1e999"
        << "data_values_list= [inf]\ncategories= [1]\n"
        << invalid_text;
    QTest::newRow("beyond the axes' reach: drawn on a scaled axis")
        << "1,-1e300"
        << "data_values_list= [1.0, -1e+300]\ncategories= [1, 2]\n"
        << none;
    QTest::newRow("just beyond 1e250: drawn on a scaled axis")
        << "1.0000000000000002e250"
        << "data_values_list= [1.0000000000000002e+250]\ncategories= [1]\n"
        << none;
    QTest::newRow("largest doubles of both signs: drawn without overflow")
        << "-1.7976931348623157e308,1.7976931348623157e308"
        << "data_values_list= [-1.7976931348623157e+308, 1.7976931348623157e+308]\n"
           "categories= [1, 2]\n"
        << none;
    QTest::newRow("tiny but shown") << "1e-300"
                                    << "data_values_list= [1e-300]\ncategories= [1]\n"
                                    << none;
}

void TestGraph::plot_outcome()
{
    QFETCH(QString, text);
    QFETCH(QString, console);
    QFETCH(QString, box);

    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->enter(text);
    DialogDriver driver;
    const QByteArray written = capture_stdout(
        [&] { driver.run([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); }); });

    QCOMPARE(QString::fromUtf8(written), console);
    if (box.isEmpty()) {
        QCOMPARE(driver.boxes.size(), 0);
        QVERIFY(plotter->bars());
    } else {
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].title, QString("Error"));
        QCOMPARE(driver.boxes[0].text, box);
        QCOMPARE(driver.boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!driver.boxes[0].blocked);
        QCOMPARE(plotter->tool.canvas->plottableCount(), 0);
    }
    QCOMPARE(plotter->tool.data_values_entry->text(), text); // the field keeps its text
}

void TestGraph::pasted_line_breaks_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("plots"); // bars of 1, 2 and 3; otherwise the invalid-data box

    QTest::newRow("one line, LF") << "1,2,3\n" << true;
    QTest::newRow("one line, CRLF") << "1,2,3\r\n" << true;
    QTest::newRow("one line, CR") << "1,2,3\r" << true;
    QTest::newRow("line break before the line") << "\n1,2,3" << true;
    QTest::newRow("column, LF") << "1,\n2,\n3\n" << true;
    QTest::newRow("column, CRLF") << "1,\r\n2,\r\n3\r\n" << true;
    QTest::newRow("column, comma leading each line") << "1\n,2\n,3" << true;
    QTest::newRow("column with blanks and tabs") << " 1 ,\r\n\t2,\n 3 \n" << true;
    QTest::newRow("line break inside a number") << "1\n2,3" << false;
    QTest::newRow("empty line between: an empty piece") << "1,\n,2,3" << false;
    QTest::newRow("line breaks only") << "\n\r\n" << false;
}

// A line or a column of numbers pasted from an editor, with its line breaks,
// plots; line breaks count as blanks and nothing else of the syntax changes.
// Entered both through the clipboard (Ctrl+V in the field) and by setText.
void TestGraph::pasted_line_breaks()
{
    QFETCH(QString, pasted);
    QFETCH(bool, plots);
    for (const bool by_clipboard : {true, false}) {
        const auto shown_plotter = shown<Plotter>();
        QVERIFY(shown_plotter);
        Plotter& plotter = *shown_plotter;
        LongLineEdit* field = plotter.tool.data_values_entry;
        if (by_clipboard) {
            QGuiApplication::clipboard()->setText(pasted);
            field->setFocus();
            QTest::keySequence(field, QKeySequence::Paste);
        } else {
            field->setText(pasted);
        }
        DialogDriver driver;
        const QByteArray written = capture_stdout([&] {
            driver.run([&] { QTest::mouseClick(plotter.tool.plot_button, Qt::LeftButton); });
        });
        const char* way = by_clipboard ? "pasted" : "set";
        if (plots) {
            QVERIFY2(driver.boxes.isEmpty(), way);
            QCOMPARE(QString::fromUtf8(written),
                     QString("data_values_list= [1.0, 2.0, 3.0]\ncategories= [1, 2, 3]\n"));
            QCOMPARE(plotter.heights(), (QList<double>{1.0, 2.0, 3.0}));
        } else {
            QCOMPARE(written, QByteArray());
            QVERIFY2(driver.boxes.size() == 1, way);
            QCOMPARE(driver.boxes[0].text, invalid_text);
            QCOMPARE(plotter.tool.canvas->plottableCount(), 0);
        }
    }
}

// A long pasted list of numbers in every form the syntax allows: the
// console lines hold every value, written as its Value list would be, each
// value as read_number reads its piece alone.
void TestGraph::long_list_console_lines()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-330, 240); // what the chart shows
    std::uniform_int_distribution<int> form(0, 5);
    const QStringList blanks{"", " ", "\t", "\r\n", "  ", "\n"};
    QStringList pieces;
    for (int i = 0; i < 5000; ++i) {
        const double value = mantissa(generator);
        QString number;
        switch (form(generator)) {
        case 0:
            number = QString::number(value, 'f', 3);
            break;
        case 1:
            number = QString::number(value, 'e', 16).replace("e", "E");
            break;
        case 2:
            number = QString::number(value, 'g', 17) + "e" + QString::number(exponent(generator));
            break;
        case 3:
            number = "+" + QString::number(std::fabs(value), 'f', 0) + ".";
            break;
        case 4:
            number = QString("-.%1").arg(i);
            break;
        default:
            number = QString::number(i % 3 == 0 ? 0 : i);
            break;
        }
        pieces.append(blanks[i % blanks.size()] + number + blanks[(i / 6) % blanks.size()]);
    }
    std::vector<Value> values;
    std::vector<Value> categories;
    for (const QString& piece : pieces) {
        const std::optional<double> value = ::read_number(piece.toStdString());
        QVERIFY2(value, qPrintable(piece));
        values.emplace_back(*value);
        categories.emplace_back(static_cast<long>(categories.size() + 1));
    }
    const QString expected =
        "data_values_list= " + QString::fromStdString(value_text(Value::list(values))) +
        "\ncategories= " + QString::fromStdString(value_text(Value::list(categories))) + "\n";

    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    QGuiApplication::clipboard()->setText(pieces.join(','));
    plotter->tool.data_values_entry->setFocus();
    QTest::keySequence(plotter->tool.data_values_entry, QKeySequence::Paste);
    DialogDriver driver;
    const QByteArray written = capture_stdout(
        [&] { driver.run([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); }); });
    QCOMPARE(driver.boxes.size(), 0);
    QCOMPARE(QString::fromUtf8(written), expected);
    QCOMPARE(plotter->heights().size(), qsizetype(pieces.size()));
}

void TestGraph::plot_draws_bars()
{
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->enter("3 , 4.5,-2");
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });

    QCPBars* bars = plotter->bars();
    QVERIFY(bars);
    QCOMPARE(plotter->heights(), (QList<double>{3.0, 4.5, -2.0}));
    QList<double> keys;
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
        keys.append(it->key);
    QCOMPARE(keys, (QList<double>{1, 2, 3}));
    QCOMPARE(bars->baseValue(), 0.0);
    QCOMPARE(bars->brush().color(), QColor("blue"));
    QCOMPARE(plotter->tool.canvas->xAxis->label(), QString("Categories"));
    QCOMPARE(plotter->tool.canvas->yAxis->label(), QString("Values"));
    QCOMPARE(plotter->title(), QString("Bar Graph"));

    // Every bar in view, and already on screen when the click returns: the
    // widget shows blue inside each bar and white just beside it.
    const QCPRange x = plotter->tool.canvas->xAxis->range();
    const QCPRange y = plotter->tool.canvas->yAxis->range();
    QVERIFY(x.lower < 1 - bars->width() / 2 && x.upper > 3 + bars->width() / 2);
    QVERIFY(y.lower < -2 && y.upper > 4.5);
    const QImage shown = plotter->tool.canvas_widget->grab().toImage();
    QCPAxis* x_axis = plotter->tool.canvas->xAxis;
    QCPAxis* y_axis = plotter->tool.canvas->yAxis;
    const QList<double> heights{3.0, 4.5, -2.0};
    for (int i = 0; i < 3; ++i) {
        const double key = i + 1;
        for (double share : {0.05, 0.5, 0.95}) {
            const QPoint inside(qRound(x_axis->coordToPixel(key)),
                                qRound(y_axis->coordToPixel(heights[i] * share)));
            QCOMPARE(QColor(shown.pixel(inside)), QColor("blue"));
        }
        const QPoint beside(qRound(x_axis->coordToPixel(key + 0.45)),
                            qRound(y_axis->coordToPixel(heights[i] * 0.3)));
        QCOMPARE(QColor(shown.pixel(beside)), QColor("white"));
    }
}

void TestGraph::enter_in_the_field_plots_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("box");
    QTest::newRow("Return") << "1,5" << int(Qt::Key_Return) << 0
                            << "data_values_list= [1.0, 5.0]\ncategories= [1, 2]\n"
                            << "";
    QTest::newRow("keypad Enter") << "7" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << "data_values_list= [7.0]\ncategories= [1]\n"
                                  << "";
    QTest::newRow("Return in an empty field") << "" << int(Qt::Key_Return) << 0 << ""
                                              << "Please enter data values.";
    QTest::newRow("Return on bad data") << "1,,2" << int(Qt::Key_Return) << 0 << "" << invalid_text;
}

// Return in the field does what "Plot Graph" does.
void TestGraph::enter_in_the_field_plots()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, console);
    QFETCH(QString, box);
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->enter(text);
    DialogDriver driver;
    const QByteArray written = capture_stdout([&] {
        driver.run([&] {
            QTest::keyClick(plotter->tool.data_values_entry, Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
        });
    });
    QCOMPARE(QString::fromUtf8(written), console);
    QCOMPARE(driver.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(driver.boxes[0].text, box);
    QCOMPARE(plotter->heights().size(), console.isEmpty() ? 0 : text.count(',') + 1);
    QCOMPARE(plotter->tool.data_values_entry->text(), text);
}

void TestGraph::range_edges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole"); // every bar wholly in view; otherwise cut at the frame

    QTest::newRow("9.6e249: the margin shrinks to fit") << "9.6e249" << true;
    QTest::newRow("-9.6e249: the margin shrinks to fit") << "-9.6e249" << true;
    QTest::newRow("9.6e249 with a small negative bar") << "9.6e249,-1" << true;
    QTest::newRow("both signs within the largest range") << "-4.5e249,5e249" << true;
    QTest::newRow("1e250 itself reaches the frame") << "1e250" << false;
    QTest::newRow("-1e250 itself reaches the frame") << "-1e250" << false;
    QTest::newRow("both signs beyond the largest range") << "-6e249,6e249" << false;
    QTest::newRow("both signs at the limit") << "-1e250,2,1e250" << false;
    QTest::newRow("1e300 beside a small bar, scaled") << "1e300,2" << true;
    QTest::newRow("largest doubles of both signs, scaled") << "-1.7e308,1.7e308" << true;
    QTest::newRow("just beyond 1e250, scaled") << "1.0000000000000002e250,-3e249" << true;
    QTest::newRow("most negative double alone, scaled") << "-1.7976931348623157e308" << true;
    QTest::newRow("1e-200 alone, scaled") << "1e-200" << true;
    QTest::newRow("-1e-200 alone, scaled") << "-1e-200" << true;
    QTest::newRow("1e-250 and 2e-250, scaled") << "1e-250,2e-250" << true;
    QTest::newRow("subnormals 5e-324 and 1e-320, scaled") << "5e-324,1e-320" << true;
    QTest::newRow("smallest subnormal alone, scaled") << "5e-324" << true;
    QTest::newRow("tiny of both signs and a zero, scaled") << "-3e-300,0,7.5e-301" << true;
    QTest::newRow("largest below 1e-200, scaled") << "9.999999999999999e-201" << true;
    QTest::newRow("1.5e-200: the ticks manage unscaled") << "1.5e-200" << true;
}

namespace {

// What the value axis's tick labels say a unit of the axis stands for: the
// labelled value of each tick over the tick, in long double, where the
// labels of subnormal heights are normal numbers. Nothing when the labels do
// not agree on one factor.
std::optional<long double> label_factor(QCPAxis* axis)
{
    std::optional<long double> factor;
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    for (qsizetype i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (ticks[i] == 0)
            continue;
        const std::string label = labels[i].toStdString();
        long double labelled = 0;
        const auto read = std::from_chars(label.data(), label.data() + label.size(), labelled);
        if (read.ec != std::errc() || read.ptr != label.data() + label.size())
            return std::nullopt;
        const long double ratio = labelled / ticks[i];
        if (factor && std::fabs(ratio / *factor - 1) > 1e-5L)
            return std::nullopt;
        if (!factor)
            factor = ratio;
    }
    return factor;
}

} // namespace

// Every finite height is drawn. Up to +-1e250: with as much margin as the
// chart's largest range (just under 1e250 from end to end) leaves, or, for
// heights of both signs that span more, in that largest range with 0 where it
// lies between them, the tallest bars reaching the frame. Beyond, and for
// heights that all lie within +-1e-200 (too small for the axis's ticks): on a
// scaled axis, whose tick labels give the true heights.
void TestGraph::range_edges()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    const auto shown_plotter = shown<Plotter>();
    QVERIFY(shown_plotter);
    Plotter& plotter = *shown_plotter;
    plotter.enter(text);
    DialogDriver driver;
    capture_stdout(
        [&] { driver.run([&] { QTest::mouseClick(plotter.tool.plot_button, Qt::LeftButton); }); });
    QCOMPARE(driver.boxes.size(), 0);
    QList<double> typed;
    for (const QString& piece : text.split(','))
        typed.append(piece.toDouble());
    // The bars as drawn, in the axis's units, and what the labels say they
    // stand for: the typed heights.
    const QList<double> drawn = plotter.heights();
    QCOMPARE(drawn.size(), typed.size());
    const std::optional<long double> factor = label_factor(plotter.tool.canvas->yAxis);
    QVERIFY2(factor, qPrintable("the tick labels do not read as the ticks times one factor: " +
                                plotter.tool.canvas->yAxis->tickVectorLabels().join(' ')));
    double largest = 0;
    for (double h : typed)
        largest = std::max(largest, std::fabs(h));
    const bool scaled = largest > 1e250 || (largest > 0 && largest <= 1e-200);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (!scaled)
            QCOMPARE(drawn[i], typed[i]);
        const long double error = std::fabs(drawn[i] * *factor - typed[i]);
        QVERIFY2(error <= 1e-5L * std::fabs(typed[i]),
                 qPrintable(QString("bar %1 is drawn as %2, labelled as %3 times that")
                                .arg(i + 1)
                                .arg(drawn[i])
                                .arg(double(*factor))));
    }
    const QCPRange y = plotter.tool.canvas->yAxis->range();
    QVERIFY(QCPRange::validRange(y));
    const double lowest = std::min(0.0, *std::min_element(drawn.begin(), drawn.end()));
    const double highest = std::max(0.0, *std::max_element(drawn.begin(), drawn.end()));
    if (whole) {
        QVERIFY2(y.lower <= lowest && y.upper >= highest,
                 qPrintable(QString("range %1 to %2").arg(y.lower).arg(y.upper)));
    } else {
        // The largest range there is, with 0 in proportion.
        QVERIFY(y.size() > 0.999999 * QCPRange::maxRange);
        QVERIFY(std::fabs(-y.lower / y.size() - -lowest / (highest - lowest)) < 1e-9);
    }

    // On screen, each bar is blue from near 0 to near the end of what is in view of it.
    const QImage shown = plotter.tool.canvas_widget->grab().toImage();
    QCPAxis* x_axis = plotter.tool.canvas->xAxis;
    QCPAxis* y_axis = plotter.tool.canvas->yAxis;
    for (int i = 0; i < drawn.size(); ++i) {
        if (std::fabs(drawn[i]) < 0.01 * std::max(highest, -lowest))
            continue; // too small to see beside the others
        const double in_view = std::clamp(drawn[i], y.lower, y.upper);
        for (double share : {0.2, 0.5, 0.8}) {
            const QPoint inside(qRound(x_axis->coordToPixel(i + 1)),
                                qRound(y_axis->coordToPixel(in_view * share)));
            QVERIFY2(
                QColor(shown.pixel(inside)) == QColor("blue"),
                qPrintable(QString("bar %1 not blue at %2 of its height").arg(i + 1).arg(share)));
        }
    }
    // The tallest bar is seen: it takes at least a third of the chart's height.
    const double tallest = std::max(highest, -lowest);
    const double tallest_pixels = std::fabs(
        y_axis->coordToPixel(highest >= -lowest ? highest : lowest) - y_axis->coordToPixel(0));
    QVERIFY2(tallest_pixels >= plotter.tool.canvas->axisRect()->height() / 3.0,
             qPrintable(QString("the tallest bar is %1 pixels high").arg(tallest_pixels)));
    // Scaled, it comes to between 1 and 10 on the axis.
    if (scaled)
        QVERIFY2(tallest >= 1 && tallest < 10, qPrintable(QString::number(tallest)));
}

void TestGraph::refused_plot_keeps_chart_data()
{
    QTest::addColumn<QString>("refused");
    QTest::newRow("not a number") << "1,,2";
    QTest::newRow("empty field") << "";
    QTest::newRow("infinite value") << "4,1e999";
}

void TestGraph::refused_plot_keeps_chart()
{
    QFETCH(QString, refused);
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->enter("1,5");
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });
    const QImage before = plotter->tool.canvas_widget->grab().toImage();

    plotter->enter(refused);
    DialogDriver driver;
    capture_stdout(
        [&] { driver.run([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); }); });

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(plotter->heights(), (QList<double>{1.0, 5.0}));
    QCOMPARE(plotter->title(), QString("Bar Graph"));
    QCOMPARE(plotter->tool.canvas->xAxis->label(), QString("Categories"));
    QVERIFY(plotter->tool.canvas_widget->grab().toImage() == before);

    // A new good plot replaces the chart rather than adding to it.
    plotter->enter("9");
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });
    QCOMPARE(plotter->heights(), QList<double>{9.0});
}

void TestGraph::reset_empties_chart()
{
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    const QImage empty = plotter->tool.canvas_widget->grab().toImage();
    QCOMPARE(plotter->tool.canvas->plottableCount(), 0);
    QCOMPARE(plotter->title(), QString());
    QCOMPARE(plotter->tool.canvas->xAxis->label(), QString());

    plotter->enter("3 , 4.5,-2");
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });
    QVERIFY(plotter->tool.canvas_widget->grab().toImage() != empty);

    for (int round = 0; round < 2; ++round) { // also when already empty
        const QByteArray written =
            capture_stdout([&] { QTest::mouseClick(plotter->tool.reset_button, Qt::LeftButton); });
        QCOMPARE(written, QByteArray("Form reset successfully.\n"));
        QCOMPARE(plotter->tool.data_values_entry->text(), QString());
        QCOMPARE(plotter->tool.canvas->plottableCount(), 0);
        QCOMPARE(plotter->title(), QString());
        QCOMPARE(plotter->tool.canvas->xAxis->label(), QString());
        QCOMPARE(plotter->tool.canvas->yAxis->label(), QString());
        // Drawn at once, exactly as at the start.
        QVERIFY(plotter->tool.canvas_widget->grab().toImage() == empty);
    }
}

void TestGraph::layout_follows_window()
{
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    QCOMPARE(plotter->window.windowTitle(), QString("Zolvane Data Plotter"));
    QCOMPARE(plotter->window.size(), QSize(600, 400));
    CSVPlotterApp& tool = plotter->tool;

    // Stacked from the top, centred, the outer spacings of neighbours added.
    const QList<QPair<QWidget*, int>> stack{
        {tool.data_values_label, 10}, {tool.data_values_entry, 15}, {tool.plot_button, 15},
        {tool.save_button, 15},       {tool.reset_button, 20},      {tool.canvas_widget, 25}};
    int bottom = 0;
    for (const auto& [widget, gap] : stack) {
        QCOMPARE(widget->y(), bottom + gap);
        QVERIFY(qAbs(widget->geometry().center().x() - plotter->window.width() / 2) <= 1);
        bottom = widget->geometry().bottom() + 1;
    }
    // Fifty characters of typed numbers, each a digit wide, and the frame.
    const QFontMetricsF metrics(tool.data_values_entry->font());
    QVERIFY(tool.data_values_entry->width() >= 50 * metrics.horizontalAdvance('0'));
    QVERIFY(tool.data_values_entry->width() <= 50 * metrics.horizontalAdvance('0') + 12);

    // At 600 x 400 the chart gets what is left above a 10 pixel margin.
    QCOMPARE(tool.canvas_widget->width(), 500);
    QCOMPARE(tool.canvas_widget->geometry().bottom() + 1, 400 - 10);
    QVERIFY(tool.canvas_widget->height() < 400);

    // Larger: the full figure, 5 x 4 inches at 100 dpi, and no more.
    plotter->window.resize(1000, 900);
    QTRY_COMPARE(tool.canvas_widget->size(), QSize(500, 400));
    QCOMPARE(tool.canvas->viewport().size(), QSize(500, 400));

    // Very small: nothing at all for the chart, the controls still there.
    plotter->window.resize(100, 100);
    QTRY_COMPARE(tool.canvas_widget->height(), 0);
    QVERIFY(tool.reset_button->isVisible());

    // And back to the full size.
    plotter->window.resize(900, 800);
    QTRY_COMPARE(tool.canvas_widget->size(), QSize(500, 400));
    QCOMPARE(tool.canvas->viewport().size(), QSize(500, 400));
}

void TestGraph::figure_holds_its_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("window");
    QTest::newRow("empty axes, 600 x 400") << "" << QSize(600, 400);
    QTest::newRow("three bars, 600 x 400") << "3 , 4.5,-2" << QSize(600, 400);
    QTest::newRow("three bars, 900 x 800") << "3 , 4.5,-2" << QSize(900, 800);
    // 95238 bars: the last x tick, 100000, falls on the right end of the axis.
    QTest::newRow("wide last tick label, 600 x 400") << repeated("1", 95238) << QSize(600, 400);
    QTest::newRow("wide last tick label, 900 x 800") << repeated("1", 95238) << QSize(900, 800);
    QTest::newRow("wide values, 600 x 400") << "-123456.789,0.000123" << QSize(600, 400);
}

void TestGraph::figure_holds_its_text()
{
    QFETCH(QString, text);
    QFETCH(QSize, window);
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->window.resize(window);
    QTRY_COMPARE(plotter->window.size(), window);
    plotter->tool.data_values_entry->setText(text);
    // Both actions draw the chart at its current size before they return.
    capture_stdout([&] {
        QTest::mouseClick(text.isEmpty() ? plotter->tool.reset_button : plotter->tool.plot_button,
                          Qt::LeftButton);
    });
    QCOMPARE(plotter->bars() != nullptr, !text.isEmpty());
    QCOMPARE(plotter->tool.canvas->viewport().size(), plotter->tool.canvas_widget->size());
    const QString tick_fault = tick_label_fault(plotter->tool.canvas);
    QVERIFY2(tick_fault.isEmpty(), qPrintable(tick_fault));
    const QImage shown = plotter->tool.canvas_widget->grab().toImage();
    const QString fault = edge_fault(shown);
    if (!fault.isEmpty()) {
        shown.save(QDir::temp().filePath("tst_graph-edge-fault.png"));
        QFAIL(qPrintable(fault));
    }
}

void TestGraph::save_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");     // what appears in the folder, empty for nothing
    QTest::addColumn<QByteArray>("magic"); // the file's first bytes

    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("no extension gets .png") << "chart"
                                            << "chart.png" << png;
    QTest::newRow("png") << "chart.png"
                         << "chart.png" << png;
    QTest::newRow("upper-case extension") << "CHART.PNG"
                                          << "CHART.PNG" << png;
    QTest::newRow("jpg") << "chart.jpg"
                         << "chart.jpg" << QByteArray("\xff\xd8\xff", 3);
    QTest::newRow("jpeg") << "chart.jpeg"
                          << "chart.jpeg" << QByteArray("\xff\xd8\xff", 3);
    QTest::newRow("bmp") << "chart.bmp"
                         << "chart.bmp" << QByteArray("BM");
    QTest::newRow("pdf") << "chart.pdf"
                         << "chart.pdf" << QByteArray("%PDF-");
    QTest::newRow("unknown extension: nothing written") << "chart.xyz"
                                                        << "" << QByteArray();
}

void TestGraph::save()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QByteArray, magic);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->enter("3 , 4.5,-2");
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });

    DialogDriver driver;
    QStringList filters;
    driver.fill_save_dialog = [&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        dialog->setDirectory(folder.path());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    };
    QByteArray written;
    const QByteArray errors = capture_fd(2, [&] {
        written = capture_stdout([&] {
            driver.run([&] { QTest::mouseClick(plotter->tool.save_button, Qt::LeftButton); });
        });
    });

    QCOMPARE(driver.save_dialogs, 1);
    QCOMPARE(filters, (QStringList{"PNG files (*.png)", "All files (*.*)"}));
    QCOMPARE(written, QByteArray());
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    if (file.isEmpty()) {
        QCOMPARE(files, QStringList());
        // Told on standard error and in an error box that names the file.
        QVERIFY2(errors.contains("Exception in handler save_graph"), errors.constData());
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].title, QString("Error"));
        QVERIFY2(driver.boxes[0].text.contains(folder.filePath(typed)),
                 qPrintable(driver.boxes[0].text));
        return;
    }
    QCOMPARE(files, QStringList{file});
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].title, QString("Save Successful"));
    QCOMPARE(driver.boxes[0].text, QString("Graph saved successfully!"));
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(errors, QByteArray());

    QFile saved(folder.filePath(file));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.read(magic.size()), magic);
    saved.close();
    if (magic.startsWith("%PDF"))
        return;
    // The image is the chart as it stands, at its current size.
    const QImage image(folder.filePath(file));
    QCOMPARE(image.size(), plotter->tool.canvas_widget->size());
    const QPoint bar_centre(qRound(plotter->tool.canvas->xAxis->coordToPixel(2)),
                            qRound(plotter->tool.canvas->yAxis->coordToPixel(2.25)));
    const QColor colour = image.pixelColor(bar_centre);
    QVERIFY2(colour.blue() > 200 && colour.red() < 40 && colour.green() < 40,
             qPrintable(colour.name()));
}

void TestGraph::save_cancelled()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    DialogDriver driver;
    driver.fill_save_dialog = [&](QFileDialog* dialog) {
        dialog->setDirectory(folder.path());
        QTest::keyClicks(dialog->findChild<QLineEdit*>("fileNameEdit"), "chart");
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    const QByteArray errors = capture_fd(2, [&] {
        driver.run([&] { QTest::mouseClick(plotter->tool.save_button, Qt::LeftButton); });
    });
    QCOMPARE(driver.save_dialogs, 1);
    QCOMPARE(driver.boxes.size(), 0);
    QCOMPARE(errors, QByteArray());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

void TestGraph::narrow_bars_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");

    QTest::newRow("one bar: wide, one rectangle") << "all signs" << 1;
    QTest::newRow("700 of all signs, about a pixel each") << "all signs" << 700;
    QTest::newRow("100000 of all signs") << "all signs" << 100'000;
    QTest::newRow("20000 below 0") << "negative" << 20'000;
    QTest::newRow("5000 equal") << "equal" << 5000;
    QTest::newRow("10000 zeros: lines at 0") << "zeros" << 10'000;
    QTest::newRow("50000 with spikes") << "spikes" << 50'000;
    QTest::newRow("3000 tiny, one of 1e250") << "tiny and huge" << 3000;
}

// Bars narrower than a pixel are drawn one rectangle per pixel column: the
// pixels are those worked out in the test from the axes, and the picture is
// the same as with every bar drawn, on screen and in every saved format.
void TestGraph::narrow_bars()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->window.resize(600, 800); // the chart at its full size
    QTRY_COMPARE(plotter->tool.canvas_widget->size(), QSize(figure_width, figure_height));
    QGuiApplication::clipboard()->setText(height_list(kind, count));
    plotter->tool.data_values_entry->setFocus();
    QTest::keySequence(plotter->tool.data_values_entry, QKeySequence::Paste);
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });
    auto* bars = qobject_cast<PixelBars*>(plotter->bars());
    QVERIFY(bars);
    QCOMPARE(bars->dataCount(), count);

    auto save = [&](const QString& name) {
        DialogDriver driver;
        // The whole path at once: typed letter by letter, the dialog's
        // completer may offer a file saved before and take it on Return.
        driver.fill_save_dialog = [&](QFileDialog* dialog) {
            if (!enter_file_name(dialog, folder.filePath(name)))
                QTest::qFail("the save dialog has no file name field", __FILE__, __LINE__);
        };
        capture_stdout([&] {
            driver.run([&] { QTest::mouseClick(plotter->tool.save_button, Qt::LeftButton); });
        });
        QCOMPARE(driver.boxes.size(), 1);
        QCOMPARE(driver.boxes[0].title, QString("Save Successful"));
    };
    const QStringList formats{"png", "jpg", "bmp", "pdf"};
    auto pictures = [&](const QString& way) {
        plotter->tool.canvas->replot(QCustomPlot::rpImmediateRefresh);
        QList<QImage> shown{plotter->tool.canvas_widget->grab().toImage()};
        for (const QString& format : formats) {
            save(way + "." + format);
            shown.append(saved_image(folder.filePath(way + "." + format)));
        }
        return shown;
    };
    const QList<QImage> columns = pictures("columns");
    // On screen and in the PNG file, the pixels are those worked out from
    // the axes alone.
    const double device_ratio = plotter->tool.canvas_widget->devicePixelRatioF();
    if (bars_are_narrow(bars, device_ratio)) {
        for (int i : {0, 1}) {
            const QString mismatch = narrow_bar_mismatch(columns[i], bars, device_ratio);
            if (!mismatch.isEmpty()) {
                columns[i].save(QDir::temp().filePath("tst_graph-narrow-bars.png"));
                QFAIL(qPrintable((i == 0 ? QString("on screen: ") : QString("png: ")) + mismatch +
                                 " (image in " + QDir::tempPath() + ")"));
            }
        }
    } else {
        QCOMPARE(count, 1);
    }
    bars->set_every_bar(true);
    const QList<QImage> every_bar = pictures("every-bar");

    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString where = i == 0 ? QString("on screen") : formats[i - 1];
        QVERIFY2(!columns[i].isNull(), qPrintable(where));
        QCOMPARE(columns[i].size(), every_bar[i].size());
        const QImage a = columns[i].convertToFormat(QImage::Format_RGB32);
        const QImage b = every_bar[i].convertToFormat(QImage::Format_RGB32);
        if (a != b) {
            a.save(QDir::temp().filePath("tst_graph-columns.png"));
            b.save(QDir::temp().filePath("tst_graph-every-bar.png"));
            QFAIL(qPrintable(where + ": the columns differ from every bar drawn (images in " +
                             QDir::tempPath() + ")"));
        }
    }
    // The bars are there: blue halfway up the tallest bar, on screen.
    const QList<double> heights = plotter->heights();
    const auto tallest = std::max_element(heights.begin(), heights.end(), [](double a, double b) {
        return std::fabs(a) < std::fabs(b);
    });
    const double key = double(tallest - heights.begin()) + 1;
    const double ratio = columns[0].devicePixelRatio();
    const QPoint middle(
        int(std::floor(ratio * plotter->tool.canvas->xAxis->coordToPixel(key))),
        int(std::floor(ratio * plotter->tool.canvas->yAxis->coordToPixel(*tallest / 2))));
    QCOMPARE(QColor(columns[0].pixel(middle)), QColor("blue"));
}

void TestGraph::narrow_bars_set_another_way_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("scale");

    QTest::newRow("as many bars, other heights") << 100'000 << -0.5;
    QTest::newRow("fewer bars") << 60'000 << 1.0;
    QTest::newRow("more bars") << 140'000 << 0.25;
}

// The plotter's bars are summarised by blocks when it sets them; bars that
// replace them another way (straight into the chart's data) are drawn from
// their own heights, not from the blocks of the bars before.
void TestGraph::narrow_bars_set_another_way()
{
    QFETCH(int, count);
    QFETCH(double, scale);
    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    plotter->window.resize(600, 800);
    QTRY_COMPARE(plotter->tool.canvas_widget->size(), QSize(figure_width, figure_height));
    plotter->tool.data_values_entry->setText(height_list("spikes", 100'000));
    capture_stdout([&] { QTest::mouseClick(plotter->tool.plot_button, Qt::LeftButton); });
    auto* bars = qobject_cast<PixelBars*>(plotter->bars());
    QVERIFY(bars);
    QCOMPARE(bars->dataCount(), 100'000);

    std::mt19937 generator(static_cast<unsigned>(count));
    std::uniform_real_distribution<double> any(-1000, 1000);
    QVector<QCPBarsData> other(count);
    for (int i = 0; i < count; ++i)
        other[i] = QCPBarsData(1 + i * 100'000.0 / count, scale * any(generator));
    bars->data()->set(other, true);
    plotter->tool.canvas->replot(QCustomPlot::rpImmediateRefresh);
    const QImage shown = plotter->tool.canvas_widget->grab().toImage();
    const double device_ratio = plotter->tool.canvas_widget->devicePixelRatioF();
    QVERIFY(bars_are_narrow(bars, device_ratio));
    const QString mismatch = narrow_bar_mismatch(shown, bars, device_ratio);
    if (!mismatch.isEmpty()) {
        shown.save(QDir::temp().filePath("tst_graph-set-another-way.png"));
        QFAIL(qPrintable(mismatch + " (image in " + QDir::tempPath() + ")"));
    }
}

void TestGraph::launcher_opens_modal_plotter()
{
    const auto launcher = shown<Launcher>();
    QVERIFY(launcher);
    QPushButton* graph_button = launcher->main_window.graph_button;
    QTest::mouseClick(graph_button, Qt::LeftButton);

    QWidget* tool_window = visible_window("Zolvane Data Plotter");
    QVERIFY(tool_window);
    QCOMPARE(tool_window->parentWidget(), launcher->root.data());
    QCOMPARE(tool_window->windowModality(), Qt::ApplicationModal);
    QVERIFY(QTest::qWaitForWindowExposed(tool_window));

    // The error box answers clicks although the tool window holds the grab.
    auto* plot = tool_window->findChild<QPushButton*>();
    for (QPushButton* button : tool_window->findChildren<QPushButton*>())
        if (button->text() == "Plot Graph")
            plot = button;
    DialogDriver driver;
    driver.run([&] {
        QTest::mouseClick(tool_window->windowHandle(), Qt::LeftButton, {},
                          plot->mapTo(tool_window, plot->rect().center()));
    });
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].text, QString("Please enter data values."));
    QVERIFY(!driver.boxes[0].blocked);

    // Its close button destroys it with the tool; the next one starts fresh.
    for (int round = 0; round < 3; ++round) {
        QPointer<QWidget> closing(tool_window);
        LongLineEdit* entry = tool_window->findChild<LongLineEdit*>();
        QVERIFY(entry);
        QCOMPARE(entry->text(), QString());
        entry->setText("1,2");
        capture_stdout([&] { QTest::mouseClick(plot, Qt::LeftButton); });
        tool_window->close();
        QTRY_VERIFY(closing.isNull());

        QTest::mouseClick(graph_button, Qt::LeftButton);
        tool_window = visible_window("Zolvane Data Plotter");
        QVERIFY(tool_window);
        for (QPushButton* button : tool_window->findChildren<QPushButton*>())
            if (button->text() == "Plot Graph")
                plot = button;
    }
}

QTEST_MAIN(TestGraph)
#include "tst_graph.moc"
