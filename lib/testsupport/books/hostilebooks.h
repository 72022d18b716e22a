#pragma once

// Damaged and crafted books, each made from the sample book through the book layer (the key is
// the same in every build, so anyone can write such a file), for the tests of every program's
// open road.

#include <QString>

#include <vector>

enum class HostileBook {
    DamagedPage, // one bit flipped in the middle of a page's content
    DamagedFirstPage, // the first page's record damaged under a valid checksum: "malformed"
    MissingPagesTable,
    MissingCommentsTable,
    MissingPageNumberColumn, // pages without pagenumber
    PagesView, // pages is a view over a copy of the rows
    Trigger, // a trigger that empties pages when the books row is written
    EndlessRecursiveView, // pages is a view over an endless recursive query
    VirtualTable, // an R-tree table, declared behind a comment
    OneByteFile,
};

struct HostileBookCase
{
    HostileBook kind;
    const char* name; // a file name for it, "damaged-page.pfq" ...
};
const std::vector<HostileBookCase>& HostileBookCases();

// Writes the hostile book into folder under its case's name and returns the path.
QString MakeHostileBook(const QString& folder, HostileBook kind);

// An EXE book whose trailer claims a compressed book of 64 MiB: a few kilobytes of zlib stream
// that inflate to the sample book followed by zeros. runtime is copied in front of it.
QString MakeForgedExeBook(const QString& folder, const QString& runtime, const QString& name = {});
