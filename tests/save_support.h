// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the save tests: answering the dialogs of a save the way a user
// does, a file system that has no room left, and reading a file back.

#include "support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

// Answers what a save opens while it runs: the save dialog gets `path`
// entered as a user does, the dialog's question whether to replace an
// existing file is answered "Yes", and every other message box is
// recorded and closed with its first button. Buttons are clicked through
// their window, so the toolkit's modality applies as it does for a user.
class SaveDialogs : public QObject {
public:
    explicit SaveDialogs(QString path) : path(std::move(path)) {}

    QList<BoxSeen> boxes;      // message boxes other than the replace question
    int save_dialogs = 0;      // save dialogs answered
    int replace_questions = 0; // questions whether to replace a file

    void run(const std::function<void()>& action)
    {
        const Poller poller([this] {
            poll();
            return false; // until the action returns
        });
        action();
    }

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || !widget->windowHandle() ||
                !widget->windowHandle()->isExposed())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                answer(box);
                return;
            }
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible() && dialog != answered) {
                answered = dialog;
                ++save_dialogs;
                // From a fresh event rather than from this timer's: the
                // answer may open a question with an event loop of its own,
                // and the timer does not fire again until its slot returns.
                QTimer::singleShot(0, dialog, [this, dialog] {
                    if (!enter_file_name(dialog, path))
                        QTest::qFail("the save dialog has no file name field", __FILE__, __LINE__);
                });
                return;
            }
        }
    }

    void answer(QMessageBox* box)
    {
        const bool question = qobject_cast<QFileDialog*>(box->parentWidget()) != nullptr;
        if (box != seen) {
            seen = box;
            if (question)
                ++replace_questions;
            else
                boxes.append({box->windowTitle(), box->text(), box->icon()});
        }
        QAbstractButton* button =
            question ? box->button(QMessageBox::Yes) : box->buttons().value(0);
        if (!button) {
            box->done(0);
            return;
        }
        click_through_window(button);
    }

    QString path;
    QFileDialog* answered = nullptr;
    QMessageBox* seen = nullptr;
};

// While it lives, no file of this process may grow beyond `bytes`: writes
// past that fail with EFBIG, as on a disk that has no more room. The signal
// the kernel sends for it is ignored, as a program that checks its writes
// must do. Only the soft limit changes, so it can be lifted again.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);
    }
    bool ok() const { return active; }

private:
    rlimit saved{};
    void (*old_handler)(int) = nullptr;
    bool active = false;
};

// The MediaBox of a one-page PDF, in points; empty if it has none.
inline QSizeF pdf_page_size(const QByteArray& pdf)
{
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

inline QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// Every entry of a folder, hidden ones (a temporary file left behind) and
// those that are neither files nor folders (a named pipe, a socket) included.
inline QStringList folder_entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The error lines written to stderr, without the empty piece after the last.
inline QList<QByteArray> lines_of(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Whether a failed save of `path` was told both ways: one line on standard
// error from the action `handler`, "Exception in handler HANDLER: cannot
// save "PATH": STEP: REASON", and one error box titled "Error" that names
// the same file and gives the same reason. Gives what is wrong, or nothing.
inline QString told_failure(const QByteArray& err, const QList<BoxSeen>& boxes,
                            const QString& handler, const QString& path)
{
    const QList<QByteArray> errors = lines_of(err);
    if (errors.size() != 1)
        return QString("%1 lines on standard error: %2")
            .arg(errors.size())
            .arg(QString::fromUtf8(err));
    const QString line = QString::fromUtf8(errors[0]);
    const QString prefix = "Exception in handler " + handler + ": cannot save \"" + path + "\": ";
    if (!line.startsWith(prefix))
        return "standard error says: " + line;
    const QString reason = line.mid(prefix.size()).section(": ", 1);
    if (reason.isEmpty())
        return "no reason on standard error: " + line;
    if (boxes.size() != 1)
        return QString("%1 message boxes").arg(boxes.size());
    const BoxSeen& box = boxes[0];
    if (box.title != "Error" || box.icon != QMessageBox::Critical)
        return QString("a box titled \"%1\" of icon %2").arg(box.title).arg(int(box.icon));
    const QString expected = "Could not save \"" + path + "\": " + reason + ".";
    if (box.text != expected)
        return "the box says \"" + box.text + "\", not \"" + expected + "\"";
    qInfo("told: %s", qPrintable(box.text));
    return {};
}
