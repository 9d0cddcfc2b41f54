// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's files on a screen scaled by two: raster images carry the
// pixels the screen shows (twice the chart's size each way) and say so in
// their resolution; the PDF page keeps the figure's size in inches.

#include "graph.h"
#include "longlineedit.h"
#include "save_support.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <cstdlib>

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

// The scale must be set before the application object exists.
int main(int argc, char** argv)
{
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    TestSaveScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_scaled.moc"
