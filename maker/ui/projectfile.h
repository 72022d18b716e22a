#pragma once

// The project file (".lhp") of a book under construction: a fixed-layout part (summary, page
// records) and then INI sections with the book's fields and material paths. Nothing reads it
// back; it is written once, whole, beside its target and renamed over it.

#include "ansistring.h"
#include "pagelist.h"

#include <QByteArray>
#include <QString>

inline constexpr char kMsgProjectSaveError[] = "存入项目文件出错。";
inline constexpr char kMsgNewProjectQuestion[] = "你将要新建一个项目，现有的项目需要保存吗？ ";
inline constexpr int kProjectRecordSize = 24; // bytes of one page record

struct ProjectData
{
    AnsiString summary; // mem_summary
    const TPageList* list = nullptr; // the page records in list order; none when null
    AnsiString title; // [book]
    AnsiString writer;
    AnsiString writer2;
    AnsiString drawer;
    AnsiString coverDrawer;
    AnsiString publisher;
    AnsiString publishDate;
    AnsiString imagePath; // [path]
    AnsiString savePath;
    AnsiString txtFile; // [file]
};

// The whole file. CR and LF in an INI value become blanks, so that no value can start a key or
// a section of its own.
QByteArray BuildProjectFile(const ProjectData& data);

// Writes the file (replacing an existing one only once the new one is complete). False when it
// could not be written; the caller shows kMsgProjectSaveError.
bool SaveProject(const QString& path, const ProjectData& data);

// "Bindra - " + the project name's file name up to its first ".".
QString ProjectCaption(const QString& projectName);

// "项目文件" + file name + "已保存。"
QString ProjectSavedMessage(const QString& path);
