// SPDX-License-Identifier: GPL-3.0-or-later
#include "savedialog.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

QString ask_png_save_path()
{
    // A dialog object rather than QFileDialog::getSaveFileName: only the
    // object adds the default suffix to a name typed without one.
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("png");
    dialog.setNameFilters({"PNG files (*.png)", "All files (*.*)"});
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}
