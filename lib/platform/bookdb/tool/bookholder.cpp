// Test helper: holds a book open in another process until its standard input closes.
//   bookholder <book file> shared|exclusive|readonly|writing
// Prints "open" or "fail <reason>" on one line once the open has been tried. "writing" opens the
// book shared and, inside a transaction that it never ends, rewrites the title and every page with
// a cache so small that the changes reach the book file (and the journal is synced, which makes it
// the one a reader has to play back); it prints "writing" once they have (the
// test then kills it, as a program killed in the middle of a write).
#include "bookdatabase.h"
#include "nativepath.h"

#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool writing = std::strcmp(argv[2], "writing") == 0;
    const BookOpenMode mode = std::strcmp(argv[2], "exclusive") == 0 ? BookOpenMode::Exclusive
        : std::strcmp(argv[2], "readonly") == 0                      ? BookOpenMode::ReadOnly
                                                                     : BookOpenMode::Shared;
    BookDatabase db;
    const BookOpenResult result = db.open(PathFromNative(argv[1]), BookKey::Book, mode);
    if (result != BookOpenResult::Ok) {
        std::printf("fail %s\n", BookOpenResultText(result));
    } else if (writing) {
        sqlite3_exec(db.handle(), "PRAGMA cache_size = 4", nullptr, nullptr, nullptr);
        try {
            db.beginTransaction();
            db.execute("update books set title = 'cut off'");
            db.execute("update pages set image = zeroblob(length(image))");
            // Far more than the cache holds: the changes above go into the file.
            for (int k = 0; k < 2000; ++k)
                db.execute("insert into pages (book_id, pagenumber, image) values (1, 1000, zeroblob(1000))");
            std::printf("writing\n");
        } catch (const BookDbError& error) {
            std::printf("fail %s\n", error.what());
        }
    } else {
        std::printf("open\n");
    }
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) { }
    return 0;
}
