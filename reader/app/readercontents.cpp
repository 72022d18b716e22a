/*
 * Ties the table-of-contents panel to the open book. The constructor builds the entry actions,
 * loads the index templates from the application folder and fills the panel's style menu, then
 * follows the document's close, open and page-list signals so that a visible panel always lists
 * the current book. Each change to an entry goes through InputTocTitle or StorePageIndex on the
 * session first, then updates the session's index list, and ShowItems redraws the panel from that
 * list. Template 0 is the built-in one with a painted header; the others take their header from a
 * picture file. A chosen style is written into the book unless it runs in ExeBookMode.
 */
#include "readercontents.h"

#include "bookdocument.h"
#include "frminput.h"
#include "indexpanel.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QListWidget>
#include <QMenu>
#include <QPainter>

namespace {

// The header of the built-in template: a quiet band with the word 目录.
QImage BuiltInIndexHeader()
{
    // The line sits at y 38.5 so that the 1-pixel pen covers exactly one pixel row under
    // antialiasing instead of blurring across two.
    QImage image(240, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 240, 226));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 40, 30), 1));
    p.drawLine(QPointF(12, 38.5), QPointF(228, 38.5));
    QFont font(QStringLiteral("AR PL UKai CN"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 4, 240, 32), Qt::AlignCenter, QString::fromUtf8("目  录"));
    return image;
}

QImage LoadHeaderPicture(const QString& path)
{
    // QImageReader gives the size from the file header without decoding the picture, so an
    // oversized file is refused before any memory is spent on it. A missing or unreadable file
    // gives an invalid size and a null image, which SetIndexStyle reports.
    QImageReader reader(path);
    const QSize size = reader.size();
    // A template picture is a small banner; anything huge is no header.
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096)
        return {};
    return reader.read();
}

} // namespace

TReaderContents::TReaderContents(TBookDocument& document, TPageView* view, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_view(view)
    , m_actions(window)
{
    // ANewIndex (key Minus) renames an entry that is already listed; ANewIndex2, the menu entry,
    // only says that the page is listed.
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    m_actions.Add({
        { "AIndex", S("目录"), {}, QKeySequence(Qt::Key_P), [this] { Toggle(); } },
        { "ANewIndex", S("新增目录"), S("新增当前页为目录"), QKeySequence(Qt::Key_Minus),
            [this] { AddTocEntry(QString(), true); } },
        { "ANewIndex2", S("新增目录"), S("新增当前页为目录"), {}, [this] { AddTocEntry(QString(), false); } },
        { "AEditIndex", S("修改目录"), {}, {}, [this] { EditEntry(); } },
        { "AGotoIndex", S("跳转"), {}, {}, [this] { GotoEntry(); } },
        { "ADeleteIndex", S("删除目录"), {}, {}, [this] { DeleteEntry(); } },
    });

    pnl_index = new TIndexPanel(window);
    pnl_index->hide();
    pnl_index->onGoto = [this] { GotoEntry(); };
    pnl_index->onStyleChosen = [this](int n) { SelectIndexStyle(n); };
    // The popup menu holds the same QAction objects as the collection, so a shortcut and a menu
    // click run the same lambda.
    for (const char* name : { "ANewIndex2", "AEditIndex", "AGotoIndex", "ADeleteIndex" })
        pnl_index->Pop_index->addAction(Action(name));
    TIndexTemplateFont font;
    font.Name = ToAnsi(QStringLiteral("宋体"));
    LoadIndexTemplates(QDir(GetAppFolder()).filePath(QStringLiteral("index")), m_indexTemplates, font);
    QStringList names;
    // The style menu lists the templates in load order, so a menu index is a template index. It
    // starts checked on 0.
    for (const auto& tpl : m_indexTemplates)
        names << FromAnsi(tpl->Name);
    pnl_index->FillStyleMenu(names, 0);

    connect(m_view, &TPageView::indexTitleRequested, this,
        [this](const QString& title) { SetTitleFromText(title); });
    // The entries point into the open book's page list: they go with it, and an open panel shows
    // the next book's in that book's style.
    connect(&m_document, &TBookDocument::bookClosed, this, [this] { pnl_index->setItems({}, 0); });
    // A hidden panel is left as it is; Toggle sets the style and items when it opens.
    connect(&m_document, &TBookDocument::bookOpened, this, [this] {
        if (!pnl_index->isVisible())
            return;
        SetBookIndexStyle();
        ShowItems();
    });
    // A panel left open from the book before fills once the new one's list is whole.
    connect(&m_document, &TBookDocument::pageListCompleted, this, [this] {
        if (pnl_index->isVisible())
            ShowItems();
    });
}

void TReaderContents::SetBookIndexStyle()
{
    // An ExeBookMode book always uses template 0. A stored style outside the list also falls back
    // to 0, e.g. a stored 4 with three templates gives 0.
    const int style = m_document.ExeBookMode() ? 0 : m_document.Session().BookRecord().IndexStyle;
    SetIndexStyle(style >= 0 && size_t(style) < m_indexTemplates.size() ? style : 0);
}

void TReaderContents::Place()
{
    if (!pnl_index->isVisible())
        return;
    if (panelPlace)
        pnl_index->setGeometry(panelPlace());
    pnl_index->setPageBoxWidth(m_view->width());
    pnl_index->raise();
}

void TReaderContents::Toggle()
{
    if (pnl_index->isVisible()) {
        pnl_index->hide();
        return;
    }
    // The panel opens only for an open book whose page list AwaitPageList confirms; otherwise the
    // key does nothing.
    if (!m_document.IsOpen() || !m_document.AwaitPageList())
        return;
    if (panelPlace)
        pnl_index->setGeometry(panelPlace());
    SetBookIndexStyle();
    pnl_index->setPageBoxWidth(m_view->width());
    ShowItems();
    pnl_index->show();
    pnl_index->raise();
    // The list gets focus after show, so the arrow keys move through its entries straight away.
    pnl_index->lst_index->viewport()->update();
    pnl_index->lst_index->setFocus();
}

void TReaderContents::Hide()
{
    pnl_index->hide();
}

int TReaderContents::SelectedRow() const
{
    return pnl_index->isVisible() ? pnl_index->currentRow() : -1;
}

int TReaderContents::Count() const
{
    return int(m_document.Session().lst_index().size());
}

void TReaderContents::ShowItems()
{
    const TBookSession& session = m_document.Session();
    // The panel is rebuilt from the session's list on each call, so it shows whatever the session
    // holds at that moment.
    pnl_index->setItems(session.lst_index(), session.BodyPageCount());
}

void TReaderContents::SetIndexStyle(int n)
{
    if (n < 0 || size_t(n) >= m_indexTemplates.size())
        n = 0;
    const TindexTemplate& tpl = *m_indexTemplates[size_t(n)];
    QImage header;
    // Only a template other than the built-in one reads a file. When its picture fails to load, a
    // message appears, but the template is still applied with a null header.
    if (n == 0) {
        header = BuiltInIndexHeader();
    } else {
        header = LoadHeaderPicture(tpl.Picture);
        if (header.isNull())
            ::ShowMessage(QStringLiteral("Set Index Style Error"));
    }
    // The template is applied from a copy, so forcing Style to 0 for the built-in entry leaves the
    // loaded list unchanged.
    TindexTemplate applied = tpl;
    if (n == 0)
        applied.Style = 0;
    pnl_index->setTemplate(applied, header);
    pnl_index->CheckStyle(n);
}

void TReaderContents::SelectIndexStyle(int n)
{
    // The same clamp as in SetIndexStyle, so the value that is stored is the style that was
    // applied.
    if (n < 0 || size_t(n) >= m_indexTemplates.size())
        n = 0;
    SetIndexStyle(n);
    if (m_document.IsOpen() && !m_document.ExeBookMode()) {
        TBookSession& session = m_document.Session();
        session.WriteBookValue("BookindexStyle", n, bvkInteger);
        // The panel opens again on the book's style: the record follows the stored value.
        session.BookRecord().IndexStyle = n;
    }
}

QString TReaderContents::InputTocTitle(Tpagereco& entry, const QString& proposal)
{
    QStringList captions;
    // The captions already in the index are handed to the input dialog together with the proposal.
    for (const TPageListItem& item : m_document.Session().lst_index())
        captions << FromAnsi(item.caption);
    const QString title = ShowInputDialog(
        QStringLiteral("请输入目录标题"), QStringLiteral("请输入目录标题"), proposal, captions);
    // A null result closes quietly; an empty one warns. In both cases the empty return tells the
    // caller that nothing was stored.
    if (title.isNull())
        return {};
    if (title.isEmpty()) {
        ::ShowMessage(QStringLiteral("目录标题不能为空，请输入一个目录标题"));
        return {};
    }
    // The title is stored on the page record first. If that fails, the caller gets an empty string
    // and leaves the index list untouched.
    if (!m_document.Session().StorePageIndex(entry, true, ToAnsi(title)))
        return {};
    pnl_index->lst_index->viewport()->update();
    return title;
}

void TReaderContents::AddTocEntry(const QString& proposal, bool renameWhenPresent)
{
    TBookSession& session = m_document.Session();
    if (!m_document.IsOpen() || !session.Pages())
        return;
    Tpagereco* entry = session.Pages()->CurrentPageRecord();
    if (!entry)
        return;
    // A page that is already listed is selected in the panel, then either reported (ANewIndex2) or
    // renamed. Its row is looked up by caption, and a row below 0 skips the caption update.
    if (entry->isindex) {
        const int row = session.FindIndexItem(session.IndexCaptionOf(*entry));
        ShowItems();
        pnl_index->setCurrentRow(row);
        if (!renameWhenPresent) {
            ::ShowMessage(QStringLiteral("当前页(第%1页)已经列入目录。").arg(entry->pagenumber));
            return;
        }
        if (!InputTocTitle(*entry, FromAnsi(entry->indextitle)).isEmpty() && row >= 0)
            session.UpdateIndexItemCaption(row);
        ShowItems();
        return;
    }
    if (InputTocTitle(*entry, proposal).isEmpty())
        return;
    // A new entry is inserted only after its title has been stored, and the row it gets becomes
    // the panel's selection.
    const int row = session.InsertIndexItem(entry);
    ShowItems();
    pnl_index->setCurrentRow(row);
}

void TReaderContents::EditEntry()
{
    const int row = pnl_index->currentRow();
    // pageAt gives null when no row is selected, which ends the edit before any dialog opens.
    Tpagereco* entry = pnl_index->pageAt(row);
    if (!entry)
        return;
    if (!InputTocTitle(*entry, FromAnsi(entry->indextitle)).isEmpty())
        m_document.Session().UpdateIndexItemCaption(row);
    ShowItems();
}

void TReaderContents::DeleteEntry()
{
    const int row = pnl_index->currentRow();
    Tpagereco* entry = pnl_index->pageAt(row);
    // The page's index mark is cleared first; the row leaves the session's list only if that
    // succeeds.
    if (!entry || !m_document.Session().StorePageIndex(*entry, false, AnsiString()))
        return;
    m_document.Session().RemoveIndexItem(row);
    ShowItems();
}

void TReaderContents::GotoEntry()
{
    Tpagereco* entry = pnl_index->pageAt(pnl_index->currentRow());
    if (!entry)
        return;
    m_view->ShowPage(entry->pagenumber);
    // The single page is covered by the panel: it goes so that the page is read.
    if (!m_view->doublePage())
        pnl_index->hide();
}

void TReaderContents::SetTitleFromText(const QString& selection)
{
    TBookSession& session = m_document.Session();
    if (!m_document.IsOpen() || !session.Pages())
        return;
    Tpagereco* entry = session.Pages()->CurrentPageRecord();
    // Text chosen in the text view renames the current page's entry when it has one; otherwise it
    // becomes the proposal for a new entry.
    if (entry && entry->isindex) {
        const int row = session.FindIndexItem(session.IndexCaptionOf(*entry));
        if (!InputTocTitle(*entry, selection).isEmpty() && row >= 0)
            session.UpdateIndexItemCaption(row);
        ShowItems();
        return;
    }
    AddTocEntry(selection, true);
}
