#include "pagelist.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Builds a list from a compact description: one letter per entry.
// C cover, T title picture, P inner picture, X inner text, B blank, F inside front, K inside back, Z back
// cover.
TPageList MakeList(const char* layout)
{
    TPageList list;
    int n = 0;
    for (const char* c = layout; *c; ++c, ++n) {
        const QString pic = QStringLiteral("/pics/p%1.jpg").arg(n);
        switch (*c) {
        case 'C':
            list.AddPageRecord(pic, kPageCover);
            break;
        case 'T':
            list.AddPageRecord(pic, kPageTitle);
            break;
        case 'P':
            list.AddPageRecord(pic, kPageBody);
            break;
        case 'F':
            list.AddPageRecord(pic, kPageInsideFront);
            break;
        case 'K':
            list.AddPageRecord(pic, kPageInsideBack);
            break;
        case 'Z':
            list.AddPageRecord(pic, kPageBack);
            break;
        case 'B':
            list.InsertBlankPage(list.count());
            break;
        case 'X': {
            Tlistreco record;
            record.textIndex = int(list.PageTexts.size());
            list.PageTexts.append(QByteArray("text ") + QByteArray::number(n) + "\r\nsecond line");
            list.AppendRecord(record);
            break;
        }
        default:
            ADD_FAILURE() << "bad layout letter";
        }
    }
    return list;
}

// The list back in the same letters, so that tables compare whole lists at a glance.
std::string Layout(const TPageList& list)
{
    std::string out;
    for (const Tlistreco& r : list.records()) {
        if (!r.isPicture())
            out += r.blank ? 'B' : 'X';
        else
            out += "CTPFKZ"[r.pageType];
    }
    return out;
}

// Which original entries stand where: the digits of the picture names, '-' for text pages.
std::string Order(const TPageList& list)
{
    std::string out;
    for (const Tlistreco& r : list.records()) {
        if (r.filePath.isEmpty())
            out += '-';
        else
            out += QFileInfo(r.filePath).completeBaseName().mid(1).toStdString();
        out += ' ';
    }
    return out;
}

} // namespace

TEST(PageRecord, NewRecordsOfUnnumberedKindsHideTheirNumberAndTheCoverIsATocEntry)
{
    struct Case
    {
        int type;
        int pagenumberType;
        bool isIndex;
    } cases[] = { { 0, 1, true }, { 1, 0, false }, { 2, 0, false }, { 3, 1, false }, { 4, 1, false },
        { 5, 1, false } };
    for (const Case& c : cases) {
        const Tlistreco r = NewPageRecord(QStringLiteral("/a/b.GIF"), c.type);
        EXPECT_EQ(r.pagenumberType, c.pagenumberType) << c.type;
        EXPECT_EQ(r.isIndex, c.isIndex) << c.type;
        EXPECT_EQ(r.indextitle, c.isIndex ? A("封面") : QByteArray()) << c.type;
        EXPECT_EQ(r.imagetype, kImageGif);
        EXPECT_EQ(r.PicShowStyle, 1);
        EXPECT_EQ(r.textIndex, -1);
    }
    EXPECT_EQ(PictureImageType(QStringLiteral("x.jpg")), kImageJpeg);
    EXPECT_EQ(PictureImageType(QStringLiteral("x.png")), kImageJpeg); // a picture value, never text
}

TEST(PageList, DeletingEitherInnerCoverDeletesBoth)
{
    struct Case
    {
        const char* layout;
        int index;
        bool ok;
        const char* after;
    } cases[] = {
        { "CFXXK", 4, true, "CXX" }, // inside back cover takes the inside front cover with it
        { "CFXXK", 1, true, "CXX" }, // and the reverse
        { "CXXK", 3, true, "CXX" }, // alone it goes alone
        { "CFXX", 1, true, "CXX" },
        { "CXPX", 2, true, "CXX" },
        { "CXBX", 2, true, "CXX" }, // a blank page can go
        { "CXPX", 1, false, "CXPX" }, // a text page cannot
        { "CXPX", 0, false, "CXPX" }, // nor the cover while other pages exist
        { "C", 0, true, "" }, // the cover as the only entry can
        { "CXPX", 9, false, "CXPX" },
    };
    for (const Case& c : cases) {
        TPageList list = MakeList(c.layout);
        EXPECT_EQ(list.DeletePage(c.index), c.ok) << c.layout << " " << c.index;
        EXPECT_EQ(Layout(list), c.after) << c.layout << " " << c.index;
    }
}

TEST(PageList, PicturesInsertedAtAnIndexStandSortedWithTheTypeOfTheEntryThere)
{
    TPageList list = MakeList("CTTPPPPP");
    ASSERT_TRUE(list.InsertPictures(
        5, { QStringLiteral("/n/c.jpg"), QStringLiteral("/n/a.jpg"), QStringLiteral("/n/b.gif") }));
    ASSERT_EQ(list.count(), 11);
    const char* names[] = { "a.jpg", "b.gif", "c.jpg" };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(QFileInfo(list.GetPageRecord(5 + k)->filePath).fileName(), QLatin1String(names[k]));
        EXPECT_EQ(list.GetPageRecord(5 + k)->pageType, kPageBody);
    }
    EXPECT_EQ(list.GetPageRecord(6)->imagetype, kImageGif);

    // At a title page they become title pages.
    TPageList titled = MakeList("CTTP");
    titled.InsertPictures(2, { QStringLiteral("/n/x.jpg") });
    EXPECT_EQ(Layout(titled), "CTTTP");
}

TEST(PageList, InsertPictureRecordPlacesByTheEntryItLands)
{
    struct Case
    {
        const char* layout;
        int index;
        const char* after;
    } cases[] = {
        { "C", 0, "CP" }, // only the cover: appended as an inner page
        { "CTP", 0, "CTTP" }, // at 0: goes to 1 with entry 1's type
        { "CXK", 2, "CXPK" }, // at an inside back cover: an inner page
        { "CX", 5, "CXP" }, // past the end: appended
    };
    for (const Case& c : cases) {
        TPageList list = MakeList(c.layout);
        list.InsertPictureRecord(c.index, QStringLiteral("/n/new.jpg"));
        EXPECT_EQ(Layout(list), c.after) << c.layout << " " << c.index;
    }
}

TEST(PageList, NothingIsInsertedBeforeTheInsideFrontCover)
{
    for (int index : { 0, 1 }) {
        TPageList list = MakeList("CFXK");
        EXPECT_FALSE(list.InsertBlankPage(index));
        EXPECT_FALSE(list.InsertPictures(index, { QStringLiteral("/a.jpg") }));
        EXPECT_EQ(Layout(list), "CFXK");
    }
    TPageList list = MakeList("CFXK");
    EXPECT_TRUE(list.InsertBlankPage(2));
    EXPECT_EQ(Layout(list), "CFBXK");
    const Tlistreco* blank = list.GetPageRecord(2);
    EXPECT_TRUE(blank->blank);
    EXPECT_EQ(blank->pagenumberType, 1);
    EXPECT_EQ(blank->imagetype, kImageText);

    TPageList plain = MakeList("CXX");
    EXPECT_TRUE(plain.InsertBlankPage(1));
    EXPECT_EQ(Layout(plain), "CBXX");
}

TEST(PageList, MovesKeepCoverFirstInnerCoversInPlaceAndTitlesBeforeInnerPages)
{
    enum Op { Up, Down, First, Last };
    struct Case
    {
        const char* layout;
        Op op;
        int index;
        const char* order; // picture numbers after the move
    } cases[] = {
        { "CPPP", Up, 2, "0 2 1 3 " },
        { "CPPP", Up, 1, "0 1 2 3 " }, // not above the cover
        { "CFPP", Up, 2, "0 1 2 3 " }, // not above the inside front cover
        { "CTPP", Up, 2, "0 1 2 3 " }, // an inner page does not climb above a title page
        { "CPTP", Up, 2, "0 2 1 3 " }, // a title page after an inner page may climb
        { "CXPP", Up, 1, "0 - 2 3 " }, // a text page never moves
        { "CPPP", Down, 1, "0 2 1 3 " },
        { "CPPP", Down, 3, "0 1 2 3 " }, // the last stays
        { "CPPK", Down, 2, "0 1 2 3 " }, // not below the inside back cover
        { "CTPP", Down, 1, "0 1 2 3 " }, // a title page does not sink below an inner page
        { "CTTP", Down, 1, "0 2 1 3 " },
        { "CFPP", Down, 1, "0 1 2 3 " }, // inner covers do not move
        { "CTPPP", First, 4, "0 1 4 2 3 " }, // an inner page goes to the first inner page
        { "CPPT", First, 3, "0 3 1 2 " }, // other kinds right after the cover
        { "CFPPT", First, 4, "0 1 4 2 3 " }, // ... but behind the inside front cover
        { "CPPP", Last, 1, "0 2 3 1 " },
        { "CPPPK", Last, 1, "0 2 3 1 4 " }, // stays before the inside back cover
        { "CTTPP", Last, 1, "0 2 1 3 4 " }, // a title page goes just before the first inner page
        { "CPTT", Last, 2, "0 2 1 3 " }, // the entry before it is the first inner page found
        { "CTTT", Last, 1, "0 2 3 1 " }, // no inner page at all: the end, cover still first
        { "CPPP", Last, 3, "0 1 2 3 " },
    };
    for (const Case& c : cases) {
        TPageList list = MakeList(c.layout);
        switch (c.op) {
        case Up:
            list.MoveUp(c.index);
            break;
        case Down:
            list.MoveDown(c.index);
            break;
        case First:
            list.MoveFirst(c.index);
            break;
        case Last:
            list.MoveLast(c.index);
            break;
        }
        EXPECT_EQ(Order(list), c.order) << c.layout << " op " << c.op << " at " << c.index;
        EXPECT_EQ(list.GetPageRecord(0)->pageType, kPageCover);
    }
}

TEST(PageList, DragAndDropOnlyBetweenPagesOfOneKind)
{
    struct Case
    {
        const char* layout;
        int from;
        int to;
        bool ok;
    } cases[] = {
        { "CPPP", 3, 1, true },
        { "CPPP", 1, 0, false }, // never onto the cover
        { "CTPP", 3, 1, false }, // not onto another kind
        { "CPPK", 1, 3, false }, // not onto an inner cover
        { "CFPP", 1, 2, false }, // inner covers are not dragged
        { "CXPP", 1, 2, false }, // nor text pages
        { "CPPP", 0, 2, false },
    };
    for (const Case& c : cases) {
        TPageList list = MakeList(c.layout);
        EXPECT_EQ(list.Drop(c.from, c.to), c.ok) << c.layout << " " << c.from << "->" << c.to;
    }
    TPageList list = MakeList("CPPP");
    list.Drop(3, 1);
    EXPECT_EQ(Order(list), "0 3 1 2 ");
}

TEST(PageList, RowTextsNumberInnerPagesAfterTheFrontPages)
{
    TPageList list = MakeList("CTXXPB");
    struct Row
    {
        const char* number;
        const char* kind;
    } rows[] = { { "", "封面" }, { "", "扉页" }, { "1", "内页" }, { "2", "内页" }, { "3", "图页" },
        { "", "空页" } };
    for (int i = 0; i < list.count(); ++i) {
        const PageRowTexts row = RowTexts(list, i);
        EXPECT_EQ(row.pageNumber, QByteArray(rows[i].number)) << i;
        EXPECT_EQ(row.kind, A(rows[i].kind)) << i;
    }
    EXPECT_EQ(RowTexts(list, 0).toc, A("是"));
    EXPECT_EQ(RowTexts(list, 0).tocTitle, A("封面"));
    EXPECT_EQ(RowTexts(list, 4).fileName, QStringLiteral("p4.jpg"));

    // Hiding the first number leaves the second at 2.
    list.SetHidePageNumber(2, true, BookKind::Novel);
    EXPECT_EQ(RowTexts(list, 2).pageNumber, QByteArray());
    EXPECT_EQ(RowTexts(list, 3).pageNumber, QByteArray("2"));
}

TEST(PageList, RowStyleColoursByKind)
{
    TPageList list = MakeList("CTXB");
    EXPECT_EQ(RowStyle(list, 0, false).textColor, RowColor::Cover);
    EXPECT_TRUE(RowStyle(list, 0, false).bold);
    EXPECT_TRUE(RowStyle(list, 0, false).tocBackground);
    EXPECT_FALSE(RowStyle(list, 0, true).tocBackground);
    EXPECT_EQ(RowStyle(list, 1, false).textColor, RowColor::TitlePage);
    EXPECT_EQ(RowStyle(list, 2, false).textColor, RowColor::Normal);
    EXPECT_EQ(RowStyle(list, 3, false).textColor, RowColor::Blank);
    EXPECT_EQ(RowStyle(list, 3, true).textColor, RowColor::Selected);
}

TEST(PageList, ActionEnablingTable)
{
    struct Case
    {
        const char* layout;
        int selected;
        const char* enabled; // letters: f first, l last, u up, d down, e edit, a edit with app, x delete
    } cases[] = {
        { "CPPP", 2, "fludax" },
        { "CPPP", 3, "fuax" },
        { "CPPP", 1, "fludax" },
        { "CFPPK", 2, "fldax" },
        { "CFPPK", 3, "fluax" },
        { "CFPPK", 1, "ex" },
        { "CFPPK", 4, "ex" },
        { "CXXP", 1, "" },
        { "CXBX", 2, "x" },
        { "CXX", 0, "a" }, // a chosen cover picture: no dialog of ours, the outside editor
        { "C", 0, "ax" },
    };
    for (const Case& c : cases) {
        TPageList list = MakeList(c.layout);
        PageActionContext context;
        context.selected = c.selected;
        const PageActionEnabling e = ComputePageActions(list, context);
        std::string got;
        if (e.AMoveFirst)
            got += 'f';
        if (e.AMoveLast)
            got += 'l';
        if (e.AMoveup)
            got += 'u';
        if (e.AMoveDown)
            got += 'd';
        if (e.AEdit)
            got += 'e';
        if (e.AEditWithApp)
            got += 'a';
        if (e.ADeletePage)
            got += 'x';
        EXPECT_EQ(got, c.enabled) << c.layout << " at " << c.selected;
    }
}

TEST(PageList, ActionEnablingByContext)
{
    TPageList list = MakeList("CXX");
    PageActionContext context;
    context.selected = 0;
    context.coverFromTemplate = true;
    PageActionEnabling e = ComputePageActions(list, context);
    EXPECT_TRUE(e.AEdit); // the cover drawn from a template opens the template dialog
    EXPECT_FALSE(e.AEditWithApp);
    EXPECT_TRUE(e.AMakeIndex);
    EXPECT_TRUE(e.AReSetCover2);
    EXPECT_FALSE(e.AFind);
    EXPECT_FALSE(e.AReLoad);

    context.bookKind = BookKind::Comic;
    context.autoInnerCovers = false;
    context.materialExists = true;
    context.step2Active = context.pagePanelShown = true;
    e = ComputePageActions(list, context);
    EXPECT_FALSE(e.AMakeIndex);
    EXPECT_FALSE(e.AFontText);
    EXPECT_FALSE(e.AReSetCover2);
    EXPECT_TRUE(e.AReLoad);
    EXPECT_TRUE(e.AFind);

    const TPageList empty;
    context.selected = -1;
    e = ComputePageActions(empty, context);
    EXPECT_FALSE(e.AInsertPic);
    EXPECT_FALSE(e.AEmpty);
    EXPECT_FALSE(e.AFind);
    EXPECT_FALSE(e.ADeletePage);
}

TEST(PageList, PropertyControlsOfTheSelectedPage)
{
    TPageList list = MakeList("CTXX");
    EXPECT_FALSE(PageProperties(list, 0).isIndexEnabled);
    EXPECT_TRUE(PageProperties(list, 1).headPageVisible);
    EXPECT_TRUE(PageProperties(list, 1).headPageChecked);
    EXPECT_FALSE(PageProperties(list, 1).hidePageNumberEnabled);
    EXPECT_TRUE(PageProperties(list, 2).headPageVisible);
    EXPECT_TRUE(PageProperties(list, 2).hidePageNumberEnabled);
    EXPECT_FALSE(PageProperties(list, 3).headPageVisible); // the previous entry is an inner page

    list.ToggleHeadPage(2, BookKind::Novel);
    EXPECT_EQ(list.GetPageRecord(2)->pageType, kPageTitle);
    EXPECT_EQ(list.GetPageRecord(2)->pagenumberType, 1);
    list.ToggleHeadPage(2, BookKind::Novel);
    EXPECT_EQ(list.GetPageRecord(2)->pageType, kPageBody);
    EXPECT_EQ(list.GetPageRecord(2)->pagenumberType, 0);
}

TEST(PageList, DefaultTocTitleByKind)
{
    TPageList list = MakeList("CFXPK");
    EXPECT_EQ(list.DefaultTocTitle(*list.GetPageRecord(1), BookKind::Novel), A("封二"));
    EXPECT_EQ(list.DefaultTocTitle(*list.GetPageRecord(4), BookKind::Novel), A("封三"));
    EXPECT_EQ(list.DefaultTocTitle(*list.GetPageRecord(2), BookKind::Novel), QByteArray("text 2"));
    EXPECT_EQ(list.DefaultTocTitle(*list.GetPageRecord(2), BookKind::Comic), QByteArray());
    EXPECT_EQ(list.DefaultTocTitle(*list.GetPageRecord(3), BookKind::Novel), QByteArray("p3"));

    list.SetTocMark(2, true, BookKind::Novel);
    EXPECT_TRUE(list.GetPageRecord(2)->isIndex);
    EXPECT_EQ(list.GetPageRecord(2)->IndexFeatureLineNum, 1);
    EXPECT_EQ(list.GetPageRecord(2)->indextitle, QByteArray("text 2"));
    EXPECT_TRUE(list.RemoveTocMark(2));
    EXPECT_FALSE(list.GetPageRecord(2)->isIndex);
    EXPECT_TRUE(list.GetPageRecord(2)->indextitle.isEmpty());
    EXPECT_FALSE(list.RemoveTocMark(0)); // the first entry keeps its mark
    EXPECT_TRUE(list.GetPageRecord(0)->isIndex);
}

TEST(PageList, MoveInsideBackCoverLastAndClear)
{
    TPageList list = MakeList("CFKXX");
    list.MoveInsideBackCoverLast();
    EXPECT_EQ(Layout(list), "CFXXK");
    EXPECT_TRUE(list.HasInsideBackCoverLast());
    EXPECT_TRUE(list.HasInsideFrontCover());
    list.ClearPageList();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.PageTexts.isEmpty());
    EXPECT_FALSE(list.HasInsideFrontCover());
    EXPECT_EQ(list.GetPageRecord(-1), nullptr);
}

TEST(ColorPage, TwoPagesInOneSecondGetTwoFiles)
{
    const QString folder = MakeTestFolder(QStringLiteral("colorpages"));
    const QString red = MakeColorPage(folder, 0xFFFF0000u, 60, 80);
    const QString blue = MakeColorPage(folder, 0xFF0000FFu, 60, 80);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_NE(red, blue);
    EXPECT_TRUE(QFileInfo(red).fileName().startsWith(QLatin1String("TavioColorpg")));
    const QImage a(red), b(blue);
    ASSERT_EQ(a.size(), QSize(60, 80));
    EXPECT_GT(qRed(a.pixel(30, 40)), 200);
    EXPECT_GT(qBlue(b.pixel(30, 40)), 200);
    EXPECT_TRUE(MakeColorPage(folder, 0, 0, 10).isEmpty());
}

TEST(PageList, SelectedTextBecomesTheTocTitleWithoutLineBreaks)
{
    TPageList list = MakeList("CXX");
    list.SetTocTitleFromSelection(2, QByteArray("first\r\nsecond"), BookKind::Novel);
    EXPECT_TRUE(list.GetPageRecord(2)->isIndex);
    EXPECT_EQ(list.GetPageRecord(2)->indextitle, QByteArray("firstsecond"));
}

TEST(PictureFit, KeepsTheAspectAndFillsTheTighterSide)
{
    struct Case
    {
        QSize picture, box, shown;
    } cases[] = {
        { { 200, 100 }, { 400, 400 }, { 400, 200 } }, // box relatively taller: full width
        { { 100, 200 }, { 400, 300 }, { 150, 300 } }, // box relatively wider: full height
        { { 3, 2 }, { 5, 100 }, { 5, 3 } }, // 3.333 rounds to 3
        { { 2, 1 }, { 5, 100 }, { 5, 2 } }, // 2.5 rounds half to even
        { { 0, 10 }, { 5, 5 }, {} },
        { { 10, 10 }, { 0, 5 }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPictureInBox(c.picture, c.box), c.shown)
            << c.picture.width() << "x" << c.picture.height();
}

TEST(EditWithApp, StartsTheChosenEditorWithThePictureAsItsOnlyArgument)
{
    const QString folder = MakeTestFolder(QStringLiteral("editor"));
    const QString editor = folder + QStringLiteral("/editor.sh");
    const QString record = folder + QStringLiteral("/args.txt");
    // Written aside and renamed, so the file appears only complete.
    WriteTestFile(editor,
        QByteArray("#!/bin/sh\nprintf '%s|' \"$@\" > '") + record.toUtf8() + QByteArray(".tmp' && mv '")
            + record.toUtf8() + QByteArray(".tmp' '") + record.toUtf8() + QByteArray("'\n"));
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString picture = folder + QStringLiteral("/a b;$(x).jpg");
    WriteTestFile(picture, "jpg");
    ASSERT_TRUE(EditPictureWithApp(editor, picture));
    for (int i = 0; i < 500 && !QFileInfo::exists(record); ++i)
        QThread::msleep(20);
    EXPECT_EQ(QString::fromUtf8(ReadTestFile(record)), picture + QStringLiteral("|"));
}

TEST(PageList, ColourPagesShowNoPageNumber)
{
    TPageList list = MakeList("CXXK");
    EXPECT_EQ(list.InsertColorPageRecord(2, QStringLiteral("/t/TavioColorpg1.jpg")), 2);
    EXPECT_EQ(list.GetPageRecord(2)->pagenumberType, 1);
    EXPECT_EQ(list.GetPageRecord(2)->pageType, kPageBody);
    TPageList covered = MakeList("CFXK");
    EXPECT_EQ(covered.InsertColorPageRecord(1, QStringLiteral("/t/c.jpg")), -1);
    EXPECT_EQ(Layout(covered), "CFXK");
}
