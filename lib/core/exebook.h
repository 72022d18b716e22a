#pragma once

#include "ansistring.h"

#include <QString>

// An EXE book is the reader runtime ("Penwick.dll", a copy of the reader) with a book appended and
// a fixed trailer at the very end:
//   [runtime][payload: the book's bytes, or its 4-byte LE size + zlib stream][trailer]
// The trailer is serialised field by field at fixed offsets, little-endian, texts GBK zero-padded.

inline constexpr qsizetype kExeBookTrailerSize = 1492;
inline constexpr char kExeBookTag[] = "TavioExeBookEnjoyit20090826";
inline constexpr char kExeBookRuntimeName[] = "Penwick.dll";
// Text books below this size are compressed; picture books and larger books are stored.
inline constexpr qint64 kExeBookCompressLimit = 5 * 1024 * 1024;

// Field offsets and sizes in bytes.
namespace ExeBookField {
inline constexpr int TagOffset = 0, TagSize = 256;
inline constexpr int FileNameOffset = 256, FileNameSize = 256;
inline constexpr int CompressedSizeOffset = 512;
inline constexpr int ShowStartOffset = 516;
inline constexpr int MessageOffset = 517, MessageSize = 512;
inline constexpr int MakerOffset = 1029, MakerSize = 100;
inline constexpr int EmailOffset = 1129, EmailSize = 100;
inline constexpr int WebAddressOffset = 1229, WebAddressSize = 257, WebAddressMaxText = 256;
inline constexpr int ReservedOffset = 1486;
inline constexpr int BookSizeOffset = 1488;
} // namespace ExeBookField

struct ExeBookTrailer
{
    AnsiString Tag;
    AnsiString FileName; // the inner book's file name
    qint32 CompressedSize = -1; // length of the zlib stream without its 4-byte prefix; -1 = stored
    quint8 ShowStart = 0; // 1: show the start window with the texts below when the book opens
    AnsiString StartMessage; // up to 512 bytes; a full field has no terminator
    AnsiString Maker; // up to 100 bytes
    AnsiString Email; // up to 100 bytes
    AnsiString WebAddress; // up to 256 bytes
    qint32 BookSize = 0; // size of the book file, uncompressed
};

// Exactly kExeBookTrailerSize bytes. Texts longer than their field are cut at a character
// boundary; without the show-start flag the four start texts are written empty.
QByteArray SerializeExeBookTrailer(const ExeBookTrailer& trailer);
// Reads every field of a kExeBookTrailerSize-byte block; a text ends at its first zero byte or at
// its field's end. Other sizes give a default trailer.
ExeBookTrailer ParseExeBookTrailer(const QByteArray& bytes);

// Sets trailer.BookSize to 0, then reads the last kExeBookTrailerSize bytes of the file (default:
// the running executable) into it; an unreadable or too short file leaves the rest as it was.
void ReadExeBookTrailer(ExeBookTrailer& trailer);
void ReadExeBookTrailer(ExeBookTrailer& trailer, const QString& exePath);

// True when the tag is exactly kExeBookTag.
bool IsExeBookTrailer(const ExeBookTrailer& trailer);

// Whether the payload of a book of this type (0 = text book) and size is compressed.
bool ShouldCompressExeBook(int bookType, qint64 bookSize);

// While a file with this path exists, one blank goes in before the extension ("x.pfq", "x .pfq",
// "x  .pfq", ...); the first free path.
QString MakeUniqueFileName(const QString& path);

// The inner book name of an EXE book file: its file name up to the first "." (the whole name when
// there is none) + ".pfq", as one safe file-name component ("book.pfq" when nothing usable is left).
QString ExeBookInnerName(const QString& exeFile);
// The name an extracted book is saved under: the trailer's name reduced to one safe component,
// with ".pfq" appended unless it already ends in ".pfq" or ".lhh".
QString SafeInnerBookName(const AnsiString& trailerName);

// Special result of ExtractExeBook: the executable is an EXE book but its book cannot be unpacked.
inline constexpr char kExtractExeBookQuit[] = "quit";

// Extracts the book of the running executable into GetShellFolder("Local AppData") and returns the
// new file's path; "" when the executable has no trailer; "quit" when the trailer's sizes do not
// fit the file, the payload is damaged or the book cannot be saved. The file is written under a
// temporary name and moved to the first free name, never over an existing file.
QString ExtractExeBook();
QString ExtractExeBook(const QString& exePath, const QString& targetFolder);

// Writes an EXE book: the runtime (default: GetAppFolder() + "Penwick.dll"), the book (compressed
// or stored) and the trailer, whose file name and sizes are set here; the caller fills the tag, the
// show-start flag and the texts. The file is built beside exeFile and renamed over it only when
// complete, mode 0755. When the runtime cannot be copied, errorMessage (when given) receives
// "错误，不能复制" + exeFile's file name for the caller to show. False on any failure; an existing
// exeFile is then left as it was.
bool WriteExeBook(ExeBookTrailer& trailer, const QString& bookFile, const QString& exeFile, bool compress,
    QString* errorMessage = nullptr);
bool WriteExeBook(ExeBookTrailer& trailer, const QString& bookFile, const QString& exeFile, bool compress,
    const QString& runtimeFile, QString* errorMessage);
