#pragma once

#include <QString>

#include <vector>

class BookDatabase;

// The one definition of the book file's tables and columns. The template "Corvane.dll", the
// upgrade's Medias table and the test fixtures are all made from it.

struct BookColumnDef
{
    const char* name;
    const char* jetType; // Jet SQL type name, translated by JetTypeDeclaration()
    int size = 0; // text length; 0 elsewhere
};

struct BookIndexDef
{
    const char* name; // Jet's per-table name; stored as "<table>_<name>"
    std::vector<const char*> columns;
};

struct BookTableDef
{
    const char* name;
    std::vector<BookColumnDef> columns;
    std::vector<BookIndexDef> indexes;
};

// books, pages, Comments, points, replys, Medias, in that order.
const std::vector<BookTableDef>& BookSchema();
const BookTableDef* FindBookTable(const char* name); // case-blind; nullptr when unknown

// The old album format (read only by the converter): albums, books, pages, as the later album
// files have them (with writer ... Publishdate and isindex, Pagetype).
const std::vector<BookTableDef>& AlbumSchema();
// Creates the album tables in one transaction (for converter tests).
void CreateAlbumTables(BookDatabase& db);

// Creates one table with its indexes (throws BookDbError). The caller runs it in a transaction.
void CreateBookTable(BookDatabase& db, const BookTableDef& table);
// The Jet statement that creates index of table.
QByteArray CreateIndexStatement(const BookTableDef& table, const BookIndexDef& index);
// The pages index that holds every column of the reader's page list, so that the list is read
// from it alone and not from the rows, which carry the page contents; "list" of the pages table.
const BookIndexDef& PageListIndex();
// Creates every table of the schema in one transaction.
void CreateBookTables(BookDatabase& db);
// The Medias table as the schema upgrade adds it to books that predate background music.
void CreateMediasTable(BookDatabase& db);

// Writes an empty book (every table, no rows, every counter unused) to path, replacing a file
// there only once the new one is complete. False with a reason on failure.
bool MakeBookTemplate(const QString& path, QString* error = nullptr);

// File name of the template in the application folder, and of a work copy beside it.
inline constexpr char kBookTemplateFileName[] = "Corvane.dll";
inline constexpr char kBookWorkCopyFileName[] = "Corvane_.dll";
