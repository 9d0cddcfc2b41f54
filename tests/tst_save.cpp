// SPDX-License-Identifier: GPL-3.0-or-later
// Saving in the plotter and the paint tool through the real save dialog, to
// a new file or over an existing one, with room enough and on a file system
// that is full: what lands on disk, byte for byte, and what the user is told.

#include "graph.h"
#include "longlineedit.h"
#include "paintapp.h"
#include "save_support.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <optional>

namespace {

// Smaller than every file the tools write here (checked in the rows with
// room), larger than the error line the failure writes to stderr.
constexpr rlim_t full_limit = 1000;

// The plotter at a size that gives the chart its full 500 x 400 pixels,
// showing three bars of heights 3, 4.5 and -2.
struct Plotter {
    QWidget window{nullptr, Qt::Window};
    CSVPlotterApp tool{&window};

    Plotter()
    {
        window.resize(620, 700);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("plotter window not shown");
        tool.data_values_entry->setText("3 , 4.5,-2");
        capture_fd(STDOUT_FILENO, [&] { QTest::mouseClick(tool.plot_button, Qt::LeftButton); });
    }
};

// The paint tool with a black line 4 pixels wide across the canvas at y 100.
struct Painting {
    QWidget window{nullptr, Qt::Window};
    PaintApp app{&window};

    Painting()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("paint window not shown");
        app.set_pen_width(4);
        QWindow* handle = window.windowHandle();
        auto at = [this](QPoint p) { return app.canvas->mapTo(&window, p); };
        QTest::mousePress(handle, Qt::LeftButton, {}, at({60, 100}));
        QTest::mouseMove(handle, at({200, 100}));
        QTest::mouseMove(handle, at({380, 100}));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at({380, 100}));
        QCoreApplication::processEvents();
    }
};

// What an earlier save left in the file: a small green picture in the same
// format, or for PDF a short file of its own.
QByteArray earlier_file(const QByteArray& format)
{
    if (format == "pdf")
        return "%PDF-1.4\n% an earlier chart\n%%EOF\n";
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, format.constData());
    return bytes;
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

void add_rows(const QList<QByteArray>& formats)
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("full");
    for (const QByteArray& format : formats)
        for (bool overwrite : {false, true})
            for (bool full : {false, true})
                QTest::addRow("%s, %s, %s", format.constData(),
                              overwrite ? "overwrite" : "new file",
                              full ? "disk full" : "room enough")
                    << format << overwrite << full;
}

// The outcome of one save through the tool's button.
struct Outcome {
    QByteArray out;
    QByteArray err;
    SaveDialogs dialogs;
    explicit Outcome(const QString& path) : dialogs(path) {}
};

void save_through(QPushButton* button, bool full, Outcome& outcome)
{
    outcome.err = capture_fd(STDERR_FILENO, [&] {
        outcome.out = capture_fd(STDOUT_FILENO, [&] {
            std::optional<FileSizeLimit> limit;
            if (full)
                limit.emplace(full_limit);
            if (limit && !limit->ok())
                return;
            outcome.dialogs.run([&] { QTest::mouseClick(button, Qt::LeftButton); });
        });
    });
}

} // namespace

class TestSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void plotter_save_data();
    void plotter_save();
    void paint_save_data();
    void paint_save();
};

void TestSave::plotter_save_data() { add_rows({"png", "jpg", "bmp", "pdf"}); }

void TestSave::plotter_save()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, overwrite);
    QFETCH(bool, full);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = "chart." + QString::fromLatin1(format);
    const QString path = folder.filePath(name);
    const QByteArray before = earlier_file(format == "jpg" ? "jpeg" : format);
    if (overwrite)
        QVERIFY(write_file(path, before));

    Plotter plotter;
    QCustomPlot* chart = plotter.tool.canvas;
    QCOMPARE(plotter.tool.canvas_widget->size(), QSize(figure_width, figure_height));
    Outcome outcome(path);
    save_through(plotter.tool.save_button, full, outcome);
    const SaveDialogs& dialogs = outcome.dialogs;

    QCOMPARE(dialogs.save_dialogs, 1);
    QCOMPARE(dialogs.replace_questions, overwrite ? 1 : 0);
    QCOMPARE(outcome.out, QByteArray()); // saving writes no console line
    QCOMPARE(folder_entries(folder.path()),
             (full && !overwrite) ? QStringList() : QStringList{name});

    if (full) {
        // An earlier file is left exactly as it was.
        if (overwrite)
            QCOMPARE(file_bytes(path), before);
        QCOMPARE(dialogs.boxes.size(), 0);
        const QList<QByteArray> errors = lines_of(outcome.err);
        QCOMPARE(errors.size(), 1);
        qInfo("%s", errors[0].constData());
        QVERIFY2(errors[0].startsWith("Exception in handler save_graph: cannot save \"" +
                                      path.toUtf8() + "\""),
                 errors[0].constData());
        return;
    }

    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].title, QString("Save Successful"));
    QCOMPARE(dialogs.boxes[0].text, QString("Graph saved successfully!"));
    QCOMPARE(dialogs.boxes[0].icon, QMessageBox::Information);

    const QByteArray bytes = file_bytes(path);
    QVERIFY2(bytes.size() > qsizetype(full_limit), "the full rows would not be full");
    if (format == "pdf") {
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        // 5 x 4 inches: the chart's 500 x 400 pixels at 100 per inch.
        QCOMPARE(pdf_page_size(bytes), QSizeF(360, 288));
        return;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format == "jpg" ? QByteArray("jpeg") : format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(figure_width, figure_height));
    QCOMPARE(image.dotsPerMeterX(), qRound(100 / 0.0254));
    // The second bar (4.5 high) is blue in its middle; above the first (3
    // high) the chart is white.
    const int tolerance = format == "jpg" ? 40 : 0;
    const QPoint bar(qRound(chart->xAxis->coordToPixel(2)),
                     qRound(chart->yAxis->coordToPixel(2.25)));
    QVERIFY2(near(image.pixelColor(bar), Qt::blue, tolerance),
             qPrintable(image.pixelColor(bar).name()));
    const QPoint above(qRound(chart->xAxis->coordToPixel(1)),
                       qRound(chart->yAxis->coordToPixel(4.0)));
    QVERIFY2(near(image.pixelColor(above), Qt::white, tolerance),
             qPrintable(image.pixelColor(above).name()));
}

void TestSave::paint_save_data() { add_rows({"png", "jpg", "bmp"}); }

void TestSave::paint_save()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, overwrite);
    QFETCH(bool, full);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = "drawing." + QString::fromLatin1(format);
    const QString path = folder.filePath(name);
    const QByteArray before = earlier_file(format == "jpg" ? "jpeg" : format);
    if (overwrite)
        QVERIFY(write_file(path, before));

    Painting painting;
    Outcome outcome(path);
    save_through(painting.app.save_button, full, outcome);
    const SaveDialogs& dialogs = outcome.dialogs;

    QCOMPARE(dialogs.save_dialogs, 1);
    QCOMPARE(dialogs.replace_questions, overwrite ? 1 : 0);
    QCOMPARE(dialogs.boxes.size(), 0); // the paint tool shows no box, either way
    QCOMPARE(folder_entries(folder.path()),
             (full && !overwrite) ? QStringList() : QStringList{name});
    // Saving changes nothing of the drawing.
    QCOMPARE(painting.app.canvas->items().size(), size_t(2));

    if (full) {
        // An earlier file is left exactly as it was.
        if (overwrite)
            QCOMPARE(file_bytes(path), before);
        QCOMPARE(outcome.out, QByteArray());
        const QList<QByteArray> errors = lines_of(outcome.err);
        QCOMPARE(errors.size(), 1);
        qInfo("%s", errors[0].constData());
        QVERIFY2(errors[0].startsWith("Exception in handler save_as: cannot save \"" +
                                      path.toUtf8() + "\""),
                 errors[0].constData());
        return;
    }

    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.out, "Drawing saved to: " + path.toUtf8() + "\n");
    QVERIFY2(file_bytes(path).size() > qsizetype(full_limit), "the full rows would not be full");
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), format == "jpg" ? QByteArray("jpeg") : format);
    const QImage image = reader.read();
    QCOMPARE(image.size(), painting.app.canvas->sizeHint());
    const int tolerance = format == "jpg" ? 60 : 0;
    for (int x : {65, 200, 375})
        QVERIFY2(near(image.pixelColor(x, 99), Qt::black, tolerance),
                 qPrintable(QString::number(x)));
    const QPoint inset(painting.app.canvas->inset(), painting.app.canvas->inset());
    for (QPoint p : {QPoint(20, 20), QPoint(200, 50), QPoint(400, 250)})
        QVERIFY2(near(image.pixelColor(inset + p), Qt::white, tolerance),
                 qPrintable(image.pixelColor(inset + p).name()));
}

QTEST_MAIN(TestSave)

#include "tst_save.moc"
