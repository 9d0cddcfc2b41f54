// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the lottery and tone tests: pointing ALSA at a configuration,
// the board on a window of its own, its keys and the numbers it marks.

#include "lottery.h"
#include "support.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Makes ALSA read only `config` from now on: its library re-reads the
// configuration when the path changes.
inline bool use_alsa_config(const QString& path, const QByteArray& config)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(config);
    file.close();
    return ::setenv("ALSA_CONFIG_PATH", QFile::encodeName(path).constData(), 1) == 0;
}

// An output that plays into a raw sample file through the null device.
inline QByteArray file_output_config(const QString& raw_path)
{
    return "pcm.!default { type file; slave.pcm \"null\"; file \"" + QFile::encodeName(raw_path) +
           "\"; format \"raw\" }\npcm.null { type null }\n";
}

inline QPushButton* key_with_text(QWidget* window, const QString& text)
{
    for (auto* key : window->findChildren<QPushButton*>())
        if (key->text() == text)
            return key;
    return nullptr;
}

// The numbers whose keys show the marked background, in ascending order.
inline std::vector<int> marked_numbers(QWidget* window)
{
    std::vector<int> marked;
    for (int n = 1; n <= 42; ++n)
        if (shown_background(key_with_text(window, QString::number(n))) == QColor("#ff5555"))
            marked.push_back(n);
    return marked;
}

// A lottery window, filled as the launcher fills it. Set up with
// shown<Board>().
struct Board {
    QWidget window;
    LotteryPickerGUI tool{&window};
    explicit Board(SetUpKey) {}

    QPushButton* key(const QString& text) { return key_with_text(&window, text); }
    // Presses a key as the user does and returns what it wrote.
    std::string press(const QString& text)
    {
        QPushButton* button = key(text);
        if (!button)
            return "no key " + text.toStdString();
        FdCapture out(STDOUT_FILENO);
        QTest::mouseClick(button, Qt::LeftButton);
        return out.text().toStdString();
    }
};
