/*
 * Classifies page-kind values into front and back groups, and turns page-kind values and stored
 * book categories into display names from two fixed tables, with a range check before each table
 * lookup.
 */
#include "pagekinds.h"

namespace {

// UTF-8 in source, handed out as GBK.
const char* const kPageTypeNames[kPageTypeCount] = { "封面", "扉页", "内页", "封二", "封三", "封底" };

const char* const kBookCategoryNames[kBookCategoryCount] = {
    "小说文学",
    "人物传记",
    "武侠奇幻",
    "校园青春",
    "经济管理",
    "励志成功",
    "政治军事",
    "国学古典",
    "人文历史",
    "地理旅游",
    "娱乐时尚",
    "体育健康",
    "家庭美食",
    "婚恋与性",
    "少儿",
    "专业学科",
    "期刊杂志",
};

} // namespace

bool IsFrontPageType(int pageType)
{
    return pageType == ptCover || pageType == ptTitlePage || pageType == ptInsideFrontCover;
}

bool IsBackPageType(int pageType)
{
    return pageType == ptInsideBackCover || pageType == ptBackCover;
}

AnsiString PageTypeName(int pageType)
{
    if (pageType < 0 || pageType >= kPageTypeCount)
        return {};
    return A(kPageTypeNames[pageType]);
}

AnsiString BookCategoryName(int index)
{
    if (index < 0 || index >= kBookCategoryCount)
        return {};
    return A(kBookCategoryNames[index]);
}

// The stored value is one-based: stored 1 gives index 0 and stored 17 gives 16, while 0, negative
// values and 18 give -1.
int BookCategoryIndexFromStored(int stored)
{
    return stored >= 1 && stored <= kBookCategoryCount ? stored - 1 : -1;
}
