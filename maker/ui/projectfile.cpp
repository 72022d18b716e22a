/*
 * Serializes a ProjectData into one byte buffer in three parts, each preceded by kMarker. The
 * first part is the summary's byte length as a little-endian 32-bit value, followed by the summary
 * bytes. The second is the page-record count, followed by one fixed-size block per record. The
 * third is INI text with the sections [book], [path] and [file]. SaveProject builds the whole
 * buffer before ReplaceFileContents is called, so nothing is written for a half-built file.
 */
#include "projectfile.h"

#include "filenames.h"
#include "safereplace.h"

#include <QFileInfo>

#include <QtEndian>

namespace {

// Four LF bytes that separate the parts; a reader can find the boundaries without parsing the INI
// text.
const QByteArray kMarker("\n\n\n\n", 4);

// Writes the value in little-endian order on any host; for example, 300 becomes the bytes 2C 01 00
// 00.
void AppendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Each one-byte field keeps only the low 8 bits of its value. Byte 3, bytes 10-11 and byte 23 are
// never set and stay zero.
void AppendRecord(QByteArray& out, const Tlistreco& r)
{
    // The `= {}` zero-fills all kProjectRecordSize bytes, so unset positions hold zero rather than
    // stack contents.
    char record[kProjectRecordSize] = {};
    record[0] = char(r.pageType);
    record[1] = char(r.pagenumberType);
    record[2] = char(r.imagetype);
    // Bytes 4-7 and 12-15 stand where the path and the TOC title live in memory: zero here.
    record[8] = r.isIndex ? 1 : 0;
    record[9] = char(r.IndexFeatureLineNum);
    qToLittleEndian(qint32(r.textIndex), record + 16);
    record[20] = r.blank ? 1 : 0;
    record[21] = char(r.PicShowStyle);
    record[22] = char(r.picShowTurn);
    out.append(record, kProjectRecordSize);
}

// Takes its argument by value, so the replacement works on a copy and the caller's field is
// unchanged.
AnsiString OneLine(AnsiString value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value;
}

// Writes one "key=value" line ended by CRLF; a title of "A\nB" becomes "title=A B\r\n".
void AppendKey(QByteArray& out, const char* key, const AnsiString& value)
{
    out += key;
    out += '=';
    out += OneLine(value);
    out += "\r\n";
}

} // namespace

QByteArray BuildProjectFile(const ProjectData& data)
{
    QByteArray out;
    out += kMarker;
    // The length comes before the summary because the summary may contain anything, kMarker
    // included.
    AppendInt32(out, qint32(data.summary.size()));
    out += data.summary;
    out += kMarker;
    // A null list still writes the marker and a count of 0, so the layout of the later parts does
    // not change.
    const int count = data.list ? data.list->count() : 0;
    AppendInt32(out, count);
    // Reserves room for all records plus 512 bytes for the INI text, so the appends that follow
    // rarely have to grow the buffer.
    out.reserve(out.size() + count * kProjectRecordSize + 512);
    if (data.list)
        for (const Tlistreco& r : data.list->records())
            AppendRecord(out, r);
    out += kMarker;
    out += "[book]\r\n";
    AppendKey(out, "title", data.title);
    AppendKey(out, "writer", data.writer);
    AppendKey(out, "writer2", data.writer2);
    AppendKey(out, "drawer", data.drawer);
    AppendKey(out, "coverdrawer", data.coverDrawer);
    AppendKey(out, "publisher", data.publisher);
    AppendKey(out, "publishdate", data.publishDate);
    out += "[path]\r\n";
    AppendKey(out, "imagepath", data.imagePath);
    AppendKey(out, "savepath", data.savePath);
    out += "[file]\r\n";
    AppendKey(out, "TxtFile", data.txtFile);
    return out;
}

bool SaveProject(const QString& path, const ProjectData& data)
{
    // An empty path fails at once, before any bytes are built.
    if (path.isEmpty())
        return false;
    const QByteArray content = BuildProjectFile(data);
    // Only PlaceResult::Placed counts as saved; every other result gives false.
    return ReplaceFileContents(path, content) == PlaceResult::Placed;
}

QString ProjectCaption(const QString& projectName)
{
    return QStringLiteral("Bindra - ") + ExtractFileTitle(projectName);
}

QString ProjectSavedMessage(const QString& path)
{
    return QStringLiteral("项目文件") + path + QStringLiteral("已保存。");
}
