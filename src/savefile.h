// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class QByteArray;
class QImage;
class QIODevice;

// Safe writing of the files a user saves. The data goes to a temporary file
// beside the target, which replaces the target only after every step has
// succeeded: opening, encoding, writing, flushing, closing and renaming. On
// any failure the temporary file is removed, an existing file of that name
// is left exactly as it was, and a SaveError says which step failed and why
// (a full disk, a file size limit, a folder that cannot be written).
//
// Only a regular file is ever replaced: where the path names something
// else (a named pipe, a device, a socket, a folder), the save is refused
// before anything is written, and that thing is left as it is. The rename
// that replaces a file would otherwise put a regular file in its place.

// A save that did not happen: what() is "cannot save "PATH": STEP: REASON".
class SaveError : public std::runtime_error {
public:
    SaveError(const QString& path, const char* step, const QString& reason);
    const QString& path() const { return target; }
    const QString& reason() const { return why; }

private:
    QString target;
    QString why;
};

// Writes `data` to `path`.
void save_bytes(const QString& path, const QByteArray& data);

// Encodes `image` in `format` (a Qt image format name such as "png") and
// writes it to `path`. The image's resolution (dots per metre) is written
// into the file where the format has room for it.
void save_image(const QString& path, const QImage& image, const QByteArray& format);

// Calls `encode` with a buffer to fill, then writes what it wrote to `path`.
// `encode` returns an empty text on success and otherwise why it failed.
void save_encoded(const QString& path, const std::function<QString(QIODevice&)>& encode);
