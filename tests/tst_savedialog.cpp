// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog as the user meets it through "Save Graph": it reads no
// settings file and writes none (the program keeps nothing between runs),
// and it shows a folder without reading the files in it, so that a file
// whose reading blocks cannot stop the program. The paint tool's colour
// chooser writes no settings file either.
//
// The test runs with a home folder of its own (HOME and XDG_CONFIG_HOME),
// set before the application object exists, where the toolkit would keep
// its settings file.

#include "graph.h"
#include "support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString home_folder;

// Every file and folder under the test's home, as paths relative to it.
QStringList home_contents()
{
    QStringList found;
    QDirIterator it(home_folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(home_folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

// Empties the test's home.
void clear_home()
{
    QDir(home_folder).removeRecursively();
    QDir().mkpath(home_folder);
}

// The plotter on a shown window of its own.
struct Plotter {
    QWidget window{nullptr, Qt::Window};
    CSVPlotterApp tool{&window};

    explicit Plotter(SetUpKey) {}
};

// Clicks "Save Graph" and, while the save dialog is open, calls `step` with
// it every 20 ms until `step` returns true (or 15 s have passed, a failure);
// then cancels the dialog as a user does. Returns the time from the cancel until the click
// returned, in ms, and sets `longest_gap` to the longest time the event loop went without serving
// the timer, in ms (the GUI thread held up).
qint64 run_save_dialog(Plotter& plotter, const std::function<bool(QFileDialog*)>& step,
                       qint64& longest_gap)
{
    QElapsedTimer since_last;
    QElapsedTimer since_cancel;
    QElapsedTimer since_click;
    since_click.start();
    longest_gap = 0;
    bool cancelled = false;
    const Poller poller(
        [&] {
            if (since_last.isValid())
                longest_gap = std::max(longest_gap, since_last.elapsed());
            since_last.start();
            auto* dialog = visible_top_level<QFileDialog>();
            if (!dialog || cancelled)
                return false;
            const bool late = since_click.elapsed() > 15000;
            if (late)
                QTest::qFail("the dialog did not get where the test led it", __FILE__, __LINE__);
            if (step(dialog) || late) {
                cancelled = true;
                since_cancel.start();
                QPushButton* cancel = nullptr;
                for (QPushButton* button : dialog->findChildren<QPushButton*>())
                    if (button->text().remove('&') == "Cancel")
                        cancel = button;
                if (cancel)
                    click_through_window(cancel);
                else
                    dialog->reject();
            }
            return false;
        },
        20);
    QTest::mouseClick(plotter.tool.save_button, Qt::LeftButton);
    return since_cancel.isValid() ? since_cancel.elapsed() : -1;
}

// The names that the dialog's file list shows in its current folder.
QStringList listed_names(QFileDialog* dialog)
{
    QStringList names;
    auto* list = dialog->findChild<QListView*>("listView");
    if (!list || !list->model())
        return names;
    const QModelIndex folder = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(folder); ++row)
        names.append(list->model()->index(row, 0, folder).data().toString());
    names.sort();
    return names;
}

// Types a folder's path into the file name field and presses Return: the
// dialog goes into that folder.
void browse_to(QFileDialog* dialog, const QString& folder)
{
    if (!enter_file_name(dialog, folder))
        QTest::qFail("the save dialog has no file name field", __FILE__, __LINE__);
}

} // namespace

class TestSaveDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init() { clear_home(); }
    // First: the first dialog of the process opens where the program was
    // started, unless a settings file sends it elsewhere.
    void existing_settings_file_is_not_read();
    void no_settings_file_is_written();
    void colour_chooser_writes_no_settings_file();
    void blocking_file_does_not_stop_the_program_data();
    void blocking_file_does_not_stop_the_program();
};

// A settings file that the toolkit's dialog would read back: another last
// folder, the list view, a history. The dialog opens where the program runs,
// in its first view (the detail view), with no history, and leaves the file
// as it was.
void TestSaveDialog::existing_settings_file_is_not_read()
{
    QTemporaryDir elsewhere;
    QTemporaryDir started_in;
    QVERIFY(elsewhere.isValid() && started_in.isValid());
    const QString url = QUrl::fromLocalFile(elsewhere.path()).toString();
    const QString config = home_folder + "/.config";
    QVERIFY(QDir().mkpath(config));
    const QByteArray settings = "[FileDialog]\n"
                                "history=" +
                                url.toUtf8() +
                                "\n"
                                "lastVisited=" +
                                url.toUtf8() +
                                "\n"
                                "qtVersion=6.4.2\n"
                                "shortcuts=" +
                                url.toUtf8() +
                                "\n"
                                "sidebarWidth=90\n"
                                "viewMode=List\n";
    QFile file(config + "/QtProject.conf");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    const QDateTime written = QFileInfo(file).lastModified();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(started_in.path());

    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    QString opened_in;
    QFileDialog::ViewMode view = QFileDialog::Detail;
    QStringList history;
    QList<QUrl> sidebar;
    qint64 gap = 0;
    run_save_dialog(
        *plotter,
        [&](QFileDialog* dialog) {
            opened_in = dialog->directory().absolutePath();
            view = dialog->viewMode();
            history = dialog->history();
            sidebar = dialog->sidebarUrls();
            return true;
        },
        gap);
    QDir::setCurrent(previous);

    QCOMPARE(opened_in, QDir(started_in.path()).absolutePath());
    QCOMPARE(view, QFileDialog::Detail);
    QVERIFY2(!history.contains(elsewhere.path()), qPrintable(history.join(", ")));
    QVERIFY(!sidebar.contains(QUrl::fromLocalFile(elsewhere.path())));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), settings);
    QCOMPARE(QFileInfo(file).lastModified(), written);
    QCOMPARE(home_contents(), (QStringList{".config", ".config/QtProject.conf"}));
}

// The user goes to another folder, switches to the list view and cancels,
// twice: nothing is written under the home folder.
void TestSaveDialog::no_settings_file_is_written()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("inner"));
    for (int round = 0; round < 2; ++round) {
        const auto plotter = shown<Plotter>();
        QVERIFY(plotter);
        bool browsed = false;
        qint64 gap = 0;
        run_save_dialog(
            *plotter,
            [&](QFileDialog* dialog) {
                if (!browsed) {
                    browsed = true;
                    if (auto* list = dialog->findChild<QToolButton*>("listModeButton"))
                        click_through_window(list);
                    browse_to(dialog, folder.filePath("inner"));
                    return false;
                }
                return dialog->directory().absolutePath() == folder.filePath("inner") &&
                       dialog->viewMode() == QFileDialog::List;
            },
            gap);
        QVERIFY(browsed);
        // The dialog is gone: the toolkit writes its settings when it is
        // destroyed.
        QVERIFY(!visible_top_level<QFileDialog>());
        QCOMPARE(home_contents(), QStringList());
    }
}

// The paint tool's colour chooser: the user adds a custom colour and takes
// it. The toolkit would write the custom colours to its settings file when
// the program ends; the program ends with nothing written.
void TestSaveDialog::colour_chooser_writes_no_settings_file()
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home_folder);
    environment.insert("XDG_CONFIG_HOME", home_folder + "/.config");
    helper.setProcessEnvironment(environment);
    helper.start(QString(KESTRUNE_TEST_HELPERS) + "/helper_pick_colour", {});
    QVERIFY2(helper.waitForFinished(60'000), "the helper did not end");
    QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
             qPrintable(helper.readAllStandardError()));
    QCOMPARE(helper.readAllStandardOutput(), QByteArray("#123456\n"));
    QCOMPARE(home_contents(), QStringList());
}

void TestSaveDialog::blocking_file_does_not_stop_the_program_data()
{
    QTest::addColumn<bool>("list"); // the list view; otherwise the detail view, with types
    QTest::newRow("detail view") << false;
    QTest::newRow("list view") << true;
}

// A folder holds a file whose reading blocks (another program holds a lease
// on it, for 8 s) beside an image. The user picks "All files" and browses
// there: the dialog lists both at once, the program keeps answering, and
// cancelling closes the dialog at once.
void TestSaveDialog::blocking_file_does_not_stop_the_program()
{
    QFETCH(bool, list);
    // A lease needs a file system that grants it: the temporary folder's,
    // or else the memory file system's (overlay file systems may refuse).
    std::unique_ptr<QTemporaryDir> folder;
    QProcess holder;
    QString refusals;
    for (const QString& place : {QDir::tempPath(), QString("/dev/shm")}) {
        folder = std::make_unique<QTemporaryDir>(place + "/tst_savedialog-XXXXXX");
        QVERIFY(folder->isValid());
        for (const char* name : {"notes.unsorted", "chart.png"}) {
            QFile file(folder->filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some bytes\n");
        }
        holder.start(QString(KESTRUNE_TEST_HELPERS) + "/helper_hold_lease",
                     {folder->filePath("notes.unsorted"), "8"});
        if (holder.waitForReadyRead(5000) && holder.readLine() == "holding\n")
            break;
        holder.waitForFinished();
        refusals += holder.readAllStandardError();
    }
    QVERIFY2(holder.state() == QProcess::Running, qPrintable("no lease on the file: " + refusals));
    const auto stop_holder = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    // An extension that names no type: a dialog that looks inside files
    // looks inside this one.
    const QString blocking = folder->filePath("notes.unsorted");
    QVERIFY(QMimeDatabase().mimeTypesForFileName("notes.unsorted").isEmpty());
    // The lease holds: an open of the file waits.
    {
        QElapsedTimer timer;
        timer.start();
        QProcess reader;
        reader.start("timeout", {"0.5", "cat", blocking});
        QVERIFY(reader.waitForFinished(5000));
        QVERIFY2(timer.elapsed() >= 400, "the file opens at once: the lease does not hold");
    }

    const auto plotter = shown<Plotter>();
    QVERIFY(plotter);
    bool browsed = false;
    QStringList names;
    QString image_type;
    QElapsedTimer listed_for;
    qint64 gap = 0;
    const qint64 closing = run_save_dialog(
        *plotter,
        [&](QFileDialog* dialog) {
            if (!browsed) {
                browsed = true;
                if (list)
                    if (auto* button = dialog->findChild<QToolButton*>("listModeButton"))
                        click_through_window(button);
                // All files, not only the PNG files.
                if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
                    types->setFocus();
                    QTest::keyClick(types, Qt::Key_Down);
                }
                browse_to(dialog, folder->path());
                return false;
            }
            names = listed_names(dialog);
            if (names != QStringList{"chart.png", "notes.unsorted"})
                return false;
            if (!listed_for.isValid())
                listed_for.start();
            if (auto* model = dialog->findChild<QFileSystemModel*>())
                image_type = model->type(model->index(folder->filePath("chart.png")));
            // Leave the dialog time to fetch the files' icons and types.
            return listed_for.elapsed() > 1000;
        },
        gap);
    QVERIFY(browsed);
    QCOMPARE(names, (QStringList{"chart.png", "notes.unsorted"}));
    QCOMPARE(image_type, QString("PNG image"));
    QVERIFY2(gap < 2000, qPrintable(QString("the program stood still for %1 ms").arg(gap)));
    QVERIFY2(closing >= 0 && closing < 2000,
             qPrintable(QString("closing the dialog took %1 ms").arg(closing)));
    QCOMPARE(holder.state(), QProcess::Running); // the lease held all along
}

int main(int argc, char* argv[])
{
    // Before the application object: the toolkit finds its settings folder
    // from these when it first looks.
    QTemporaryDir home;
    if (!home.isValid())
        qFatal("no temporary folder for the home");
    home_folder = home.path() + "/home";
    qputenv("HOME", home_folder.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_folder + "/.config").toUtf8());
    QApplication app(argc, argv);
    TestSaveDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savedialog.moc"
