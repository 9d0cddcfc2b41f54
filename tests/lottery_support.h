#pragma once

// Shared by the lottery and tone tests: capturing what a file descriptor
// receives, pointing ALSA at a configuration, and finding the board's keys.

#include "support.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

// The background colour the key shows on screen, taken from its rendering
// just inside the border (the text sits in the middle).
inline QColor shown_background(QPushButton* key) { return key->grab().toImage().pixelColor(3, 3); }
