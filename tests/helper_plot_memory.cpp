// SPDX-License-Identifier: GPL-3.0-or-later
// The plotter asked to plot many values with little memory left, as tests
// of running out of memory need it in a process of its own:
//   helper_plot_memory COUNT HEADROOM
// The chart shows the bars 1, 2 and 3, and the field holds COUNT values;
// once it shows them, the address space is
// limited to what the process then uses plus HEADROOM bytes, and "Plot
// Graph" is clicked. Every message box that opens meanwhile is closed with
// its first button. Then, with the limit lifted, writes on standard output
// one line per box ("box TITLE: TEXT"), the line "bars N" with the number
// of bars the chart holds and the line "labels X|Y|title" with its axis
// labels and whether it has its title, and exits 0; any other end (a signal, an abort)
// is a fault that the tests look for. What the plotter writes to standard
// output itself goes to /dev/null.
#include "graph.h"
#include "longlineedit.h"
#include "memory_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <qcustomplot.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT HEADROOM\n", argv[0]);
        return 2;
    }
    const long count = std::stol(argv[1]);
    const rlim_t headroom = std::stoull(argv[2]);
    // The test's own report goes to a copy of standard output.
    const int report_fd = ::dup(STDOUT_FILENO);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::close(null_fd);

    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window);
    CSVPlotterApp tool(&window);
    window.resize(620, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    // An earlier chart: three bars.
    tool.data_values_entry->setText("1,2,3");
    QTest::mouseClick(tool.plot_button, Qt::LeftButton);
    QStringList pieces;
    pieces.reserve(count);
    for (long i = 0; i < count; ++i)
        pieces.append(QString::number((i * 7919) % 1000 - 300));
    tool.data_values_entry->setText(pieces.join(','));
    pieces = QStringList();
    QApplication::processEvents(); // the field shows the values

    QStringList boxes;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&boxes] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                boxes.append("box " + box->windowTitle() + ": " + box->text());
                box->buttons().value(0)->click();
            }
    });
    poll.start(20);
    if (!limit_address_space(address_space_in_use() + headroom)) {
        std::perror("setrlimit");
        return 2;
    }
    QTest::mouseClick(tool.plot_button, Qt::LeftButton);
    QApplication::processEvents();
    // The report is the test's, not the program's: it may use more memory.
    if (!limit_address_space(RLIM_INFINITY)) {
        std::perror("setrlimit");
        return 2;
    }
    poll.stop();
    std::string report;
    for (const QString& box : boxes)
        report += box.toStdString() + "\n";
    const int plottables = tool.canvas->plottableCount();
    const int bars = plottables == 1 ? tool.canvas->plottable(0)->interface1D()->dataCount() : 0;
    report += "bars " + std::to_string(bars) + "\n";
    const bool titled = tool.canvas->plotLayout()->rowCount() > 1;
    report += "labels " + tool.canvas->xAxis->label().toStdString() + "|" +
              tool.canvas->yAxis->label().toStdString() + "|" + (titled ? "title" : "") + "\n";
    if (::write(report_fd, report.data(), report.size()) < 0)
        return 2;
    return 0;
}
