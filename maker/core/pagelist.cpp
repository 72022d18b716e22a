/*
 * Keeps a book's page list: ordered records of covers, title pages, inner pages, pictures and
 * blank pages, with a novel's page texts beside them. Index 0 is held as the cover, an inside
 * front cover counts only at index 1, and an inside back cover counts only as the last record. The
 * insert, delete, move and drag methods check these places before changing the list. The row text,
 * row style, action and property functions read the list for the window without changing it. The
 * last functions size pictures, make colour pages and open pictures in an editor.
 */
#include "pagelist.h"

#include "nativepath.h"
#include "rounding.h"

#include <QColor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QUrl>

#include <algorithm>

AnsiString MakerPageKindName(int pageType)
{
    static const char* const names[] = { "封面", "扉页", "内页", "封二", "封三", "封底" };
    // Types outside 0 to 5 give an empty name.
    if (pageType < 0 || pageType > 5)
        return {};
    return A(names[pageType]);
}

bool IsFrontPage(int pageType)
{
    // These are the types LeadingFrontCount counts at the head of the list before inner pages are
    // numbered.
    return pageType == kPageCover || pageType == kPageTitle || pageType == kPageInsideFront;
}

std::uint8_t PictureImageType(const QString& path)
{
    // Any suffix other than "gif", in any case, is taken as JPEG, including a file with no suffix.
    return QFileInfo(path).suffix().toLower() == QLatin1String("gif") ? kImageGif : kImageJpeg;
}

AnsiString FileTitleOf(const QString& path)
{
    const QString name = DisplayPath(FileNameOfPath(path));
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Only the name up to its first dot is kept: "ch1.part.jpg" gives "ch1".
    return ToAnsi(dot < 0 ? name : name.left(dot));
}

void InitPageRecord(Tlistreco& record)
{
    record = Tlistreco();
}

Tlistreco NewPageRecord(const QString& path, int pageType)
{
    Tlistreco record;
    record.filePath = path;
    record.imagetype = PictureImageType(path);
    record.pageType = std::uint8_t(pageType);
    // Covers and the back page get pagenumberType 1, the same value SetHidePageNumber uses for a
    // hidden number.
    if (pageType == kPageCover || pageType == kPageInsideFront || pageType == kPageInsideBack
        || pageType == kPageBack)
        record.pagenumberType = 1;
    // The cover is always a table-of-contents entry, titled 封面.
    if (pageType == kPageCover) {
        record.isIndex = true;
        record.indextitle = A("封面");
    }
    return record;
}

Tlistreco* TPageList::GetPageRecord(int index)
{
    // An index out of range gives null, and every caller below checks for it.
    return index >= 0 && index < count() ? &m_records[size_t(index)] : nullptr;
}

const Tlistreco* TPageList::GetPageRecord(int index) const
{
    return index >= 0 && index < count() ? &m_records[size_t(index)] : nullptr;
}

void TPageList::AddPageRecord(const QString& path, int pageType)
{
    m_records.push_back(NewPageRecord(path, pageType));
}

void TPageList::InsertPageRecord(int index, const QString& path, int pageType)
{
    InsertRecord(index, NewPageRecord(path, pageType));
}

void TPageList::AppendRecord(const Tlistreco& record)
{
    m_records.push_back(record);
}

void TPageList::InsertRecord(int index, const Tlistreco& record)
{
    // The index is clamped, so -3 inserts at the front and any index past the end appends.
    index = std::clamp(index, 0, count());
    m_records.insert(m_records.begin() + index, record);
}

void TPageList::RemoveAt(int index)
{
    if (index >= 0 && index < count())
        m_records.erase(m_records.begin() + index);
}

void TPageList::Move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    // The record is copied before the erase, which would otherwise move it. After erase and insert
    // it sits exactly at to: moving 1 to 4 in six records shifts records 2-4 up by one.
    const Tlistreco record = m_records[size_t(from)];
    m_records.erase(m_records.begin() + from);
    m_records.insert(m_records.begin() + to, record);
}

int TPageList::InsertPictureRecord(int index, const QString& path)
{
    Tlistreco record;
    record.filePath = path;
    record.imagetype = PictureImageType(path);
    // The new picture takes the type of the record it pushes down, except that an inside back
    // cover gives an inner page.
    if (index > 0 && index < count()) {
        const int typeThere = m_records[size_t(index)].pageType;
        record.pageType = std::uint8_t(typeThere == kPageInsideBack ? kPageBody : typeThere);
        InsertRecord(index, record);
        return index;
    }
    // With an empty list this appends at index 0, so the picture is an inner page at index 0.
    if (index > 0 || count() <= 1) {
        // Past the end, or a list holding only the cover: an inner page at the end.
        record.pageType = kPageBody;
        AppendRecord(record);
        return count() - 1;
    }
    // As at any other index, an inside back cover there gives an inner page: never a second one.
    const int typeThere = m_records[1].pageType;
    record.pageType = std::uint8_t(typeThere == kPageInsideBack ? kPageBody : typeThere);
    InsertRecord(1, record);
    return 1;
}

bool TPageList::InsertPictures(int index, QList<QString> paths)
{
    if (!CanInsertAt(index))
        return false;
    // Each path goes in at the same index, last path first. Within the list, this leaves the
    // sorted paths one after another from index: b then a at 3 leaves a at 3 and b at 4.
    std::sort(paths.begin(), paths.end());
    for (qsizetype k = paths.size() - 1; k >= 0; --k)
        InsertPictureRecord(index, paths[k]);
    return true;
}

int TPageList::InsertColorPageRecord(int index, const QString& path)
{
    if (!CanInsertAt(index))
        return -1;
    const int at = InsertPictureRecord(index, path);
    // A colour page is a picture whose page number is hidden. The return is its index, or -1 when
    // the index is refused.
    m_records[size_t(at)].pagenumberType = 1;
    return at;
}

bool TPageList::InsertBlankPage(int index)
{
    if (!CanInsertAt(index))
        return false;
    Tlistreco record;
    record.blank = true;
    // A blank page hides its number as well.
    record.pagenumberType = 1;
    InsertRecord(index, record);
    return true;
}

bool TPageList::HasInsideFrontCover() const
{
    // An inside front cover counts only at index 1, and an inside back cover only as the last of
    // at least two records.
    return count() > 1 && m_records[1].pageType == kPageInsideFront;
}

bool TPageList::HasInsideBackCoverLast() const
{
    return count() > 1 && m_records.back().pageType == kPageInsideBack;
}

bool TPageList::IsInsideFrontCover(int index) const
{
    const Tlistreco* record = GetPageRecord(index);
    return record && record->pageType == kPageInsideFront;
}

bool TPageList::IsInsideBackCover(int index) const
{
    const Tlistreco* record = GetPageRecord(index);
    return record && record->pageType == kPageInsideBack;
}

void TPageList::MoveInsideBackCoverLast()
{
    // The search runs from the end, so with several inside back covers the lowest-placed one is
    // moved last.
    for (int i = count() - 1; i >= 0; --i) {
        if (m_records[size_t(i)].pageType == kPageInsideBack) {
            Move(i, count() - 1);
            return;
        }
    }
}

const AnsiString& TPageList::PageTextAt(int textIndex) const
{
    // No copy: the writer asks for every page's text twice, and each copy of a text being
    // compressed on another core touched the line that core was reading.
    static const AnsiString kNoText;
    // An index out of range gets a reference to one static empty text that lives for the whole
    // run.
    return textIndex >= 0 && textIndex < PageTexts.size() ? PageTexts.at(textIndex) : kNoText;
}

AnsiString TPageList::DefaultTocTitle(const Tlistreco& record, BookKind kind) const
{
    // Cover and inner covers are titled by their kind. Comic pages and records without a text take
    // the file title. A novel page takes its first line, up to CR or LF: "第一章\r\n..." gives "第一章".
    if (record.pageType == kPageCover || record.pageType == kPageInsideFront
        || record.pageType == kPageInsideBack)
        return MakerPageKindName(record.pageType);
    if (kind == BookKind::Comic || record.textIndex < 0)
        return FileTitleOf(record.filePath);
    const AnsiString text = PageTextAt(record.textIndex);
    qsizetype end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    return text.left(end);
}

void TPageList::ClearPageList()
{
    m_records.clear();
    PageTexts.clear();
}

bool TPageList::DeletePage(int index, QList<int>* removed)
{
    const Tlistreco* record = GetPageRecord(index);
    if (!record)
        return false;
    // Only pictures and blank pages can be deleted, and the cover only when it is the only record.
    if (!record->isPicture() && !record->blank)
        return false;
    if (index == 0 && count() > 1)
        return false;
    QList<int> gone;
    // Inner covers go in pairs. Deleting an inside back cover at 7 also removes the front one at
    // 1: record 1 goes first, so the back cover is then at 6. The removed list keeps the old
    // indices, 1 and 7.
    if (record->pageType == kPageInsideBack && HasInsideFrontCover() && index != 1) {
        gone = { 1, index };
        RemoveAt(1);
        RemoveAt(index - 1);
    } else if (record->pageType == kPageInsideFront && HasInsideBackCoverLast() && index != count() - 1) {
        gone = { count() - 1, index };
        RemoveAt(count() - 1);
        RemoveAt(index);
    } else {
        gone = { index };
        RemoveAt(index);
    }
    if (removed)
        *removed = gone;
    return true;
}

namespace {

// What every move and drag asks first: a picture page after the cover that is no inner cover.
bool IsMovablePicture(const TPageList& list, int index)
{
    const Tlistreco* record = list.GetPageRecord(index);
    // Index 0 and inner covers never move or drag. Text pages and blank pages do not either.
    return record && index >= 1 && record->isPicture() && !record->isInnerCover();
}

} // namespace

bool TPageList::MoveUp(int index)
{
    // A page at index 1 has only the cover above it.
    if (!IsMovablePicture(*this, index) || index < 2)
        return false;
    const Tlistreco& above = m_records[size_t(index - 1)];
    // Nothing passes up over an inside front cover.
    if (above.pageType == kPageInsideFront)
        return false;
    // An inner page may not climb above a title page: title pages stand before inner pages.
    if (m_records[size_t(index)].pageType == kPageBody && above.pageType == kPageTitle)
        return false;
    Move(index, index - 1);
    return true;
}

bool TPageList::MoveDown(int index)
{
    // The last record cannot go down.
    if (!IsMovablePicture(*this, index) || index >= count() - 1)
        return false;
    const Tlistreco& record = m_records[size_t(index)];
    const Tlistreco& below = m_records[size_t(index + 1)];
    // Nothing passes down under an inside back cover.
    if (record.pageType == kPageCover || below.pageType == kPageInsideBack)
        return false;
    // A title page may not sink below an inner page, which keeps title pages before the inner
    // pages.
    if (record.pageType == kPageTitle && below.pageType == kPageBody)
        return false;
    Move(index, index + 1);
    return true;
}

int TPageList::MoveFirst(int index)
{
    if (!IsMovablePicture(*this, index))
        return -1;
    int target;
    // An inner page goes to the place of the first inner page. Any other movable type goes right
    // after the cover, or after an inside front cover at 1: a title page at 5 goes to 2 when index
    // 1 holds one.
    if (m_records[size_t(index)].pageType == kPageBody) {
        target = index;
        for (int i = 0; i < count(); ++i) {
            if (m_records[size_t(i)].pageType == kPageBody) {
                target = i;
                break;
            }
        }
    } else {
        // Right after the cover, but never in front of an inside front cover.
        target = HasInsideFrontCover() ? 2 : 1;
    }
    // Without any inner page, target stays at index and the call returns -1.
    target = std::min(target, count() - 1);
    if (target == index)
        return -1;
    Move(index, target);
    return target;
}

int TPageList::MoveLast(int index)
{
    if (!IsMovablePicture(*this, index) || index >= count() - 1)
        return -1;
    // The last place is the end of the book, or just before an inside back cover there.
    const int lastPlace = HasInsideBackCoverLast() ? count() - 2 : count() - 1;
    int target = -1;
    const int type = m_records[size_t(index)].pageType;
    if (type == kPageBody) {
        target = lastPlace;
    } else if (type == kPageTitle) {
        // The search starts one above the page. A title page right after an inner page therefore
        // moves up in front of it: cover, inner 1, title 2 moves 2 to 1. Otherwise it stops before
        // the next inner page: titles at 1 and 2 with an inner page at 3 move 1 to 2.
        for (int k = std::max(index - 1, 1); k < count(); ++k) {
            if (m_records[size_t(k)].pageType == kPageBody) {
                target = k > index ? k - 1 : k;
                break;
            }
        }
        // No inner page after it: the end of the book, before an inside back cover.
        if (target < 0)
            target = lastPlace;
    }
    // Types other than inner and title pages keep target -1 and are refused.
    if (target < 1 || target == index)
        return -1;
    Move(index, target);
    return target;
}

bool TPageList::CanStartDrag(int index) const
{
    return IsMovablePicture(*this, index);
}

bool TPageList::CanDrop(int dragIndex, int targetIndex) const
{
    const Tlistreco* target = GetPageRecord(targetIndex);
    if (!CanStartDrag(dragIndex) || !target || targetIndex <= 0)
        return false;
    // A page drops only onto a record of its own type that is not the cover and not an inner
    // cover.
    return target->pageType == m_records[size_t(dragIndex)].pageType && !target->isInnerCover();
}

bool TPageList::Drop(int dragIndex, int targetIndex)
{
    if (!CanDrop(dragIndex, targetIndex))
        return false;
    Move(dragIndex, targetIndex);
    return true;
}

int TPageList::LeadingFrontCount() const
{
    int j = 0;
    // Counts the front pages at the head of the list. With a cover and an inside front cover, the
    // first inner page at index 2 is numbered 1.
    while (j < count() && IsFrontPage(m_records[size_t(j)].pageType))
        ++j;
    return j;
}

void TPageList::ToggleHeadPage(int index, BookKind kind)
{
    Tlistreco* record = GetPageRecord(index);
    if (!record)
        return;
    // Any type but an inner page becomes an inner page. A title page hides its number, and an
    // inner page shows it.
    record->pageType = record->pageType == kPageBody ? kPageTitle : kPageBody;
    SetHidePageNumber(index, record->pageType == kPageTitle, kind);
}

void TPageList::SetHidePageNumber(int index, bool hide, BookKind kind)
{
    Tlistreco* record = GetPageRecord(index);
    if (!record)
        return;
    record->pagenumberType = hide ? 1 : 0;
    // A marked entry that lost its title gets the default one back.
    if (record->isIndex && record->indextitle.isEmpty())
        record->indextitle = DefaultTocTitle(*record, kind);
}

void TPageList::SetTocMark(int index, bool on, BookKind kind)
{
    Tlistreco* record = GetPageRecord(index);
    if (!record)
        return;
    record->isIndex = on;
    if (on) {
        // Turning the mark off clears the title, so turning it on again rebuilds the default
        // title.
        record->IndexFeatureLineNum = 1;
        if (record->indextitle.isEmpty())
            record->indextitle = DefaultTocTitle(*record, kind);
    } else {
        record->indextitle.clear();
    }
}

void TPageList::SetTocTitleFromSelection(int index, const AnsiString& selection, BookKind kind)
{
    Tlistreco* record = GetPageRecord(index);
    if (!record)
        return;
    // The record is marked first. The selection, CR and LF removed, then replaces whatever default
    // SetTocMark gave, even when the selection is empty.
    SetTocMark(index, true, kind);
    AnsiString title = selection;
    title.removeIf([](char c) { return c == '\r' || c == '\n'; });
    record->indextitle = title;
}

bool TPageList::RemoveTocMark(int index)
{
    Tlistreco* record = GetPageRecord(index);
    // The cover's mark is never removed.
    if (!record || index == 0)
        return false;
    record->isIndex = false;
    record->indextitle.clear();
    return true;
}

PageRowTexts RowTexts(const TPageList& list, int index)
{
    PageRowTexts row;
    const Tlistreco* record = list.GetPageRecord(index);
    if (!record)
        return row;
    // Only inner pages with a shown number get a number, counted from the first page after the
    // leading front pages. Other types show only their kind.
    if (record->pageType == kPageBody) {
        if (record->pagenumberType != 1)
            row.pageNumber = QByteArray::number(index - list.LeadingFrontCount() + 1);
        if (record->isPicture())
            row.kind = A("图页");
        else if (record->blank)
            row.kind = A("空页");
        else
            row.kind = MakerPageKindName(kPageBody);
    } else {
        row.kind = MakerPageKindName(record->pageType);
    }
    if (record->isIndex)
        row.toc = A("是");
    row.tocTitle = record->indextitle;
    row.fileName = QFileInfo(record->filePath).fileName();
    return row;
}

PageRowStyle RowStyle(const TPageList& list, int index, bool selected)
{
    PageRowStyle style;
    const Tlistreco* record = list.GetPageRecord(index);
    if (!record)
        return style;
    // A table-of-contents entry is bold and gets its own background unless the row is selected,
    // where the selection colour wins. Colours go by selection first, then cover, title page and
    // blank page.
    style.bold = record->isIndex;
    style.tocBackground = record->isIndex && !selected;
    if (selected)
        style.textColor = RowColor::Selected;
    else if (record->pageType == kPageCover)
        style.textColor = RowColor::Cover;
    else if (record->pageType == kPageTitle)
        style.textColor = RowColor::TitlePage;
    else if (record->blank)
        style.textColor = RowColor::Blank;
    return style;
}

PageActionEnabling ComputePageActions(const TPageList& list, const PageActionContext& context)
{
    PageActionEnabling e;
    const bool hasEntries = !list.isEmpty();
    const int index = context.selected;
    const Tlistreco* record = list.GetPageRecord(index);
    const bool selected = hasEntries && record;

    // Actions on one page need a selected record. List-wide actions need only a non-empty list.
    // Some actions follow the book kind or the window state.
    e.AInsertPic = e.AInsertBlankPage = e.AInsertColorPage = e.m_isindex = selected;
    e.ARefreshCover = e.Tab_index = selected;
    e.ACover = e.ACoverTemplate = e.ACover2 = e.AShowIndex = e.AClearAllindex = e.AEmpty = hasEntries;
    e.AReSetCover2 = hasEntries && context.autoInnerCovers;
    e.AMakeIndex = hasEntries && context.bookKind == BookKind::Novel;
    e.AFontText = context.bookKind == BookKind::Novel;
    e.AReLoad = context.materialExists;
    e.AFind = hasEntries && context.step2Active && context.pagePanelShown;
    e.ASaveEditor = context.editorModified;
    if (!selected)
        return e;

    const bool movable = IsMovablePicture(list, index);
    const bool last = index == list.count() - 1;
    e.AMoveFirst = movable;
    e.AMoveLast = movable && !last;
    // These look only at an inner cover right next to the page. The move methods themselves also
    // check the title-page rules.
    e.AMoveup = movable && !list.IsInsideFrontCover(index - 1);
    e.AMoveDown = movable && !last && !list.IsInsideBackCover(index + 1);
    // "修改" opens the dialog a cover is made with: the inner-cover designer or the cover template
    // dialog. The pictures no dialog of ours makes, a chosen cover picture among them, go to the
    // outside editor.
    const bool madeByUs
        = record->isInnerCover() || (record->pageType == kPageCover && context.coverFromTemplate);
    e.AEdit = record->isPicture() && madeByUs;
    e.AEditWithApp = record->isPicture() && !madeByUs;
    // At index 0 delete is offered only when the cover is the only record, matching DeletePage.
    e.ADeletePage = index > 0 ? (record->isPicture() || record->blank) : list.count() == 1;
    return e;
}

PagePropertyState PageProperties(const TPageList& list, int index)
{
    PagePropertyState state;
    const Tlistreco* record = list.GetPageRecord(index);
    if (!record)
        return state;
    state.isIndexEnabled = record->pageType != kPageCover;
    state.hidePageNumberEnabled = record->pageType == kPageBody;
    const Tlistreco* previous = list.GetPageRecord(index - 1);
    // The head-page box shows only for an inner page or title page that follows something other
    // than an inner page.
    state.headPageVisible = index > 0 && previous && previous->pageType != kPageBody
        && (record->pageType == kPageBody || record->pageType == kPageTitle);
    state.headPageChecked = record->pageType == kPageTitle;
    state.indexTitleVisible = record->isIndex;
    return state;
}

QSize FitPictureInBox(QSize picture, QSize box)
{
    // An empty picture or box gives an empty size.
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const double pictureAspect = double(picture.width()) / picture.height();
    const double boxAspect = double(box.width()) / box.height();
    // The side that fills the box follows from the aspects. A 400x300 picture (aspect 1.333) in a
    // 200x200 box (aspect 1) fills the width: 200 by 200 / 1.333 = 150.
    if (boxAspect > pictureAspect)
        return { RoundHalfEven(box.height() * pictureAspect), box.height() };
    return { box.width(), RoundHalfEven(box.width() / pictureAspect) };
}

QString UniqueColorPageFile(const QString& folder)
{
    // The name has one-second resolution: two pages in one second would share a file and both
    // show the later colour. A counter keeps them apart, also against files already there.
    static QMutex mutex;
    // The set holds every path handed out in this run, so two calls in the same second never share
    // a path even before either file is written.
    static QSet<QString> used;
    const QMutexLocker lock(&mutex);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString base = QStringLiteral("TavioColorpg%1%2%3%4%5%6")
                             .arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(t.hour())
                             .arg(t.minute())
                             .arg(t.second());
    const QDir dir(folder);
    QString name = base + QStringLiteral(".jpg");
    // Suffixes start at _2: base.jpg, then base_2.jpg, base_3.jpg and so on.
    for (int n = 2; used.contains(dir.filePath(name)) || QFileInfo::exists(dir.filePath(name)); ++n)
        name = base + QStringLiteral("_%1.jpg").arg(n);
    const QString path = dir.filePath(name);
    used.insert(path);
    return path;
}

QString MakeColorPage(const QString& folder, unsigned int rgb, int width, int height)
{
    constexpr int kMaxSide = 10000;
    // Each side must lie between 1 and 10000 pixels. A bad size, an image that could not be made,
    // or a failed write gives an empty path.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // QColor::fromRgb of a QRgb takes only the red, green and blue bytes of rgb.
    image.fill(QColor::fromRgb(QRgb(rgb)));
    const QString path = UniqueColorPageFile(folder);
    QImageWriter writer(path, "jpeg");
    if (!writer.write(image))
        return {};
    return path;
}

bool EditPictureWithApp(const QString& editor, const QString& picturePath)
{
    const QFileInfo program(editor);
    // A given editor is used only when it is an executable file. Otherwise the picture opens with
    // the desktop's default program. The return tells whether the start succeeded.
    if (!editor.isEmpty() && program.isFile() && program.isExecutable())
        return QProcess::startDetached(
            program.absoluteFilePath(), { QFileInfo(picturePath).absoluteFilePath() });
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(picturePath).absoluteFilePath()));
}
