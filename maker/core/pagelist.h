#pragma once

#include "ansistring.h"

#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// Page types of a maker page record, the values stored in pages.pagetype.
enum MakerPageType : std::uint8_t {
    kPageCover = 0, // 封面
    kPageTitle = 1, // 扉页
    kPageBody = 2, // 内页
    kPageInsideFront = 3, // 封二
    kPageInsideBack = 4, // 封三
    kPageBack = 5, // 封底
};

// Image types of a page record, the values stored in pages.imagetype.
enum MakerImageType : std::uint8_t {
    kImageJpeg = 0,
    kImageGif = 1,
    kImageText = 2,
};

// One page of the book under construction, in the field order of the page record.
struct Tlistreco
{
    std::uint8_t pageType = kPageBody;
    std::uint8_t pagenumberType = 0; // 1: the page shows no page number
    std::uint8_t imagetype = kImageText;
    QString filePath; // picture file of a picture page; empty for text pages
    bool isIndex = false;
    std::uint8_t IndexFeatureLineNum = 0; // line of the page that holds its heading
    AnsiString indextitle;
    std::int32_t textIndex = -1; // into PageTexts; -1 for none
    bool blank = false;
    std::uint8_t PicShowStyle = 1;
    std::uint8_t picShowTurn = 0;

    bool isPicture() const { return imagetype != kImageText; }
    bool isInnerCover() const { return pageType == kPageInsideFront || pageType == kPageInsideBack; }
};

// The display name of a page type ("封面" ... "封底"); empty outside 0..5.
AnsiString MakerPageKindName(int pageType);
bool IsFrontPage(int pageType); // 0, 1 and 3

// Image type of a picture by its lower-cased extension: ".gif" gives GIF, anything else JPEG
// (a typed-in ".png" still needs a picture value, never the text value).
std::uint8_t PictureImageType(const QString& path);

// The file name up to its first ".", as GBK.
AnsiString FileTitleOf(const QString& path);

void InitPageRecord(Tlistreco& record);
Tlistreco NewPageRecord(const QString& path, int pageType);

// Messages the list operations give; the window shows them.
inline constexpr char kMsgNoInsertBeforeInsideFront[] = "封二前不能插入。";
inline constexpr char kMsgCannotDelete[] = "不能删除";
inline constexpr char kMsgColorPageFailed[] = "生成图片出错";

enum class BookKind { Novel = 0, Comic = 1 };

// The page list and the page texts of the maker: one record per page in book order, one GBK
// string per text page (lines joined by CR LF). Ordering rules kept by every operation: entry 0
// is the cover when there is one, an inside front cover stands at 1, an inside back cover last,
// title pages before inner pages. Text records refer to PageTexts by index; that order never changes.
class TPageList
{
public:
    QList<AnsiString> PageTexts;

    int count() const { return int(m_records.size()); }
    bool isEmpty() const { return m_records.empty(); }
    const std::vector<Tlistreco>& records() const { return m_records; }

    // Null outside the list.
    Tlistreco* GetPageRecord(int index);
    const Tlistreco* GetPageRecord(int index) const;

    void AddPageRecord(const QString& path, int pageType);
    void InsertPageRecord(int index, const QString& path, int pageType);
    void AppendRecord(const Tlistreco& record);
    void InsertRecord(int index, const Tlistreco& record);
    void RemoveAt(int index);
    // Moves entry from to index to (the entry ends up at to), as a list move does.
    void Move(int from, int to);

    // A picture taking the page type of the entry now at index (an inside back cover there gives
    // an inner page); at index 0 it goes to 1 with the type of entry 1, or is appended as an inner
    // page when the list holds only the cover. Returns the index it was put at.
    int InsertPictureRecord(int index, const QString& path);
    // Inserts the pictures at index so that they stand in ascending string order from there.
    // False (nothing inserted) before an inside front cover.
    bool InsertPictures(int index, QList<QString> paths);
    // A colour page (a picture that shows no page number); -1 before an inside front cover.
    int InsertColorPageRecord(int index, const QString& path);
    // A blank unnumbered text page at index; false before an inside front cover.
    bool InsertBlankPage(int index);
    bool CanInsertAt(int index) const { return !(index <= 1 && HasInsideFrontCover()); }

    bool HasInsideFrontCover() const;
    bool HasInsideBackCoverLast() const;
    bool IsInsideFrontCover(int index) const;
    bool IsInsideBackCover(int index) const;
    // Moves an inside back cover to the end of the list (the last one found wins).
    void MoveInsideBackCoverLast();

    const AnsiString& PageTextAt(int textIndex) const;
    AnsiString DefaultTocTitle(const Tlistreco& record, BookKind kind) const;

    void ClearPageList();

    // Deletes the entry at index (and the other inner cover with an inner cover). False with
    // kMsgCannotDelete for a text page that is not blank, or for the cover while other pages exist.
    // removed gets the list indexes deleted, in the order they went.
    bool DeletePage(int index, QList<int>* removed = nullptr);

    bool MoveUp(int index);
    bool MoveDown(int index);
    // Return the new index, or -1 when nothing moved.
    int MoveFirst(int index);
    int MoveLast(int index);

    // Drag and drop inside the list.
    bool CanStartDrag(int index) const;
    bool CanDrop(int dragIndex, int targetIndex) const;
    bool Drop(int dragIndex, int targetIndex);

    // Leading entries of a front type (0, 1, 3).
    int LeadingFrontCount() const;

    // "设为扉页": an inner page becomes a title page, anything else an inner page; the page number
    // then hides exactly on title pages.
    void ToggleHeadPage(int index, BookKind kind);
    // "不显示页码"; a table-of-contents page without a title gets the default one.
    void SetHidePageNumber(int index, bool hide, BookKind kind);
    // Marking by hand: on sets the heading line to 1 and a default title when it has none;
    // off clears the title.
    void SetTocMark(int index, bool on, BookKind kind);
    // "设为目录标题": marks the page and makes the selected text, without its CR and LF bytes, its title.
    void SetTocTitleFromSelection(int index, const AnsiString& selection, BookKind kind);
    // Removes the mark unless the page is the first entry of the list.
    bool RemoveTocMark(int index);

private:
    std::vector<Tlistreco> m_records;
};

// The five columns of a list row.
struct PageRowTexts
{
    AnsiString pageNumber; // 页码
    AnsiString kind; // 类型
    AnsiString toc; // 目录
    AnsiString tocTitle; // 目录标题
    QString fileName; // 文件名称
};
PageRowTexts RowTexts(const TPageList& list, int index);

enum class RowColor { Normal, Cover, TitlePage, Blank, Selected };
struct PageRowStyle
{
    bool tocBackground = false; // RGB(215,225,240) unless selected
    bool bold = false;
    RowColor textColor = RowColor::Normal;
};
PageRowStyle RowStyle(const TPageList& list, int index, bool selected);

// What the enabling of the page actions depends on besides the list itself.
struct PageActionContext
{
    int selected = -1;
    BookKind bookKind = BookKind::Novel;
    bool autoInnerCovers = true; // 自动生成内封
    bool materialExists = false; // the picture folder (comic) or the material text file (novel)
    bool step2Active = false;
    bool pagePanelShown = false;
    bool editorModified = false;
    bool coverFromTemplate = false; // entry 0 is the cover drawn from a template
};

struct PageActionEnabling
{
    bool AInsertPic = false, AInsertBlankPage = false, AInsertColorPage = false, m_isindex = false;
    bool ARefreshCover = false, Tab_index = false;
    bool ACover = false, ACoverTemplate = false, ACover2 = false, AShowIndex = false;
    bool AClearAllindex = false, AEmpty = false, AReSetCover2 = false, AMakeIndex = false;
    bool AFontText = false, AReLoad = false, AFind = false, ASaveEditor = false;
    bool AMoveFirst = false, AMoveLast = false, AMoveup = false, AMoveDown = false;
    bool AEdit = false, AEditWithApp = false, ADeletePage = false;
};
PageActionEnabling ComputePageActions(const TPageList& list, const PageActionContext& context);

// The property controls shown for the selected page.
struct PagePropertyState
{
    bool isIndexEnabled = false; // chk_isIndex and m_isindex
    bool hidePageNumberEnabled = false; // chk_HidePgNum
    bool headPageVisible = false; // chk_IsHeadpage
    bool headPageChecked = false;
    bool indexTitleVisible = false; // edt_indextitle
};
PagePropertyState PageProperties(const TPageList& list, int index);

// The size a picture is shown at in a box when "实际画面大小" is off: aspect kept, the full box
// height when the box is relatively wider than the picture, else the full box width, rounded.
// Empty for an empty picture or box.
QSize FitPictureInBox(QSize picture, QSize box);

// A file name for a colour page in folder that no file there and no earlier call of this
// process has used: "TavioColorpg" + year month day hour minute second without leading zeros,
// then a counter when needed, then ".jpg".
QString UniqueColorPageFile(const QString& folder);

// Paints a width x height page of one colour as a JPEG under UniqueColorPageFile(folder).
// Empty on failure (the window then says kMsgColorPageFailed).
QString MakeColorPage(const QString& folder, unsigned int rgb, int width, int height);

// "用外部程序编辑": starts the picture editor named by the setting MakerOtherEditor with the
// picture as its one argument (no shell), or, when that file does not exist or is no program,
// opens the picture with the desktop's default program. False when nothing could be started.
bool EditPictureWithApp(const QString& editor, const QString& picturePath);
