#pragma once

#include "ansistring.h"

// The page kinds of a book (the value of pages.PageType), the kinds of page content
// (pages.ImageType) and the book categories (books.category stores index + 1).

enum TPageType : int {
    ptCover = 0, // "封面", front cover
    ptTitlePage = 1, // "扉页"
    ptInnerPage = 2, // "内页", body page
    ptInsideFrontCover = 3, // "封二"
    ptInsideBackCover = 4, // "封三"
    ptBackCover = 5, // "封底"
};
inline constexpr int kPageTypeCount = 6;

enum TImageType : int {
    itJpeg = 0,
    itGif = 1,
    itText = 2,
};

// Front pages are the cover, the title page and the inside front cover; back pages the inside
// back cover and the back cover. Every other value, unknown ones included, is a body page.
bool IsFrontPageType(int pageType);
bool IsBackPageType(int pageType);

// The display name of a page kind; empty for values outside 0..5 (book files are outside input).
AnsiString PageTypeName(int pageType);

inline constexpr int kBookCategoryCount = 17;

// The category names, index 0 to 16; empty outside that range.
AnsiString BookCategoryName(int index);

// books.category holds index + 1. A stored value outside 1..17 gives -1.
int BookCategoryIndexFromStored(int stored);
inline int BookCategoryToStored(int index)
{
    return index + 1;
}
