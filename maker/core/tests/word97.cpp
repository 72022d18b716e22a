/*
 * Builds a Word 97 binary document in memory for tests. The WordDocument stream holds a header
 * block, then the text from 0x800, then paragraph and character property pages. The 1Table stream
 * holds a style sheet, a section table, two bin tables and the piece table, whose offsets and
 * lengths go back into the header block. Both streams are then wrapped in a compound file whose
 * FAT, directory and header are computed here. Word97DocumentOf turns plain text into paragraphs
 * and optionally into alternating 8-bit ASCII and UTF-16 pieces, so readers can be tested on both
 * piece kinds.
 */
#include "word97.h"

#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kSector = 512;
constexpr int kTextStart = 0x800; // where the text starts in the WordDocument stream, after the FIB
constexpr int kRunsPerPage = 25; // paragraph runs in one property page: 4 + 17 bytes each
// Markers used inside the FAT for the end of a chain, an unused sector and a sector that holds the
// FAT itself. kNoStream is the empty sibling or child link in directory entries.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kNoStream = 0xFFFFFFFF;

// Writes in place, so the array must already reach at + 2. Append16 and Append32 grow the array
// first and then write into the new tail.
void Put16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void Put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void Append16(QByteArray& bytes, quint16 value)
{
    bytes.resize(bytes.size() + 2);
    Put16(bytes, bytes.size() - 2, value);
}

void Append32(QByteArray& bytes, quint32 value)
{
    bytes.resize(bytes.size() + 4);
    Put32(bytes, bytes.size() - 4, value);
}

// Rounds the size up to a multiple, never below atLeast. For example, 600 bytes with multiple 512
// becomes 1024, and with atLeast 4096 it becomes 4096.
void PadTo(QByteArray& bytes, qsizetype multiple, qsizetype atLeast = 0)
{
    qsizetype size = std::max(bytes.size(), atLeast);
    size = (size + multiple - 1) / multiple * multiple;
    bytes.append(size - bytes.size(), '\0');
}

// One little-endian 16-bit unit per QChar, with no terminator. Characters outside the basic plane
// are already surrogate pairs in a QString.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        Append16(bytes, c.unicode());
    return bytes;
}

// Where a structure of the table stream lies: its offset and length, as the FIB lists them.
struct Span
{
    quint32 fc = 0;
    quint32 lcb = 0;
};

// Aligns the table to an even offset before appending, so each recorded fc is even, and returns
// where the structure landed.
Span AppendTo(QByteArray& table, const QByteArray& structure)
{
    PadTo(table, 2);
    const Span span { quint32(table.size()), quint32(structure.size()) };
    table += structure;
    return span;
}

QByteArray StyleSheet()
{
    QByteArray stshi;
    for (quint16 value : { 1, 10, 1, 15, 15, 0, 0, 0, 0 }) // one style, 10-byte base, names written
        Append16(stshi, value);
    QByteArray style;
    Append16(style, 0); // sti: Normal
    Append16(style, 1 | (0xFFF << 4)); // a paragraph style, based on none
    Append16(style, 2); // two property sets, next style itself
    Append16(style, 0);
    Append16(style, 0);
    const QString name = QStringLiteral("Normal");
    Append16(style, quint16(name.size()));
    style += Utf16(name);
    // The name's character count comes first, then the UTF-16 characters, then a 16-bit zero
    // terminator.
    Append16(style, 0);
    Append16(style, 2); // paragraph properties: the style index alone
    Append16(style, 0);
    Append16(style, 0); // character properties: none
    PadTo(style, 2);
    QByteArray sheet;
    Append16(sheet, quint16(stshi.size()));
    sheet += stshi;
    Append16(sheet, quint16(style.size()));
    sheet += style;
    return sheet;
}

// Streams are laid out from sector 0 in the given order, each as a run of consecutive sectors. One
// directory sector and then the FAT sectors follow, and the header is prepended last, so sector
// numbers count from just after the header.
QByteArray CompoundFile(const QList<std::pair<QString, QByteArray>>& streams)
{
    // Streams of 4096 bytes and more live in normal sectors: no mini stream is needed.
    QByteArray sectors;
    std::vector<quint32> fat;
    std::vector<quint32> starts;
    for (const auto& [name, data] : streams) {
        Q_ASSERT(data.size() >= 4096 && data.size() % kSector == 0);
        const quint32 first = quint32(fat.size());
        const quint32 count = quint32(data.size() / kSector);
        // Each FAT entry names the next sector of its chain. An 8-sector stream starting at 0 gets
        // entries 1 through 7 and then the end marker.
        for (quint32 k = 1; k < count; ++k)
            fat.push_back(first + k);
        fat.push_back(kEndOfChain);
        starts.push_back(first);
        sectors += data;
    }
    // The directory is one sector of four 128-byte entries: the root, the streams, and empty
    // entries filling the rest (the loop at 932).
    const quint32 directorySector = quint32(fat.size());
    fat.push_back(kEndOfChain);
    auto entry
        = [](const QString& name, quint8 type, quint32 left, quint32 child, quint32 start, quint32 size) {
              QByteArray e(128, '\0');
              // Names are stored as UTF-16 with a 16-bit terminator, and the length at offset 64
              // counts those terminator bytes. An empty name gives length 0.
              const QByteArray encoded = name.isEmpty() ? QByteArray() : Utf16(name) + QByteArray(2, '\0');
              e.replace(0, encoded.size(), encoded);
              Put16(e, 64, quint16(encoded.size()));
              e[66] = char(type);
              e[67] = 1; // black
              Put32(e, 68, left);
              Put32(e, 72, kNoStream);
              Put32(e, 76, child);
              Put32(e, 116, start);
              Put32(e, 120, size);
              return e;
          };
    // The streams in the directory's order (by name length, then name): each the left sibling of
    // the next, the last the root's child.
    QByteArray directory
        = entry(QStringLiteral("Root Entry"), 5, kNoStream, quint32(streams.size()), kEndOfChain, 0);
    for (int i = 0; i < streams.size(); ++i)
        directory += entry(streams[i].first, 2, i > 0 ? quint32(i) : kNoStream, kNoStream, starts[size_t(i)],
            quint32(streams[i].second.size()));
    while (directory.size() < kSector)
        directory += entry(QString(), 0, kNoStream, kNoStream, 0, 0);
    sectors += directory;

    // The smallest FAT that also covers its own sectors: fat.size() + fatSectors must fit in 128
    // entries per sector. For example, 40 used entries need a single FAT sector. The FAT sectors
    // are marked as such, and every remaining entry is free.
    quint32 fatSectors = 1;
    while (fat.size() + fatSectors > fatSectors * 128)
        ++fatSectors;
    const quint32 firstFat = quint32(fat.size());
    fat.insert(fat.end(), fatSectors, kFatSector);
    fat.resize(fatSectors * 128, kFreeSector);
    for (quint32 value : fat)
        Append32(sectors, value);

    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    Put16(header, 24, 0x3E);
    Put16(header, 26, 3);
    Put16(header, 28, 0xFFFE);
    Put16(header, 30, 9);
    Put16(header, 32, 6);
    // The FAT sector count and the directory's first sector. The 4096 at 56 is the size from which
    // streams use normal sectors, which the assertion above relies on.
    Put32(header, 44, fatSectors);
    Put32(header, 48, directorySector);
    Put32(header, 56, 4096);
    Put32(header, 60, kEndOfChain);
    Put32(header, 68, kEndOfChain);
    // The header lists at most 109 FAT sectors. Slots beyond fatSectors are marked free.
    for (int k = 0; k < 109; ++k)
        Put32(header, 76 + 4 * k, quint32(k) < fatSectors ? firstFat + quint32(k) : kFreeSector);
    return header + sectors;
}

} // namespace

QByteArray Word97Document(const QList<Word97Piece>& pieces)
{
    // Every paragraph must end in a carriage return, so the last piece must too. The first
    // kTextStart bytes are zeros that the header fields fill in at the end.
    Q_ASSERT(!pieces.isEmpty() && pieces.last().text.endsWith(u'\r'));
    QByteArray document(kTextStart, '\0');
    std::vector<quint32> pieceFc;
    std::vector<std::pair<quint32, quint32>> runs; // paragraph runs, by position in the stream
    quint32 cp = 0;
    std::vector<quint32> cps { 0 };
    for (const Word97Piece& piece : pieces) {
        const quint32 fc = quint32(document.size());
        // Offsets (fc) are byte positions in the stream, and cp counts characters. An 8-bit piece
        // takes 1 byte per character and a UTF-16 piece 2.
        const quint32 width = piece.eightBit ? 1 : 2;
        pieceFc.push_back(fc);
        document += piece.eightBit ? piece.text.toLatin1() : Utf16(piece.text);
        quint32 runStart = fc;
        for (qsizetype k = 0; k < piece.text.size(); ++k) {
            if (piece.text[k] == u'\r') {
                const quint32 end = fc + quint32(k + 1) * width;
                runs.emplace_back(runStart, end);
                runStart = end;
            }
        }
        if (runStart < quint32(document.size()))
            runs.emplace_back(runStart, quint32(document.size()));
        cp += quint32(piece.text.size());
        // cps ends with one more position than there are pieces. For example, "ab\r" as 8-bit then
        // "中\r" as UTF-16 give runs [0x800, 0x803) and [0x803, 0x807) and cps {0, 3, 5}.
        cps.push_back(cp);
    }
    // The end of the text, taken before sector padding, bounds the character run and is written
    // into the header block.
    const quint32 textEnd = quint32(document.size());
    PadTo(document, kSector);

    // Paragraph property pages: every paragraph has the Normal style and nothing else.
    struct Page
    {
        quint32 number, firstFc, lastFc;
    };
    std::vector<Page> paragraphPages;
    // Up to 25 runs per 512-byte page: the start offsets, one closing offset, then a 13-byte entry
    // per run whose first byte gives the properties' word offset (496 / 2). With 25 runs, 4 × 26 +
    // 13 × 25 = 429 bytes, below 496. The last byte holds the run count.
    for (size_t first = 0; first < runs.size(); first += kRunsPerPage) {
        const size_t count = std::min<size_t>(kRunsPerPage, runs.size() - first);
        QByteArray page(kSector, '\0');
        for (size_t k = 0; k < count; ++k)
            Put32(page, qsizetype(4 * k), runs[first + k].first);
        Put32(page, qsizetype(4 * count), runs[first + count - 1].second);
        constexpr int kPropertiesAt = 496;
        page[kPropertiesAt] = 0;
        page[kPropertiesAt + 1] = 1; // one word of properties: the style index 0
        for (size_t k = 0; k < count; ++k)
            page[qsizetype(4 * (count + 1) + 13 * k)] = char(kPropertiesAt / 2);
        page[kSector - 1] = char(count);
        // A page's number is its sector index in the WordDocument stream, taken before the page is
        // appended.
        paragraphPages.push_back(
            { quint32(document.size() / kSector), runs[first].first, runs[first + count - 1].second });
        document += page;
    }
    // One character run over the whole text, with no properties of its own.
    QByteArray characterPage(kSector, '\0');
    Put32(characterPage, 0, kTextStart);
    Put32(characterPage, 4, textEnd);
    characterPage[kSector - 1] = 1;
    const quint32 characterPageNumber = quint32(document.size() / kSector);
    document += characterPage;
    // CompoundFile needs at least 4096 bytes in whole sectors.
    PadTo(document, kSector, 4096);

    QByteArray table;
    const Span styles = AppendTo(table, StyleSheet());
    QByteArray sections;
    Append32(sections, 0);
    // The section table lists the positions 0 and the total character count, then one section
    // descriptor.
    Append32(sections, cp);
    Append16(sections, 0);
    Append32(sections, 0xFFFFFFFF); // the default section properties
    Append16(sections, 0);
    Append32(sections, 0);
    const Span sectionTable = AppendTo(table, sections);
    QByteArray characterBins;
    Append32(characterBins, kTextStart);
    Append32(characterBins, textEnd);
    Append32(characterBins, characterPageNumber);
    const Span characterBinTable = AppendTo(table, characterBins);
    // Each page's first offset, then the last page's end offset, then the page numbers: n + 1
    // positions followed by n values.
    QByteArray paragraphBins;
    for (const Page& page : paragraphPages)
        Append32(paragraphBins, page.firstFc);
    Append32(paragraphBins, paragraphPages.back().lastFc);
    for (const Page& page : paragraphPages)
        Append32(paragraphBins, page.number);
    const Span paragraphBinTable = AppendTo(table, paragraphBins);
    // Piece starts (n + 1 cps) come first, then an 8-byte descriptor per piece. The offset of the
    // first 8-bit piece above becomes 0x800 × 2 | 0x40000000 = 0x40001000.
    QByteArray pieceTable;
    for (quint32 at : cps)
        Append32(pieceTable, at);
    for (int i = 0; i < pieces.size(); ++i) {
        Append16(pieceTable, 0);
        // An 8-bit piece gives twice its offset, flagged.
        Append32(
            pieceTable, pieces[i].eightBit ? (pieceFc[size_t(i)] * 2) | 0x40000000u : pieceFc[size_t(i)]);
        Append16(pieceTable, 0);
    }
    // The piece table is wrapped with a leading byte 2 and its 32-bit length.
    QByteArray clx(1, '\x02');
    Append32(clx, quint32(pieceTable.size()));
    clx += pieceTable;
    const Span pieceTableSpan = AppendTo(table, clx);
    PadTo(table, kSector, 4096);

    // The FIB of Word 97.
    quint16 flags = 0x0200 | 0x1000 | 0x4000; // the "1Table" stream, extended characters, Far East
    if (pieces.size() > 1)
        flags |= 0x0004; // complex: more than one piece
    Put16(document, 0, 0xA5EC);
    Put16(document, 2, 0x00C1);
    Put16(document, 6, 0x0804);
    Put16(document, 10, flags);
    Put16(document, 12, 0x00BF);
    // The text's start and end offsets in the stream.
    Put32(document, 0x18, kTextStart);
    Put32(document, 0x1C, textEnd);
    // 14 counts the 16-bit words from 34 up to 62, and 22 counts the 32-bit values that the loop
    // below writes from 64.
    Put16(document, 32, 14);
    Put16(document, 34 + 13 * 2, 0x0804);
    Put16(document, 62, 22);
    // Index 0 is the padded stream size and index 3 the text length in characters. Indexes 12–13
    // hold the character page and its count of 1, and 15–16 the first paragraph page and the page
    // count.
    const quint32 longs[22]
        = { quint32(document.size()), 0, 0, cp, 0, 0, 0, 0, 0, 0, 0, 0xFFFFF, characterPageNumber, 1, 0xFFFFF,
              paragraphPages.front().number, quint32(paragraphPages.size()), 0, 0, 0, 0, 0 };
    for (int k = 0; k < 22; ++k)
        Put32(document, 64 + 4 * k, longs[k]);
    // 93 offset-and-length pairs of 8 bytes follow from 154, ending at 898, well before the text
    // at 0x800.
    Put16(document, 152, 93);
    auto setSpan = [&document](int index, Span span) {
        Put32(document, 154 + 8 * index, span.fc);
        Put32(document, 154 + 8 * index + 4, span.lcb);
    };
    // The style sheet's span is written into both slot 0 and slot 1.
    setSpan(0, styles);
    setSpan(1, styles);
    setSpan(6, sectionTable);
    setSpan(12, characterBinTable);
    setSpan(13, paragraphBinTable);
    setSpan(33, pieceTableSpan);

    // 1Table comes before WordDocument because the directory order puts the shorter name first.
    return CompoundFile(
        { { QStringLiteral("1Table"), table }, { QStringLiteral("WordDocument"), document } });
}

QByteArray Word97DocumentOf(const QString& text, bool mixPieces)
{
    QString paragraphs = text;
    paragraphs.replace(u'\n', u'\r');
    // A trailing carriage return is added so Word97Document's precondition holds.
    if (!paragraphs.endsWith(u'\r'))
        paragraphs += u'\r';
    if (!mixPieces)
        return Word97Document({ { paragraphs, false } });
    QList<Word97Piece> pieces;
    qsizetype start = 0;
    while (start < paragraphs.size()) {
        // The search always finds a carriage return because the text now ends with one, so end >
        // start and the loop advances.
        const qsizetype end = paragraphs.indexOf(u'\r', start) + 1;
        const QString paragraph = paragraphs.mid(start, end - start);
        const bool ascii
            = std::all_of(paragraph.begin(), paragraph.end(), [](QChar c) { return c.unicode() < 128; });
        // Consecutive paragraphs of the same kind are merged into one piece. "a\n中\nb" gives three
        // pieces: "a\r" as 8-bit, "中\r" as UTF-16 and "b\r" as 8-bit.
        if (!pieces.isEmpty() && pieces.last().eightBit == ascii)
            pieces.last().text += paragraph;
        else
            pieces.append({ paragraph, ascii });
        start = end;
    }
    return Word97Document(pieces);
}
