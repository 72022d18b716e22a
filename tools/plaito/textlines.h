#pragma once

#include "ansistring.h"

#include <QList>
#include <QString>
#include <QStringList>

// Texts as lists of lines, the way the text tools read and write them: a line ends at CR LF, a
// lone CR or a lone LF; a line end after the last line opens no further line, so "a\r\n" is one
// line and "" none. Written back, every line, the last included, ends in CR LF.

QList<AnsiString> SplitTextLines(const AnsiString& text);
AnsiString JoinTextLines(const QList<AnsiString>& lines);

QStringList SplitTextLines(const QString& text);
// lineEnd follows every line; "\r\n" for files, "\n" for an editor.
QString JoinTextLines(const QStringList& lines, const QString& lineEnd);

// The text split and joined again: CR LF after every line.
AnsiString RejoinTextLines(const AnsiString& text);

// Writes the text to path as GBK bytes with CR LF after every line. The bytes go to a temporary
// file beside the target, which is renamed over it only once complete, so a failed write leaves
// the old file as it was. False when any step fails.
bool SaveTextLines(const QString& path, const AnsiString& text);
