// Test tool: prints a book file as JSON (texts as UTF-8) so that tests and people can see what a
// writer put into it. Opens the book read-only; never changes it.
//
//   bookdump [--album] <book file>
//
// Exit status: 0 printed, 1 the file does not open (reason on stderr), 2 usage.
#include "bookdatabase.h"
#include "bookformat.h"
#include "bookquery.h"
#include "jetsql.h"
#include "nativepath.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

namespace {

// Maps a column value to JSON. Integers stay 64-bit, null becomes JSON null, and a blob is shown
// only as an object holding its byte count, never its content.
QJsonValue JsonOf(const BookValue& value)
{
    switch (value.kind()) {
    case BookValue::Null:
        return QJsonValue::Null;
    case BookValue::Integer:
        return QJsonValue(qint64(value.asInt64()));
    case BookValue::Real:
        return QJsonValue(value.asDouble());
    case BookValue::Text:
        return QJsonValue(value.asString());
    case BookValue::Blob:
        return QJsonObject { { QStringLiteral("bytes"), qint64(value.asBytes().size()) } };
    }
    // A kind that the switch does not handle also comes out as null.
    return QJsonValue::Null;
}

QString Name(const QByteArray& name)
{
    return QString::fromUtf8(name);
}

// Gives one entry per user table, taken from sqlite_master with sqlite_ internal tables left out
// and sorted by name: its column names, its row count and, when the file has sqlite_sequence, its
// autoincrement counter, with 0 for a table that has no counter row.
QJsonObject Tables(BookDatabase& db)
{
    QJsonObject tables;
    BookQuery names(db,
        "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
        "order by name");
    names.open();
    const bool hasSequence = db.hasTable("sqlite_sequence");
    for (; !names.eof(); names.next()) {
        const QByteArray table = names.value("name").asUtf8();
        QJsonObject entry;
        QJsonArray columns;
        for (const QByteArray& column : db.columnNames(table))
            columns.append(Name(column));
        entry.insert(QStringLiteral("columns"), columns);
        entry.insert(
            QStringLiteral("rows"), JsonOf(db.scalar("select count(*) from " + QuoteSqlName(table))));
        if (hasSequence) {
            const BookValue seq = db.scalar("select seq from sqlite_sequence where name = :name",
                { { "name", BookValue::fromUtf8(table) } });
            entry.insert(QStringLiteral("counter"), seq.isNull() ? QJsonValue(0) : JsonOf(seq));
        }
        tables.insert(Name(table), entry);
    }
    return tables;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = NativeArguments(argc, argv);
    BookKey key = BookKey::Book;
    // --album is recognised only as the first argument and switches the key used to open the file.
    if (!args.isEmpty() && args.front() == QStringLiteral("--album")) {
        key = BookKey::Album;
        args.removeFirst();
    }
    // Exactly one path must remain after the optional flag; anything else gives the usage line and
    // status 2.
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bookdump [--album] <book file>\n");
        return 2;
    }
    BookDatabase db;
    const BookOpenResult result = db.open(args.front(), key, BookOpenMode::ReadOnly);
    if (result != BookOpenResult::Ok) {
        std::fprintf(stderr, "bookdump: %s\n", BookOpenResultText(result));
        return 1;
    }
    QJsonObject out;
    // A BookDbError raised anywhere in the dump ends with status 1 and nothing on stdout, because
    // the JSON is only written after every part has succeeded.
    try {
        out.insert(QStringLiteral("file"), DisplayPath(args.front()));
        out.insert(QStringLiteral("tables"), Tables(db));

        if (db.hasTable("books")) {
            BookQuery books(db, "select * from books order by id");
            books.open();
            // Only the first books row (lowest id) is dumped, with every one of its columns.
            if (!books.isEmpty()) {
                QJsonObject book;
                for (int i = 0; i < books.fieldCount(); ++i)
                    book.insert(Name(books.fieldName(i)), JsonOf(books.value(books.fieldName(i))));
                out.insert(QStringLiteral("book"), book);
            }
        }
        if (db.hasTable("pages")) {
            // BookHasCompressedText needs the books table; without that table, the page texts are
            // taken as scrambled.
            const bool compressed = db.hasTable("books") && BookHasCompressedText(db);
            out.insert(QStringLiteral("text_encoding"),
                compressed ? QStringLiteral("zlib") : QStringLiteral("scrambled"));
            BookQuery pages(db, "select * from pages order by pagenumber");
            pages.open();
            QJsonArray list;
            QJsonArray bookmarks;
            for (; !pages.eof(); pages.next()) {
                QJsonObject page;
                // These fields are optional, so a field missing from this file's layout, such as a
                // column added by the upgrade, is skipped through hasField.
                for (const char* field : { "id", "book_id", "pagenumber", "Pagenumbertype", "PageType",
                         "imagetype", "isindex", "indextitle", "IndexFeatureLineNum" }) {
                    if (pages.hasField(field))
                        page.insert(QString::fromLatin1(field), JsonOf(pages.value(field)));
                }
                // Pages with imagetype 2 are decoded as text, and a page that fails to decode gets
                // null text; any other page reports only the size of its picture.
                if (pages.asInt("imagetype") == 2) {
                    AnsiString text;
                    const bool ok = DecodeTextPage(pages.asBytes("image"), compressed, text);
                    page.insert(QStringLiteral("text"), ok ? QJsonValue(FromAnsi(text)) : QJsonValue::Null);
                } else {
                    page.insert(QStringLiteral("picture_bytes"), qint64(GetPagePicture(pages).size()));
                }
                list.append(page);
                // A page is listed as a bookmark only when the caption column exists and is not
                // empty.
                if (pages.hasField("BkMarkCaption") && !pages.asText("BkMarkCaption").isEmpty()) {
                    QJsonObject mark;
                    mark.insert(QStringLiteral("page_id"), JsonOf(pages.value("id")));
                    mark.insert(QStringLiteral("pagenumber"), JsonOf(pages.value("pagenumber")));
                    mark.insert(QStringLiteral("caption"), JsonOf(pages.value("BkMarkCaption")));
                    mark.insert(QStringLiteral("style_file"), JsonOf(pages.value("BkMarkStyleFile")));
                    mark.insert(QStringLiteral("left"), JsonOf(pages.value("BkMarkLeft")));
                    mark.insert(QStringLiteral("top"), JsonOf(pages.value("BkMarkTop")));
                    bookmarks.append(mark);
                }
            }
            out.insert(QStringLiteral("pages"), list);
            out.insert(QStringLiteral("bookmarks"), bookmarks);
        }
        if (db.hasTable("Comments"))
            out.insert(QStringLiteral("annotations"), JsonOf(db.scalar("select count(*) from Comments")));
        // Each media row reports its embedded data only as a byte count, which is 0 when nothing
        // is embedded.
        if (db.hasTable("Medias")) {
            BookQuery medias(db, "select * from Medias order by id");
            medias.open();
            QJsonArray list;
            for (; !medias.eof(); medias.next()) {
                QJsonObject item;
                item.insert(QStringLiteral("id"), JsonOf(medias.value("id")));
                item.insert(QStringLiteral("caption"), JsonOf(medias.value("caption")));
                item.insert(QStringLiteral("url"), JsonOf(medias.value("url")));
                item.insert(QStringLiteral("embedded_bytes"), qint64(medias.asBytes("media").size()));
                list.append(item);
            }
            out.insert(QStringLiteral("media"), list);
        }
    } catch (const BookDbError& e) {
        std::fprintf(stderr, "bookdump: %s\n", e.what());
        return 1;
    }
    // The output is written only here, after the whole object is built, so a failed dump never
    // prints half-formed JSON.
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
