/*
 * Builds book files that each break the book layer's expectations in one way, starting from the
 * sample book and changing it with raw SQL or by editing the encrypted file bytes.
 * HostileBookCases pairs each kind with a file name, and MakeHostileBook looks the name up there
 * before writing and damaging the book. Byte damage to a record goes through CipherPages, which
 * decrypts a page, lets the caller edit it and re-encrypts it with a matching HMAC so that only
 * the record itself is wrong; DamageRowRecord walks the pages table's b-tree with it.
 * MakeForgedExeBook appends a compressed book and a trailer to a runtime file, claiming sizes far
 * beyond the stored bytes.
 */
#include "hostilebooks.h"

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "bookkeys.h"
#include "bookstatement.h"
#include "encodings.h"
#include "exebook.h"
#include "samplebook.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <QMessageAuthenticationCode>
#include <QtEndian>

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace {

// Raw SQLite statements on the book: the crafted schemas are what the layer's own statements
// would never write.
void RunOnBook(const QString& path, std::initializer_list<const char*> statements)
{
    // A failed open is recorded as a test failure and no statement runs; each statement runs
    // alone, outside any transaction.
    BookDatabase db;
    const BookOpenResult opened = db.open(path, BookKey::Book, BookOpenMode::Exclusive);
    EXPECT_EQ(opened, BookOpenResult::Ok) << path.toStdString();
    if (opened != BookOpenResult::Ok)
        return;
    for (const char* sql : statements)
        db.cachedStatement(QByteArray(sql)).run();
}

// A page whose content needs a long chain of overflow pages, all at the end of the file.
QByteArray BigPageContent()
{
    // 64 KiB from a linear congruential generator, taking the top byte of each state; the same
    // bytes on every call.
    QByteArray bytes(64 * 1024, '\0');
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// A SQLite varint at p: its value, and its length through length.
quint64 ReadVarint(const unsigned char* p, int& length)
{
    // Each of the first eight bytes gives seven bits and a set high bit means more follow; a ninth
    // byte gives all eight. Bytes 0x81 0x00 give (1 << 7) | 0 = 128 with length 2.
    quint64 value = 0;
    for (length = 1; length <= 9; ++length) {
        const unsigned char byte = p[length - 1];
        if (length == 9)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return value;
    }
    return value;
}

// The pages of a book file as SQLCipher keeps them in the layout the book layer pins (pages of
// kBookCipherPageSize bytes, AES-256-CBC under the raw key, then the IV and an HMAC-SHA1 of the
// ciphertext, the IV and the page number), so that a test can change what a page holds and give
// it a valid checksum again, as anyone holding the key can.
class CipherPages
{
public:
    // Sizes in bytes of the IV and of the SHA-1 HMAC stored in each page's reserved tail.
    static constexpr int kIv = 16;
    static constexpr int kMac = 20;
    static constexpr int kReserve = 48; // IV and HMAC, rounded up to whole AES blocks
    static constexpr int kSalt = 16; // page 1 begins with the salt instead of SQLite's header

    // The whole file is read once; edits go to the in-memory copy until save writes it all back.
    explicit CipherPages(const QString& path)
        : m_path(path)
        , m_file(ReadTestFile(path))
        , m_key(BookRawKey(BookKey::Book))
    {
        // The HMAC key comes from the raw key and this altered salt through two rounds of
        // PBKDF2-SHA1, giving 32 bytes.
        QByteArray salt = m_file.left(kSalt);
        for (char& c : salt)
            c = char(c ^ 0x3a);
        m_macKey = Pbkdf2Sha1(m_key, salt, 2, 32);
    }

    // Trailing bytes that do not fill a whole page are not counted.
    int pageCount() const { return int(m_file.size() / kBookCipherPageSize); }
    static int usable() { return kBookCipherPageSize - kReserve; }

    // Page pgno (from 1) as SQLite sees it: page 1 starts with "SQLite format 3"; empty when its
    // checksum does not hold.
    QByteArray plain(int pgno) const
    {
        // The encrypted part runs from offset to usable(); page 1 keeps its first kSalt bytes in
        // the clear.
        const QByteArray page = m_file.mid(qsizetype(pgno - 1) * kBookCipherPageSize, kBookCipherPageSize);
        const int offset = pgno == 1 ? kSalt : 0;
        const QByteArray iv = page.mid(usable(), kIv);
        // A page past the end of the file comes back short and fails the size check, so it also
        // yields an empty result.
        if (page.size() != kBookCipherPageSize || page.mid(usable() + kIv, kMac) != Mac(page, offset, pgno))
            return {};
        QByteArray out = page;
        // SQLite's 16-byte header string, including the trailing zero byte, stands where page 1
        // holds the salt.
        if (pgno == 1)
            out.replace(0, kSalt, QByteArray("SQLite format 3", 16));
        out.replace(offset, usable() - offset, Aes(false, page.mid(offset, usable() - offset), iv));
        return out;
    }

    // Re-encrypts plainPage with the IV already stored in the page, then writes a new HMAC over
    // the result; pgno must name a page that exists in the file.
    void setPlain(int pgno, const QByteArray& plainPage)
    {
        const qsizetype at = qsizetype(pgno - 1) * kBookCipherPageSize;
        QByteArray page = m_file.mid(at, kBookCipherPageSize);
        const int offset = pgno == 1 ? kSalt : 0;
        const QByteArray iv = page.mid(usable(), kIv);
        page.replace(offset, usable() - offset, Aes(true, plainPage.mid(offset, usable() - offset), iv));
        page.replace(usable() + kIv, kMac, Mac(page, offset, pgno));
        m_file.replace(at, kBookCipherPageSize, page);
    }

    void save() const { WriteTestFile(m_path, m_file); }

private:
    static QByteArray Hmac(const QByteArray& key, const QByteArray& data)
    {
        return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha1);
    }

    // PBKDF2 with HMAC-SHA1: each block XORs the rounds of HMAC for salt plus the big-endian block
    // index. For 32 bytes, two 20-byte blocks give 40 bytes, cut to 32.
    static QByteArray Pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int rounds, int length)
    {
        QByteArray key;
        for (quint32 block = 1; key.size() < length; ++block) {
            QByteArray index(4, '\0');
            qToBigEndian(block, index.data());
            QByteArray u = Hmac(password, salt + index);
            QByteArray t = u;
            for (int round = 1; round < rounds; ++round) {
                u = Hmac(password, u);
                for (qsizetype i = 0; i < t.size(); ++i)
                    t[i] = char(t[i] ^ u[i]);
            }
            key += t;
        }
        return key.left(length);
    }

    // The HMAC covers the encrypted region, the IV that follows it, and the page number as four
    // little-endian bytes, so a page moved to another number fails the check.
    QByteArray Mac(const QByteArray& page, int offset, int pgno) const
    {
        QByteArray number(4, '\0');
        qToLittleEndian(quint32(pgno), number.data());
        return Hmac(m_macKey, page.mid(offset, usable() - offset + kIv) + number);
    }

    // Padding is off, so the output has exactly the input's length and no final block is emitted.
    QByteArray Aes(bool encrypt, const QByteArray& in, const QByteArray& iv) const
    {
        QByteArray out(in.size(), '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        const auto* key = reinterpret_cast<const unsigned char*>(m_key.constData());
        const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
        EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, ivBytes, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
            reinterpret_cast<const unsigned char*>(in.constData()), int(in.size()));
        EVP_CIPHER_CTX_free(ctx);
        return out;
    }

    QString m_path;
    QByteArray m_file;
    QByteArray m_key;
    QByteArray m_macKey;
};

// The row with the lowest pagenumber, ties broken by id; 0 when pages is empty.
qint64 FirstPageId(const QString& path)
{
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    BookStatement first(db.handle(), "SELECT id FROM pages ORDER BY pagenumber, id LIMIT 1");
    return first.step() ? first.value(0).asInt() : 0;
}

// The root page of table from sqlite_schema; 0 when no entry has that name.
int RootPage(const QString& path, const char* table)
{
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book, BookOpenMode::Shared), BookOpenResult::Ok);
    BookStatement root(db.handle(), "SELECT rootpage FROM sqlite_schema WHERE name = ?1");
    root.bind(1, BookValue::fromUtf8(table));
    return root.step() ? int(root.value(0).asInt()) : 0;
}

// Damages the record of the pages row `rowid` so that reading it says "database disk image is
// malformed": its payload size becomes the largest its varint can hold, and the overflow page it
// then names lies past the end of the file. Everything else in the file stays readable.
void DamageRowRecord(const QString& path, qint64 rowid)
{
    int pgno = RootPage(path, "pages");
    CipherPages pages(path);
    QByteArray page = pages.plain(pgno);
    const auto at
        = [&page](int offset) { return reinterpret_cast<const unsigned char*>(page.constData()) + offset; };
    const auto word = [&](int offset) { return (int(*at(offset)) << 8) | *at(offset + 1); };
    const auto pageNumber = [&](int offset) { return int(qFromBigEndian<quint32>(at(offset))); };
    // Down the table's interior pages to the leaf that holds the row.
    while (!page.isEmpty() && *at(0) == 0x05) {
        // On an interior table page the cell count is at offset 3, the right-most child at 8 and
        // the cell pointers from 12; each cell is a 4-byte child page number then a rowid varint.
        int child = pageNumber(8);
        for (int cell = 0; cell < word(3); ++cell) {
            const int offset = word(12 + 2 * cell);
            int length = 0;
            // The first cell whose key is at least rowid names the subtree that holds it; when
            // none does, the right-most child set above is followed.
            if (qint64(ReadVarint(at(offset + 4), length)) >= rowid) {
                child = pageNumber(offset);
                break;
            }
        }
        pgno = child;
        page = pages.plain(pgno);
    }
    ASSERT_FALSE(page.isEmpty()) << "page " << pgno << " reads with its checksum";
    ASSERT_EQ(*at(0), 0x0D) << "a table leaf page";
    // On a leaf the cell pointers start at offset 8; each cell is a payload size varint, a rowid
    // varint, then the record.
    for (int cell = 0; cell < word(3); ++cell) {
        const int offset = word(8 + 2 * cell);
        int sizeLength = 0;
        ReadVarint(at(offset), sizeLength);
        int rowidLength = 0;
        if (qint64(ReadVarint(at(offset + sizeLength), rowidLength)) != rowid)
            continue;
        // A one-byte size cannot be raised without shifting the cell, so only sizes of two or more
        // bytes are rewritten in place.
        ASSERT_GE(sizeLength, 2) << "a record of more than 127 bytes";
        // All bytes but the last become 0xFF and the last 0x7F, the largest value of that length:
        // for two bytes (0x7F << 7) | 0x7F = 16383.
        for (int i = 0; i < sizeLength - 1; ++i)
            page[offset + i] = char(0xFF);
        page[offset + sizeLength - 1] = char(0x7F);
        int length = 0;
        const quint64 claimed = ReadVarint(at(offset), length);
        // Where SQLite then looks for the first overflow page of the record.
        const int usable = CipherPages::usable();
        const int maxLocal = usable - 35;
        const int minLocal = (usable - 12) * 32 / 255 - 23;
        // SQLite's rule for how much of an oversized payload stays on the leaf: minLocal plus the
        // excess modulo usable - 4, falling back to minLocal when that exceeds maxLocal.
        int local = int(quint64(minLocal) + (claimed - quint64(minLocal)) % quint64(usable - 4));
        if (local > maxLocal)
            local = minLocal;
        const int overflowAt = offset + sizeLength + rowidLength + local;
        // The four bytes after the local part are the first overflow page number; 0xFFFFFFFF lies
        // past the end of the file. They are written only when they fall inside the page's usable
        // area.
        if (overflowAt + 4 <= usable)
            page.replace(overflowAt, 4, QByteArray(4, char(0xFF)));
        // setPlain gives the edited page a valid HMAC, so the record is the only part that fails
        // to read.
        pages.setPlain(pgno, page);
        pages.save();
        return;
    }
    ADD_FAILURE() << "row " << rowid << " not found in its leaf page";
}

void FlipOneBit(const QString& path, qint64 offset)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_EQ(file.read(&byte, 1), 1);
    // XOR with 0x10 flips one bit in place; the HMAC is not redone, so the page holding this byte
    // fails its checksum.
    byte = char(byte ^ 0x10);
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(&byte, 1), 1);
}

} // namespace

const std::vector<HostileBookCase>& HostileBookCases()
{
    static const std::vector<HostileBookCase> cases = {
        { HostileBook::DamagedPage, "damaged-page.pfq" },
        { HostileBook::DamagedFirstPage, "damaged-first-page.pfq" },
        { HostileBook::MissingPagesTable, "no-pages-table.pfq" },
        { HostileBook::MissingCommentsTable, "no-comments-table.pfq" },
        { HostileBook::MissingPageNumberColumn, "no-pagenumber.pfq" },
        { HostileBook::PagesView, "pages-view.pfq" },
        { HostileBook::Trigger, "trigger.pfq" },
        { HostileBook::EndlessRecursiveView, "endless-view.pfq" },
        { HostileBook::VirtualTable, "virtual-table.pfq" },
        { HostileBook::OneByteFile, "one-byte.pfq" },
    };
    return cases;
}

QString MakeHostileBook(const QString& folder, HostileBook kind)
{
    QString path;
    // The path comes from the case list; the name stays empty when kind has no entry there.
    for (const HostileBookCase& c : HostileBookCases()) {
        if (c.kind == kind)
            path = folder + u'/' + QString::fromLatin1(c.name);
    }
    QFile::remove(path);
    // One byte is too short for any database header, so no sample book is needed.
    if (kind == HostileBook::OneByteFile) {
        WriteTestFile(path, "x");
        return path;
    }
    EXPECT_TRUE(WriteSampleBook(path));
    switch (kind) {
    case HostileBook::DamagedFirstPage:
        // Damages the record of the first page in reading order.
        DamageRowRecord(path, FirstPageId(path));
        break;
    case HostileBook::DamagedPage: {
        AddPages(path, { PageSpec(2, 4, false, "", "", 1, BigPageContent()) });
        // Inside the new page's overflow chain, past the header bytes of its page.
        FlipOneBit(path, QFileInfo(path).size() - 32 * kBookCipherPageSize + 500);
        break;
    }
    case HostileBook::MissingPagesTable:
        RunOnBook(path, { "DROP TABLE pages" });
        break;
    case HostileBook::MissingCommentsTable:
        RunOnBook(path, { "DROP TABLE Comments" });
        break;
    case HostileBook::MissingPageNumberColumn:
        // SQLite refuses to drop a column that an index uses, so both indexes are dropped first.
        RunOnBook(path,
            { "DROP INDEX pages_pagenumber", "DROP INDEX pages_list",
                "ALTER TABLE pages DROP COLUMN pagenumber" });
        break;
    case HostileBook::PagesView:
        // The rows are copied before the table is dropped, so the view still shows the sample
        // book's pages.
        RunOnBook(path,
            { "CREATE TABLE pages_rows AS SELECT * FROM pages", "DROP TABLE pages",
                "CREATE VIEW pages AS SELECT * FROM pages_rows" });
        break;
    case HostileBook::Trigger:
        // Any update of the books row would delete every page.
        RunOnBook(
            path, { "CREATE TRIGGER books_written AFTER UPDATE ON books BEGIN DELETE FROM pages; END" });
        break;
    case HostileBook::EndlessRecursiveView:
        RunOnBook(path,
            { "DROP TABLE pages",
                "CREATE VIEW pages AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                "SELECT i AS id, 1 AS book_id, i AS pagenumber, 2 AS PageType, 0 AS isindex, "
                "'' AS indextitle, 0 AS imagetype, zeroblob(4096) AS image, '' AS BkMarkCaption, "
                "'' AS BkMarkStyleFile, 0 AS BkMarkLeft, 0 AS BkMarkTop, 0 AS Pagenumbertype, "
                "0 AS IndexFeatureLineNum, 0 AS PicShowStyle, 0 AS PicShowTurn FROM n" });
        break;
    case HostileBook::VirtualTable:
        // A comment sits between CREATE and VIRTUAL, so the text never has those two words side by
        // side.
        RunOnBook(path, { "CREATE /* a table */ VIRTUAL TABLE marks USING rtree(id, x0, x1)" });
        break;
    case HostileBook::OneByteFile:
        break;
    }
    return path;
}

QString MakeForgedExeBook(const QString& folder, const QString& runtime, const QString& name)
{
    const QString book = folder + QStringLiteral("/forged-inner.pfq");
    QFile::remove(book);
    EXPECT_TRUE(WriteSampleBook(book));
    QByteArray inner = ReadTestFile(book);
    QFile::remove(book);
    // 64 << 20 is 64 MiB; the sample book is padded with zero bytes up to this size before
    // compressing.
    constexpr qint64 kClaimed = qint64(64) << 20;
    inner.append(QByteArray(kClaimed - inner.size(), '\0'));
    QByteArray packed; // the 4-byte size, then the zlib stream
    EXPECT_TRUE(CompressStream(inner, packed));

    ExeBookTrailer trailer;
    trailer.Tag = kExeBookTag;
    trailer.FileName = "forged.pfq";
    // The size field leaves out the four bytes of length at the front of packed; BookSize claims
    // the padded 64 MiB.
    trailer.CompressedSize = qint32(packed.size() - 4);
    trailer.BookSize = qint32(kClaimed);
    const QString path = folder + u'/' + (name.isEmpty() ? QStringLiteral("Forged") : name);
    // The runtime's bytes, then the compressed book, then the trailer.
    WriteTestFile(path, ReadTestFile(runtime) + packed + SerializeExeBookTrailer(trailer));
    // Read, write and execute for the owner only, so the result can be run like the runtime.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
