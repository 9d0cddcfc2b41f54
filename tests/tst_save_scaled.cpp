// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's files on a screen scaled by two: raster images carry the
// pixels the screen shows (twice the chart's size each way) and say so in
// their resolution; the PDF page keeps the figure's size in inches.

#include "bar_pixels.h"
#include "graph.h"
#include "longlineedit.h"
#include "pixelbars.h"
#include "save_support.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <cstdlib>
#include <random>

namespace {

constexpr int scale = 2;

} // namespace

class TestSaveScaled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QCOMPARE(qApp->devicePixelRatio(), qreal(scale));
    }
    void plotter_file_data();
    void plotter_file();
    void narrow_bars_in_device_pixels();
};

void TestSaveScaled::plotter_file_data()
{
    QTest::addColumn<QByteArray>("extension");
    QTest::addColumn<QByteArray>("format"); // as the image reader names it
    QTest::newRow("png") << QByteArray("png") << QByteArray("png");
    QTest::newRow("jpg") << QByteArray("jpg") << QByteArray("jpeg");
    QTest::newRow("bmp") << QByteArray("bmp") << QByteArray("bmp");
    QTest::newRow("pdf") << QByteArray("pdf") << QByteArray();
}

void TestSaveScaled::plotter_file()
{
    QFETCH(QByteArray, extension);
    QFETCH(QByteArray, format);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("chart." + QString::fromLatin1(extension));

    QWidget window(nullptr, Qt::Window);
    CSVPlotterApp tool(&window);
    window.resize(620, 700); // room for the chart's full 5 x 4 inches
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(tool.canvas_widget->size(), QSize(figure_width, figure_height));
    QCOMPARE(tool.canvas_widget->devicePixelRatioF(), qreal(scale));
    tool.data_values_entry->setText("3 , 4.5,-2");
    capture_fd(STDOUT_FILENO, [&] { QTest::mouseClick(tool.plot_button, Qt::LeftButton); });

    SaveDialogs dialogs(path);
    QByteArray errors = capture_fd(STDERR_FILENO, [&] {
        dialogs.run([&] { QTest::mouseClick(tool.save_button, Qt::LeftButton); });
    });
    QCOMPARE(errors, QByteArray());
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].title, QString("Save Successful"));

    const QByteArray bytes = file_bytes(path);
    if (format.isEmpty()) {
        // 5 x 4 inches, as at scale 1: 500 x 400 chart pixels at 100 per inch.
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(pdf_page_size(bytes), QSizeF(360, 288));
        return;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(scale * figure_width, scale * figure_height));
    // 1000 pixels over the figure's 5 inches: 200 per inch.
    QCOMPARE(image.dotsPerMeterX(), qRound(scale * 100 / 0.0254));
    QCOMPARE(image.dotsPerMeterY(), qRound(scale * 100 / 0.0254));
    // Drawn at the full resolution, not enlarged: the bar's middle is blue
    // where the screen shows it, in device pixels.
    QCustomPlot* chart = tool.canvas;
    const QPoint bar(qRound(scale * chart->xAxis->coordToPixel(2)),
                     qRound(scale * chart->yAxis->coordToPixel(2.25)));
    const QColor colour = image.pixelColor(bar);
    QVERIFY2(colour.blue() > 200 && colour.red() < 40 && colour.green() < 40,
             qPrintable(colour.name()));
}

// Bars narrower than a pixel are drawn per device pixel column: twice as
// many columns as the chart has pixels, each as worked out in the test from
// the axes and the same as every bar of it drawn, on screen and in the
// raster files.
void TestSaveScaled::narrow_bars_in_device_pixels()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QWidget window(nullptr, Qt::Window);
    CSVPlotterApp tool(&window);
    window.resize(620, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> height(-50, 100);
    QStringList pieces;
    for (int i = 0; i < 20000; ++i)
        pieces.append(QString::number(height(generator), 'g', 17));
    tool.data_values_entry->setText(pieces.join(','));
    capture_fd(STDOUT_FILENO, [&] { QTest::mouseClick(tool.plot_button, Qt::LeftButton); });
    auto* bars = qobject_cast<PixelBars*>(tool.canvas->plottable(0));
    QVERIFY(bars);

    auto pictures = [&](const QString& way) {
        tool.canvas->replot(QCustomPlot::rpImmediateRefresh);
        QList<QImage> shown{tool.canvas_widget->grab().toImage()};
        for (const char* extension : {"png", "jpg", "bmp"}) {
            const QString path = folder.filePath(way + "." + extension);
            SaveDialogs dialogs(path);
            dialogs.run([&] { QTest::mouseClick(tool.save_button, Qt::LeftButton); });
            shown.append(QImage(path));
        }
        for (QImage& image : shown)
            image = image.convertToFormat(QImage::Format_RGB32);
        return shown;
    };
    const QList<QImage> columns = pictures("columns");
    // On screen and in the PNG file, the pixels are those worked out from
    // the axes alone, in device pixels.
    QVERIFY(bars_are_narrow(bars, scale));
    for (int i : {0, 1}) {
        const QString mismatch = narrow_bar_mismatch(columns[i], bars, scale);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("picture %1: ").arg(i) + mismatch));
    }
    bars->set_every_bar(true);
    const QList<QImage> every_bar = pictures("every-bar");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QCOMPARE(columns[i].size(), QSize(scale * figure_width, scale * figure_height));
        QVERIFY2(columns[i] == every_bar[i], qPrintable(QString("picture %1").arg(i)));
    }
    // The two device pixel columns of a chart pixel differ somewhere: the
    // bars are not drawn at the chart's resolution and then enlarged.
    const QImage& shown = columns[0];
    const QRect inside = tool.canvas->axisRect()->rect();
    auto blue = [&](int x, int y) { return QColor(shown.pixel(x, y)) == QColor("blue"); };
    int blue_pixels = 0;
    bool differ = false;
    for (int x = scale * inside.left(); x + 1 < scale * (inside.right() + 1); x += 2)
        for (int y = scale * inside.top(); y < scale * (inside.bottom() + 1); ++y) {
            blue_pixels += blue(x, y) ? 1 : 0;
            differ = differ || blue(x, y) != blue(x + 1, y);
        }
    QVERIFY(blue_pixels > 0);
    QVERIFY(differ);
}

// The scale must be set before the application object exists.
int main(int argc, char** argv)
{
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    TestSaveScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_scaled.moc"
