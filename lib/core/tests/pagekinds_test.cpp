/*
 * Tests the fixed page-type and book-category tables: which page type values count as front or
 * back pages, the GBK names by index (empty outside the range), and categories stored as index
 * plus one.
 */
#include "pagekinds.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(PageKinds, FrontBackAndBodyPagesByValue)
{
    struct Case
    {
        int pageType;
        bool front;
        bool back;
    };
    // Values 0, 1 and 3 are front pages, 4 and 5 are back pages, and 2, 6, 7 and -1 are neither.
    const Case cases[] = {
        { 0, true, false },
        { 1, true, false },
        { 2, false, false },
        { 3, true, false },
        { 4, false, true },
        { 5, false, true },
        { 7, false, false },
        { 6, false, false },
        { -1, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFrontPageType(c.pageType), c.front) << c.pageType;
        EXPECT_EQ(IsBackPageType(c.pageType), c.back) << c.pageType;
    }
}

TEST(PageKinds, NamesAsTabledAndEmptyOutsideTheRange)
{
    // Each name is compared after Gbk(), so PageTypeName returns GBK bytes.
    const char* const names[] = { "封面", "扉页", "内页", "封二", "封三", "封底" };
    for (int i = 0; i < kPageTypeCount; ++i)
        EXPECT_EQ(PageTypeName(i), Gbk(names[i])) << i;
    EXPECT_TRUE(PageTypeName(6).isEmpty());
    EXPECT_TRUE(PageTypeName(-1).isEmpty());
}

TEST(BookCategories, SeventeenNamesStoredAsIndexPlusOne)
{
    const char* const names[] = { "小说文学", "人物传记", "武侠奇幻", "校园青春", "经济管理", "励志成功",
        "政治军事", "国学古典", "人文历史", "地理旅游", "娱乐时尚", "体育健康", "家庭美食", "婚恋与性",
        "少儿", "专业学科", "期刊杂志" };
    ASSERT_EQ(kBookCategoryCount, 17);
    for (int i = 0; i < kBookCategoryCount; ++i) {
        EXPECT_EQ(BookCategoryName(i), Gbk(names[i])) << i;
        // For example, index 16 is stored as 17 and reads back as 16.
        EXPECT_EQ(BookCategoryIndexFromStored(BookCategoryToStored(i)), i);
    }
    EXPECT_TRUE(BookCategoryName(17).isEmpty());
    EXPECT_TRUE(BookCategoryName(-1).isEmpty());
    // A stored 0 holds no category, and 18 is one past the last stored value, so both give -1.
    EXPECT_EQ(BookCategoryIndexFromStored(0), -1);
    EXPECT_EQ(BookCategoryIndexFromStored(18), -1);
    EXPECT_EQ(BookCategoryIndexFromStored(-5), -1);
}
