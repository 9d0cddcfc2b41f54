// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter's image files, apart from the window: how the chart becomes a
// PNG, JPEG, BMP or PDF file, and how a failure to write one is reported.
#include "chartexport.h"

#include "figure.h"
#include "savefile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <qcustomplot.h>

namespace {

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

} // namespace

void save_figure(QCustomPlot* plot, const QString& path)
{
    if (plot->size().isEmpty())
        throw SaveError(path, "draw", "the window leaves the chart no room");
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
        throw SaveError(path, "format",
                        extension.isEmpty()
                            ? QString("the file name has no extension")
                            : QString("the extension \"%1\" names none of the chart's formats "
                                      "(png, jpg, jpeg, bmp, pdf)")
                                  .arg(extension));
}
