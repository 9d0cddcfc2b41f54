// SPDX-License-Identifier: GPL-3.0-or-later
#include "savefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

SaveError::SaveError(const QString& path, const char* step, const QString& reason)
    : std::runtime_error("cannot save \"" + path.toStdString() + "\": " + step + ": " +
                         reason.toStdString()),
      target(path), why(reason)
{
}

namespace {

[[noreturn]] void fail(const QString& path, const char* step, const QString& reason)
{
    throw SaveError(path, step, reason);
}

// What stands at `path` when it is something other than a regular file
// (followed through symbolic links), or nothing when it is a regular file or
// there is nothing there yet.
QString not_a_regular_file(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("something other than a file");
}

// Why a step of the file failed. Qt gives no reason for some write errors
// ("Unknown error"); the system's own, taken right after the failing call,
// names the cause (no space left, file too large).
[[noreturn]] void fail_file(const QString& path, const char* step, const QSaveFile& file,
                            int error_number)
{
    QString reason = file.errorString();
    if ((reason.isEmpty() || reason == QLatin1String("Unknown error")) && error_number != 0)
        reason = QString::fromLocal8Bit(std::strerror(error_number));
    fail(path, step, reason);
}

} // namespace

void save_bytes(const QString& path, const QByteArray& data)
{
    const QString other = not_a_regular_file(path);
    if (!other.isEmpty())
        fail(path, "check", "it is " + other + ", not a regular file, and is left as it is");
    QSaveFile file(path);
    // Only a temporary file beside the target and a rename keep an existing
    // file whole; writing into it directly could leave it half-written.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail_file(path, "open", file, errno);
    if (file.write(data) != data.size())
        fail_file(path, "write", file, errno);
    // Data that only reached a buffer so far: the disk may still refuse it.
    if (!file.flush())
        fail_file(path, "flush", file, errno);
    // Closes the temporary file (where a full disk or a size limit may show
    // up at last) and renames it into place.
    if (!file.commit())
        fail_file(path, "commit", file, errno);
}

void save_encoded(const QString& path, const std::function<QString(QIODevice&)>& encode)
{
    // Encoded in memory first, so that a failing encoder never gets as far
    // as the file system and the file step sees the whole data at once.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    const QString failure = encode(buffer);
    if (!failure.isEmpty())
        fail(path, "encode", failure);
    buffer.close();
    if (data.isEmpty())
        fail(path, "encode", QStringLiteral("nothing to write"));
    save_bytes(path, data);
}

void save_image(const QString& path, const QImage& image, const QByteArray& format)
{
    if (image.isNull())
        fail(path, "encode", QStringLiteral("there is no image"));
    save_encoded(path, [&](QIODevice& device) {
        QImageWriter writer(&device, format);
        return writer.write(image) ? QString() : writer.errorString();
    });
}
