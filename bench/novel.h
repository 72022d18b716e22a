#pragma once

// What the maker and reader benchmarks share. The generated GBK novel: four kinds of paragraph
// (classical, dialogue with quotes, Latin text, plain prose) and a chapter heading about every
// 10 KB, so a 10 MB novel has some 1,000 chapters and the paging and table-of-contents rules all
// have work.

#include "ansistring.h"
#include "textutils.h"

#include <QFile>
#include <QString>

inline AnsiString MakeNovel(qsizetype megabytes)
{
    static const char* const paragraphs[] = {
        "天下大势，分久必合，合久必分。周末七国分争，并入于秦。及秦灭之后，楚、汉分争，又并入于汉。",
        "他是第一个到的，站在门口看着远处的山。“你来得真早！”老人笑道，“进来喝杯茶吧。”",
        "The rain kept falling all night long, and nobody walked the street; 2026 was a quiet year.",
        "雨下了一整夜，街上没有一个行人；只有风吹过屋檐的声音，和远处偶尔传来的狗叫。",
    };
    const qsizetype target = megabytes * 1024 * 1024;
    AnsiString text;
    text.reserve(target + 4096);
    int chapter = 1;
    qsizetype nextHeading = 0;
    for (int k = 0; text.size() < target; ++k) {
        if (text.size() >= nextHeading) {
            text += A("第") + NumberToChineseDigits(chapter++) + A("章 标题") + "\r\n";
            nextHeading += 10 * 1024;
        }
        text += A(paragraphs[k % 4]) + "\r\n";
    }
    return text;
}

inline bool WriteNovel(const QString& path, qsizetype megabytes)
{
    QFile file(path);
    const AnsiString text = MakeNovel(megabytes);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Settings, book folders and locks of a benchmark run stay in home, and windows offscreen. Call
// before the application object exists.
inline void UseHomeFolder(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home));
    qputenv("QT_QPA_PLATFORM", "offscreen");
}
