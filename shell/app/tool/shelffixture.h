#pragma once

#include <QString>

// Bookshelves of generated books for pictures, benchmarks and trying the shell by hand.

// A shelf that shows every kind of entry: books at the top and in nested sub-folders, each with its
// own title and cover colour, a non-book file, an unreadable ".pfq", and a symbolic link to a
// folder outside the shelf (which holds a canary file). False with *error on failure.
bool MakeSampleShelf(const QString& folder, QString* error);

// count copies of one sample book directly in folder ("book0000.pfq" ...).
bool MakeFlatShelf(const QString& folder, int count, QString* error);
