// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Switching a test process to a locale whose decimal separator is a comma,
// where reading or writing numbers through the C library's locale-dependent
// functions would go wrong.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>

// Switches the process to de_DE.UTF-8. When the machine has none, generates
// it with localedef into `directory` and points LOCPATH at it (glibc reads
// LOCPATH at every setlocale, whereas it keeps the system's locale archive as
// it found it at the first look-up). Returns an empty text on success,
// otherwise what went wrong.
inline QString enter_comma_locale(QTemporaryDir& directory)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return {};
    if (!directory.isValid())
        return "no temporary directory";
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.start("localedef", {"--no-archive", "-i", "de_DE", "-f", "UTF-8",
                                  directory.filePath("de_DE.UTF-8")});
    if (!localedef.waitForFinished(120000))
        return "localedef did not run: " + localedef.errorString();
    // localedef exits 1 for mere warnings; whether the locale works decides.
    qputenv("LOCPATH", QFile::encodeName(directory.path()));
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return "cannot generate de_DE.UTF-8 (exit " + QString::number(localedef.exitCode()) +
               "): " + QString::fromLocal8Bit(localedef.readAll());
    return {};
}

// Back to the C locale, as a test process starts.
inline void leave_comma_locale()
{
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
}
