#include "picturecut.h"

#include "filenames.h"
#include "graphics.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

bool IsCutPictureName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // ASCII letters only: the extension test must not fold other characters into "jpg".
    QString ext = fileName.mid(dot);
    for (QChar& c : ext) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return ext == u".gif" || ext == u".jpg" || ext == u".png";
}

bool CutPictureNameLess(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

QStringList ListCutPictures(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return names;
    // QDir::Files without QDir::System leaves out sockets, pipes and devices, so no later read can
    // block on one; links to files are kept, broken links are not.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && IsCutPictureName(entry.fileName()))
            names << entry.fileName();
    }
    std::sort(names.begin(), names.end(), CutPictureNameLess);
    return names;
}

TCutHalves CutHalves(QSize picture, int direction)
{
    const int w = std::max(0, picture.width());
    const int h = std::max(0, picture.height());
    TCutHalves halves;
    if (direction == cdHorizontal) {
        const int h2 = h / 2;
        halves.first = QRect(0, 0, w, h2);
        halves.second = QRect(0, h - h2, w, h2);
    } else {
        const int w2 = w / 2;
        halves.first = QRect(0, 0, w2, h);
        halves.second = QRect(w - w2, 0, w2, h);
    }
    return halves;
}

TCutTargetNames CutTargetNames(const QString& entryName)
{
    const QString title = ExtractFileTitle(entryName);
    // A title made only of blanks or control characters comes back empty: the halves then take
    // the bare suffixes, as an empty title does.
    const QString safeTitle = title.isEmpty() ? QString() : SafeFileNameComponent(title);
    return { safeTitle + QStringLiteral("_a.jpg"), safeTitle + QStringLiteral("_b.jpg") };
}

namespace {

// A reader for a picture file that refuses pictures over the library's decoding limit. A small
// file can declare a huge picture: the declared size is checked before anything is allocated,
// which also covers decoders that would decode in full before scaling down.
bool OpenPictureReader(const QString& path, QImageReader& reader)
{
    if (!QFileInfo(path).isFile())
        return false;
    reader.setFileName(path);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    // The halves follow the stored pixels; a rotation tag would swap what left and right mean.
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        const qint64 bytes = qint64(declared.width()) * declared.height() * 4;
        if (declared.isEmpty() || bytes > qint64(kPictureAllocationLimitMB) * 1024 * 1024)
            return false;
    }
    return true;
}

bool ReadPicture(QImageReader& reader, QImage& picture)
{
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    picture = decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_ARGB32)
                                        : decoded.convertToFormat(QImage::Format_RGB32);
    return !picture.isNull();
}

} // namespace

bool LoadCutPicture(const QString& path, QImage& picture)
{
    picture = QImage();
    QImageReader reader;
    return OpenPictureReader(path, reader) && ReadPicture(reader, picture);
}

bool LoadPreviewPicture(const QString& path, QSize box, QImage& picture)
{
    picture = QImage();
    QImageReader reader;
    if (box.isEmpty() || !OpenPictureReader(path, reader))
        return false;
    const QSize declared = reader.size();
    if (declared.isValid()) {
        const QRect shown = PreviewRect(box, declared);
        if (shown.isEmpty())
            return false;
        reader.setScaledSize(shown.size());
        return ReadPicture(reader, picture);
    }
    // No size before decoding: decode in full, then scale.
    QImage full;
    if (!ReadPicture(reader, full))
        return false;
    const QRect shown = PreviewRect(box, full.size());
    if (shown.isEmpty())
        return false;
    picture = full.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return !picture.isNull();
}

QRect PreviewRect(QSize box, QSize picture)
{
    if (box.isEmpty() || picture.isEmpty())
        return {};
    const qint64 bw = box.width();
    const qint64 bh = box.height();
    const qint64 pw = picture.width();
    const qint64 ph = picture.height();
    if (bw * ph > pw * bh)
        return QRect(0, 0, int(pw * bh / ph), int(bh));
    return QRect(0, 0, int(bw), int(ph * bw / pw));
}

namespace {

// A half may replace a regular file only: writing through a link planted in the target folder
// would overwrite whatever the link points at.
bool IsReplaceableTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    return !info.exists() || info.isFile();
}

// The area of a 32-bit picture as an image over the picture's own pixels, without a copy: a
// scanned spread is tens of megabytes. Valid while picture lives unchanged.
QImage AreaView(const QImage& picture, const QRect& area)
{
    const uchar* start = picture.constScanLine(area.top()) + qsizetype(area.left()) * 4;
    return QImage(start, area.width(), area.height(), picture.bytesPerLine(), picture.format());
}

// A list entry names one file directly inside the source folder.
bool IsPlainEntryName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

} // namespace

TCutResult CutPictureList(const TCutJob& job, const TCutProgress& progress)
{
    TCutResult result;
    if (job.targetFolder.isEmpty() || !QFileInfo(job.targetFolder).isDir()) {
        result.outcome = TCutResult::NoTargetFolder;
        return result;
    }
    const QString sourceFolder = AddTrailingBackslash(job.sourceFolder);
    const QString targetFolder = AddTrailingBackslash(job.targetFolder);
    const int quality = std::clamp(job.quality, kMinCutQuality, kMaxCutQuality);

    for (size_t i = 0; i < job.entries.size(); ++i) {
        const TCutEntry& entry = job.entries[i];
        if (!entry.checked)
            continue;
        if (progress)
            progress(int(i) + 1, entry.name);

        const auto fail = [&](TCutResult::Outcome outcome) {
            result.outcome = outcome;
            result.failedEntry = int(i);
            return result;
        };

        QImage picture;
        if (!IsPlainEntryName(entry.name) || !LoadCutPicture(sourceFolder + entry.name, picture))
            return fail(TCutResult::LoadFailed);

        const TCutTargetNames names = CutTargetNames(entry.name);
        const QString firstPath = targetFolder + names.first;
        const QString secondPath = targetFolder + names.second;
        if (!IsPathInsideFolder(targetFolder, firstPath) || !IsPathInsideFolder(targetFolder, secondPath)
            || !IsReplaceableTarget(firstPath) || !IsReplaceableTarget(secondPath))
            return fail(TCutResult::SaveFailed);

        const TCutHalves halves = CutHalves(picture.size(), job.direction);
        // A picture one pixel across has nothing to give either half.
        if (halves.first.isEmpty() || halves.second.isEmpty())
            return fail(TCutResult::SaveFailed);
        if (!SaveGpBitmap(AreaView(picture, halves.first), firstPath, GpJpeg, quality))
            return fail(TCutResult::SaveFailed);
        if (!SaveGpBitmap(AreaView(picture, halves.second), secondPath, GpJpeg, quality))
            return fail(TCutResult::SaveFailed);
        ++result.picturesCut;
    }
    return result;
}
