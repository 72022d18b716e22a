/*
 * Builds and reads EXE books: a runtime program, then the book file either raw or as a
 * size-prefixed zlib stream, then a fixed-size trailer as the file's last kExeBookTrailerSize
 * bytes. WriteExeBook copies runtime, book and serialised trailer into a replacement for the
 * target file. Readers take the trailer from the file's end; ExtractExeBook works back from it to
 * the payload start, checks every size against the file before reading or allocating, writes the
 * book through a temporary file in the target folder and places it under a name no existing file
 * has. Trailer fields are little-endian 32-bit integers and zero-padded GBK texts at ExeBookField
 * offsets.
 */
#include "exebook.h"

#include "encodings.h"
#include "filenames.h"
#include "gbkscan.h"
#include "nativepath.h"
#include "safereplace.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <limits>
#include <vector>
#include <zlib.h>

namespace {
namespace F = ExeBookField;

// zlib cannot expand data by more than about 1032:1; a larger declared size is a lie.
constexpr qint64 kMaxInflateRatio = 1032;
constexpr qint64 kCopyChunk = 1024 * 1024;
// Extraction inflates through buffers of this size: a book is never held whole in memory.
constexpr qint64 kInflateChunk = 64 * 1024;

// The text ends at its first zero byte and AnsiCut shortens it to the smaller of fieldSize and
// maxText; the rest of the field keeps the zeros the trailer was filled with.
void PutText(QByteArray& out, int offset, int fieldSize, const AnsiString& text, int maxText)
{
    const AnsiString cut = AnsiCut(
        text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')), qMin(fieldSize, maxText));
    memcpy(out.data() + offset, cut.constData(), size_t(cut.size()));
}

AnsiString GetText(const QByteArray& in, int offset, int fieldSize)
{
    const char* start = in.constData() + offset;
    // memchr never looks past the field; a field filled to its end without a zero is read whole.
    const void* nul = memchr(start, 0, size_t(fieldSize));
    const qsizetype length = nul ? static_cast<const char*>(nul) - start : fieldSize;
    return AnsiString(start, length);
}

void PutInt32(QByteArray& out, int offset, qint32 value)
{
    // Little-endian: -1 is stored as FF FF FF FF and GetInt32 reads it back as -1.
    const auto v = quint32(value);
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char((v >> (8 * i)) & 0xFF);
}

qint32 GetInt32(const QByteArray& in, int offset)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(in[offset + i])) << (8 * i);
    return qint32(v);
}

bool ReadExactly(QFile& file, qint64 offset, qint64 size, QByteArray& out)
{
    out.clear();
    if (!file.seek(offset))
        return false;
    // read stops at the end of the file, so a short result means the range is not all there.
    out = file.read(size);
    return out.size() == size;
}

// Copies size bytes from the current position of source to dest.
bool CopyBytes(QFile& source, QIODevice& dest, qint64 size)
{
    while (size > 0) {
        // At most 1 MiB per read; an empty read before size bytes are copied means end of file or
        // an error, and the copy fails rather than coming up short.
        const QByteArray chunk = source.read(qMin(size, kCopyChunk));
        if (chunk.isEmpty() || dest.write(chunk) != chunk.size())
            return false;
        size -= chunk.size();
    }
    return true;
}

// Inflates the zlib stream of streamSize bytes at the current position of source into dest,
// which must come to exactly bookSize bytes: more output, a short one or a damaged stream is false.
bool InflateBytes(QFile& source, qint64 streamSize, QIODevice& dest, qint64 bookSize)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::vector<unsigned char> in(static_cast<size_t>(kInflateChunk));
    std::vector<unsigned char> out(static_cast<size_t>(kInflateChunk));
    qint64 written = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            // streamSize counts the bytes still allowed from source, so input never runs past the
            // stream into the trailer; running out before Z_STREAM_END returns false.
            if (streamSize <= 0)
                break;
            const qint64 got
                = source.read(reinterpret_cast<char*>(in.data()), qMin(streamSize, kInflateChunk));
            if (got <= 0)
                break;
            streamSize -= got;
            stream.next_in = in.data();
            stream.avail_in = uInt(got);
        }
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR or a data error ends the loop with rc not at Z_STREAM_END, which the return
        // turns into false.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 produced = qint64(out.size()) - stream.avail_out;
        written += produced;
        // The count is checked before the write, so dest never receives more than bookSize bytes:
        // with bookSize 100000, a total of 131072 stops here.
        if (written > bookSize || dest.write(reinterpret_cast<const char*>(out.data()), produced) != produced)
            break;
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END && written == bookSize;
}

bool HasBookExtension(const QString& name)
{
    return name.endsWith(QLatin1String(".pfq"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".lhh"), Qt::CaseInsensitive);
}

// Puts the finished temporary file in place under the first free name; never replaces a file.
QString PlaceWithoutReplacing(const QString& temporary, const QString& wanted)
{
    // MakeUniqueFileName only skips names that exist when it looks; NameTaken from PutFileInPlace
    // means the name was taken by then, so another name is tried, up to 64 times.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString candidate = MakeUniqueFileName(wanted);
        PlaceOptions options;
        options.mayReplace = false;
        switch (PutFileInPlace(temporary, candidate, options)) {
        case PlaceResult::Placed:
            return candidate;
        case PlaceResult::NameTaken:
            continue;
        case PlaceResult::Failed:
            return {};
        }
    }
    return {};
}
} // namespace

QByteArray SerializeExeBookTrailer(const ExeBookTrailer& trailer)
{
    // Unused bytes stay zero, so text fields end in zeros and skipped fields read back as empty
    // texts.
    QByteArray out(kExeBookTrailerSize, '\0');
    PutText(out, F::TagOffset, F::TagSize, trailer.Tag, F::TagSize);
    PutText(out, F::FileNameOffset, F::FileNameSize, trailer.FileName, F::FileNameSize);
    PutInt32(out, F::CompressedSizeOffset, trailer.CompressedSize);
    out[F::ShowStartOffset] = char(trailer.ShowStart);
    // The four texts are written only when ShowStart is nonzero; ParseExeBookTrailer reads them
    // always and finds empty texts otherwise.
    if (trailer.ShowStart != 0) {
        PutText(out, F::MessageOffset, F::MessageSize, trailer.StartMessage, F::MessageSize);
        PutText(out, F::MakerOffset, F::MakerSize, trailer.Maker, F::MakerSize);
        PutText(out, F::EmailOffset, F::EmailSize, trailer.Email, F::EmailSize);
        PutText(out, F::WebAddressOffset, F::WebAddressSize, trailer.WebAddress, F::WebAddressMaxText);
    }
    PutInt32(out, F::BookSizeOffset, trailer.BookSize);
    return out;
}

ExeBookTrailer ParseExeBookTrailer(const QByteArray& bytes)
{
    ExeBookTrailer trailer;
    // Any other length returns the default trailer untouched.
    if (bytes.size() != kExeBookTrailerSize)
        return trailer;
    trailer.Tag = GetText(bytes, F::TagOffset, F::TagSize);
    trailer.FileName = GetText(bytes, F::FileNameOffset, F::FileNameSize);
    trailer.CompressedSize = GetInt32(bytes, F::CompressedSizeOffset);
    trailer.ShowStart = quint8(bytes[F::ShowStartOffset]);
    trailer.StartMessage = GetText(bytes, F::MessageOffset, F::MessageSize);
    trailer.Maker = GetText(bytes, F::MakerOffset, F::MakerSize);
    trailer.Email = GetText(bytes, F::EmailOffset, F::EmailSize);
    trailer.WebAddress = GetText(bytes, F::WebAddressOffset, F::WebAddressSize);
    trailer.BookSize = GetInt32(bytes, F::BookSizeOffset);
    return trailer;
}

void ReadExeBookTrailer(ExeBookTrailer& trailer)
{
    ReadExeBookTrailer(trailer, QCoreApplication::applicationFilePath());
}

void ReadExeBookTrailer(ExeBookTrailer& trailer, const QString& exePath)
{
    // BookSize is zeroed first so a caller sees 0 when the file cannot be opened, is too short or
    // cannot be read; the other fields keep the caller's values.
    trailer.BookSize = 0;
    QFile file(exePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kExeBookTrailerSize)
        return;
    QByteArray bytes;
    if (ReadExactly(file, file.size() - kExeBookTrailerSize, kExeBookTrailerSize, bytes))
        trailer = ParseExeBookTrailer(bytes);
}

bool IsExeBookTrailer(const ExeBookTrailer& trailer)
{
    return trailer.Tag == kExeBookTag;
}

bool ShouldCompressExeBook(int bookType, qint64 bookSize)
{
    return bookType == 0 && bookSize < kExeBookCompressLimit;
}

QString MakeUniqueFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot counts only after the last slash: "x.d/notes" has no extension, and "book.pfq" splits
    // into "book" and ".pfq".
    const qsizetype split = dot > slash ? dot : path.size();
    QString stem = path.left(split);
    const QString ext = path.mid(split);
    QString candidate = path;
    // Past the longest file name nothing can exist, so the loop ends there at the latest.
    while (QFileInfo::exists(candidate) && stem.size() < 4096) {
        // Blanks go before the extension: "book.pfq" taken becomes "book .pfq", then "book  .pfq".
        stem += u' ';
        candidate = stem + ext;
    }
    return candidate;
}

QString ExeBookInnerName(const QString& exeFile)
{
    const QString name = QFileInfo(exeFile).fileName();
    // The first dot ends the title: "My.Book.exe" gives "My", passed to SafeFileNameComponent with
    // "book" as fallback.
    const qsizetype dot = name.indexOf(u'.');
    const QString title = dot < 0 ? name : name.left(dot);
    return SafeFileNameComponent(title, QStringLiteral("book")) + QStringLiteral(".pfq");
}

QString SafeInnerBookName(const AnsiString& trailerName)
{
    // The name comes from the file's trailer, so it is filtered and always ends in .pfq or .lhh:
    // "notes.txt" becomes "notes.txt.pfq".
    QString name = SafeFileNameComponent(FromAnsi(trailerName), QStringLiteral("book.pfq"));
    if (name.isEmpty())
        name = QStringLiteral("book.pfq");
    if (!HasBookExtension(name))
        name += QStringLiteral(".pfq");
    return name;
}

QString ExtractExeBook()
{
    return ExtractExeBook(
        QCoreApplication::applicationFilePath(), GetShellFolder(QStringLiteral("Local AppData")));
}

QString ExtractExeBook(const QString& exePath, const QString& targetFolder)
{
    // The empty string means no EXE book was found; quit means a book trailer was found but
    // extraction failed.
    const QString quit = QString::fromLatin1(kExtractExeBookQuit);
    QFile exe(exePath);
    if (!exe.open(QIODevice::ReadOnly) || exe.size() < kExeBookTrailerSize)
        return {};
    QByteArray bytes;
    if (!ReadExactly(exe, exe.size() - kExeBookTrailerSize, kExeBookTrailerSize, bytes))
        return {};
    const ExeBookTrailer trailer = ParseExeBookTrailer(bytes);
    if (!IsExeBookTrailer(trailer))
        return {};

    // Every size comes from the file: check it against the file before reading or allocating.
    const qint64 payloadEnd = exe.size() - kExeBookTrailerSize;
    const qint64 bookSize = trailer.BookSize;
    const bool compressed = trailer.CompressedSize != -1;
    if (bookSize <= 0)
        return quit;
    qint64 payloadStart = 0;
    if (compressed) {
        const qint64 streamSize = trailer.CompressedSize;
        // Only books below the limit are ever compressed: a larger one is forged.
        if (bookSize >= kExeBookCompressLimit)
            return quit;
        // The layout is runtime, four-byte prefix, stream, trailer, so prefix and stream must fit
        // before the trailer; a 1000-byte stream allows a book of at most 1032064 bytes.
        if (streamSize < 0 || streamSize + 4 > payloadEnd || bookSize > streamSize * kMaxInflateRatio + 64)
            return quit;
        // With payloadEnd 500000 and streamSize 20000 the prefix starts at 479996.
        payloadStart = payloadEnd - streamSize - 4;
    } else {
        if (bookSize > payloadEnd)
            return quit;
        payloadStart = payloadEnd - bookSize;
    }

    if (targetFolder.isEmpty() || !QDir().mkpath(targetFolder))
        return quit;
    const QString folder = QDir(targetFolder).absolutePath();
    // QTemporaryFile deletes the file when it is destroyed, so each early return below removes the
    // partial book.
    QTemporaryFile temporary(folder + QStringLiteral("/.exebook-XXXXXX.part"));
    if (!temporary.open())
        return quit;

    if (compressed) {
        QByteArray prefix;
        if (!ReadExactly(exe, payloadStart, 4, prefix))
            return quit;
        // The prefix repeats the book size; a mismatch means a damaged or forged trailer.
        if (quint32(quint8(prefix[0])) + (quint32(quint8(prefix[1])) << 8)
                + (quint32(quint8(prefix[2])) << 16) + (quint32(quint8(prefix[3])) << 24)
            != quint32(bookSize))
            return quit;
        // ReadExactly left the position just after the prefix, and payloadEnd - payloadStart - 4
        // equals the checked streamSize.
        if (!InflateBytes(exe, payloadEnd - payloadStart - 4, temporary, bookSize))
            return quit;
    } else {
        if (!exe.seek(payloadStart) || !CopyBytes(exe, temporary, bookSize))
            return quit;
    }
    // Flushing reports any write error before the file is closed and placed.
    if (!temporary.flush())
        return quit;
    temporary.close();

    const QString placed
        = PlaceWithoutReplacing(temporary.fileName(), folder + u'/' + SafeInnerBookName(trailer.FileName));
    if (placed.isEmpty())
        return quit;
    // Only after a successful placement: the file now lives under the placed name and must not be
    // deleted.
    temporary.setAutoRemove(false);
    return placed;
}

bool WriteExeBook(ExeBookTrailer& trailer, const QString& bookFile, const QString& exeFile, bool compress,
    QString* errorMessage)
{
    return WriteExeBook(trailer, bookFile, exeFile, compress,
        GetAppFolder() + QLatin1String(kExeBookRuntimeName), errorMessage);
}

// trailer is also an output: CompressedSize, BookSize and FileName are overwritten with what was
// written.
bool WriteExeBook(ExeBookTrailer& trailer, const QString& bookFile, const QString& exeFile, bool compress,
    const QString& runtimeFile, QString* errorMessage)
{
    const auto cannotCopy = [&] {
        if (errorMessage)
            *errorMessage = QStringLiteral("错误，不能复制") + QFileInfo(exeFile).fileName();
        return false;
    };

    QFile runtime(runtimeFile);
    if (!runtime.open(QIODevice::ReadOnly))
        return cannotCopy();
    // Until the program part is written, a failure is one of copying it.
    bool copyFailed = true;
    // DontCloseHandle keeps QFile from closing the descriptor ReplaceFileWith passes in.
    const auto write = [&](int fd) {
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return false;
        // atEnd confirms nothing of the runtime remained after copying its size, so a file that
        // grew during the copy is rejected.
        if (!CopyBytes(runtime, out, runtime.size()) || !runtime.atEnd())
            return false;
        // From here on a failure returns plain false, without the copy message.
        copyFailed = false;
        QFile book;
        if (!OpenNative(book, bookFile))
            return false;
        const qint64 bookSize = book.size();
        // The trailer counts in signed 32 bits.
        if (bookSize <= 0 || bookSize > std::numeric_limits<qint32>::max())
            return false;
        if (compress) {
            // Compression reads the whole book into memory, unlike extraction, which inflates in
            // chunks.
            const QByteArray raw = book.readAll();
            QByteArray packed;
            if (raw.size() != bookSize || !CompressStream(raw, packed) || out.write(packed) != packed.size())
                return false;
            // The stored size leaves out the four-byte prefix; ExtractExeBook adds it back when
            // locating the payload.
            trailer.CompressedSize = qint32(packed.size() - 4);
        } else {
            if (!CopyBytes(book, out, bookSize) || !book.atEnd())
                return false;
            // -1 marks an uncompressed book; ExtractExeBook treats every other value as a stream
            // size.
            trailer.CompressedSize = -1;
        }
        trailer.BookSize = qint32(bookSize);
        // The inner name comes from the EXE's file name, not from bookFile.
        trailer.FileName = ToAnsi(ExeBookInnerName(exeFile));
        const QByteArray tail = SerializeExeBookTrailer(trailer);
        // The trailer is written last so that it forms the final kExeBookTrailerSize bytes that
        // readers seek to.
        return out.write(tail) == tail.size() && out.flush();
    };
    // copyFailed decides whether errorMessage gets the copy message or stays untouched.
    if (ReplaceFileWith(exeFile, write, 0755) != PlaceResult::Placed)
        return copyFailed ? cannotCopy() : false;
    // These bits are mode 0755 (rwxr-xr-x), set again on the placed file.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    return QFile::setPermissions(exeFile, executable);
}
