// Test helper: holds a book open in another process until its standard input closes.
//   bookholder <book file> shared|exclusive|readonly
// Prints "open" or "fail <reason>" on one line once the open has been tried.
#include "bookdatabase.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const BookOpenMode mode = std::strcmp(argv[2], "exclusive") == 0 ? BookOpenMode::Exclusive
        : std::strcmp(argv[2], "readonly") == 0                      ? BookOpenMode::ReadOnly
                                                                     : BookOpenMode::Shared;
    BookDatabase db;
    const BookOpenResult result = db.open(QString::fromLocal8Bit(argv[1]), BookKey::Book, mode);
    if (result != BookOpenResult::Ok)
        std::printf("fail %s\n", BookOpenResultText(result));
    else
        std::printf("open\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) { }
    return 0;
}
