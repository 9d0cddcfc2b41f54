#include "savedialog.h"

#include <QFileDialog>
#include <QStringList>

QString ask_png_save_path()
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("png");
    dialog.setNameFilters({"PNG files (*.png)", "All files (*.*)"});
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
