// SPDX-License-Identifier: GPL-3.0-or-later
#include "savedialog.h"

#include "eventfilter.h"
#include "handlers.h"
#include "savefile.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>

namespace {

// Qt 6.4's Wayland plugin lets two threads destroy a window's frame
// callback: its frame-event thread when the callback fires, and the main
// thread when the window hides. When the two meet, libwayland aborts the
// program (or frees the callback twice), and the unsaved drawing is lost.
// The windows of a save therefore stay clear of that race on Wayland:
//
// - The completion list under the save dialog's file name field is a
//   window of its own that shows and hides on almost every keystroke; there
//   the field completes nothing. The folder view still lists the files and
//   selects the one that matches the typed name; only the list under the
//   field is missing.
// - The save dialog and the error box hide when the user answers them. They
//   first stop painting and wait for the frame that they last showed to be
//   done (the toolkit delivers an update request only once the frame-event
//   thread has finished with that frame's callback), and hide only then.
bool on_wayland() { return QGuiApplication::platformName().startsWith("wayland"); }

// A dialog that, on Wayland, hides only once its last frame is done.
template <class Dialog> class HidesAfterLastFrame : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void done(int result) override
    {
        if (on_wayland() && !closing && this->isVisible() && !wait_for_last_frame())
            return; // the dialog went meanwhile
        Dialog::done(result);
    }

private:
    // False when the dialog was destroyed while it waited.
    bool wait_for_last_frame()
    {
        QWindow* window = this->windowHandle();
        if (!window)
            return true;
        closing = true;
        this->setUpdatesEnabled(false);
        QEventLoop loop;
        auto* watch = new EventFilter(window, [&loop](QEvent* event) {
            if (event->type() == QEvent::UpdateRequest)
                loop.quit();
            return false;
        });
        // A compositor that shows the dialog answers within a frame or two;
        // one that has stopped showing it may never answer.
        constexpr int longest_wait_ms = 500;
        QTimer::singleShot(longest_wait_ms, &loop, &QEventLoop::quit);
        window->requestUpdate();
        const QPointer<QWidget> alive(this);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!alive)
            return false;
        delete watch;
        this->setUpdatesEnabled(true);
        closing = false;
        return true;
    }

    bool closing = false;
};

// The icon and the type that the dialog shows for each file, decided by the
// file's name alone. Qt's own provider reads the first bytes of every file
// whose name does not settle its type; a file whose read blocks (one of
// /proc, a file another program holds a lease on, a file on a server that
// does not answer) then holds the GUI thread for as long as the read waits.
// A name says enough for an icon and a type; the dialog opens no file.
// The icons of drives, folders and plain files are the style's, as Qt's own
// provider gives them.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QMimeType mime = by_name(info);
        return QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), icon(File)));
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        return by_name(info).comment();
    }

private:
    QMimeType by_name(const QFileInfo& info) const
    {
        return mime_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mime_types;
};

// Holds the dialog's icon provider. A base class that comes before the
// dialog, so that the provider outlives the dialog's model and its thread.
struct IconProviderHolder {
    NameOnlyIconProvider icon_provider;
};

class SaveDialog : private IconProviderHolder, public HidesAfterLastFrame<QFileDialog> {
public:
    SaveDialog() : HidesAfterLastFrame<QFileDialog>(nullptr)
    {
        setIconProvider(&icon_provider);
        if (!on_wayland())
            return;
        // Qt's own dialog may build its widgets only when it is shown (after
        // a platform dialog declined), so they are looked for then.
        filter_events(this, [this](QEvent* event) {
            if (event->type() == QEvent::Show)
                for (QLineEdit* field : findChildren<QLineEdit*>())
                    field->setCompleter(nullptr);
            return false;
        });
    }
};

} // namespace

void keep_no_settings()
{
    // Qt's dialogs keep what they learn in a settings file of the user's:
    // the file dialog its history, last folder and view, the colour dialog
    // its custom colours, read back at the next start. The program keeps no
    // state between runs and reads no files, so every settings file of the
    // toolkit is placed under /dev/null, which is no folder: nothing can be
    // read from there, nor written (no folder can be made there either, not
    // even by root).
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

QString ask_png_save_path()
{
    keep_no_settings(); // before the dialog reads its settings
    // A dialog object rather than QFileDialog::getSaveFileName: only the
    // object adds the default suffix to a name typed without one.
    SaveDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("png");
    dialog.setNameFilters({"PNG files (*.png)", "All files (*.*)"});
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

bool write_or_tell(const char* handler, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const SaveError& failure) {
        // Standard error first: it is there at once for a user who started
        // the program from a terminal, while the box waits for its click.
        report_failure(handler, failure.what());
        // Like the tools' other boxes, without an owner window of its own.
        HidesAfterLastFrame<QMessageBox> box(
            QMessageBox::Critical, "Error",
            QString("Could not save \"%1\": %2.").arg(failure.path(), failure.reason()),
            QMessageBox::Ok);
        box.exec();
        return false;
    }
}
