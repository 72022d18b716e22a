// The main window's table of contents: the panel pnl_index over the left-hand page, its index
// templates, and adding, renaming, deleting and jumping to entries.
#include "frmmain.h"

#include "frminput.h"
#include "indexpanel.h"
#include "messagebox.h"
#include "pageview.h"
#include "readerpanels.h"
#include "settings.h"
#include "viewlayout.h"

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

// The header of the built-in template: a quiet band with the word 目录.
QImage BuiltInIndexHeader()
{
    // The header is drawn in code, so template 0 needs no file. The line sits at y 38.5, a pixel
    // centre, so a 1-pixel pen covers exactly one row.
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
    // Only the picture's size is read first, so unreadable or oversized pictures are turned down
    // as a null image before any decoding.
    QImageReader reader(path);
    const QSize size = reader.size();
    // A template picture is a small banner; anything huge is no header.
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096)
        return {};
    return reader.read();
}

} // namespace

void TFrm_main::BuildIndexPanel()
{
    pnl_index = new TIndexPanel(this);
    pnl_index->hide();
    pnl_index->onGoto = [this] { AGotoIndex(); };
    pnl_index->onStyleChosen = [this](int n) { SelectIndexStyle(n); };
    for (const char* name : { "ANewIndex2", "AEditIndex", "AGotoIndex", "ADeleteIndex" })
        pnl_index->Pop_index->addAction(Action(name));
    TIndexTemplateFont font;
    font.Name = ToAnsi(QStringLiteral("宋体"));
    // Templates are loaded from the "index" folder under the application folder with 宋体 as their
    // font. The style menu lists their names in load order, with 0 passed as the starting choice.
    LoadIndexTemplates(QDir(GetAppFolder()).filePath(QStringLiteral("index")), m_indexTemplates, font);
    QStringList names;
    for (const auto& tpl : m_indexTemplates)
        names << FromAnsi(tpl->Name);
    pnl_index->FillStyleMenu(names, 0);
}

void TFrm_main::AIndex()
{
    // Showing and hiding toggle. Hiding works even with no book open.
    if (pnl_index->isVisible()) {
        pnl_index->hide();
        return;
    }
    if (!m_bookOpen)
        return;
    // Over the spread the panel covers the left-hand page, as IndexPanelRect places it. In the
    // roll view it takes the single-page panel's place.
    if (m_doublePage) {
        pnl_index->setGeometry(IndexPanelRect(pnl_main->geometry(), pb_leftEdge->width(), m_view->size()));
    } else {
        pnl_index->setGeometry(pnl_s->geometry());
    }
    // EXE books use template 0. A stored style out of range also falls back to 0: for example, 7
    // with three templates gives 0.
    const int style = ExeBookMode() ? 0 : m_session.BookRecord().IndexStyle;
    SetIndexStyle(style >= 0 && size_t(style) < m_indexTemplates.size() ? style : 0);
    pnl_index->setPageBoxWidth(m_view->width());
    pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
    pnl_index->show();
    pnl_index->raise();
    pnl_index->lst_index->viewport()->update();
    pnl_index->lst_index->setFocus();
}

// Template 0 uses the drawn header and style 0 whatever its record says. The others load their
// template's picture; if that fails a message is shown, but the template is still applied with a
// null header. m_indexStyle gets the checked value.
void TFrm_main::SetIndexStyle(int n)
{
    if (n < 0 || size_t(n) >= m_indexTemplates.size())
        n = 0;
    const TindexTemplate& tpl = *m_indexTemplates[size_t(n)];
    QImage header;
    if (n == 0) {
        header = BuiltInIndexHeader();
    } else {
        header = LoadHeaderPicture(tpl.Picture);
        if (header.isNull())
            ::ShowMessage(QStringLiteral("Set Index Style Error"));
    }
    // The copy keeps the loaded template list unchanged.
    TindexTemplate applied = tpl;
    if (n == 0)
        applied.Style = 0;
    pnl_index->setTemplate(applied, header);
    pnl_index->CheckStyle(n);
    m_indexStyle = n;
}

void TFrm_main::SelectIndexStyle(int n)
{
    SetIndexStyle(n);
    if (m_bookOpen && !ExeBookMode()) {
        // Stored only for an open book outside EXE-book mode, so EXE books keep template 0.
        m_session.WriteBookValue("BookindexStyle", m_indexStyle, bvkInteger);
        // The panel opens again on the book's style: the record follows the stored value.
        m_session.BookRecord().IndexStyle = m_indexStyle;
    }
}

// Returns the stored title. It returns an empty string on cancel, on empty input or when the store
// fails, so callers test isEmpty. The existing captions are passed to the dialog.
QString TFrm_main::InputTocTitle(Tpagereco& entry, const QString& proposal)
{
    QStringList captions;
    for (const TPageListItem& item : m_session.lst_index())
        captions << FromAnsi(item.caption);
    const QString title = ShowInputDialog(
        QStringLiteral("请输入目录标题"), QStringLiteral("请输入目录标题"), proposal, captions);
    if (title.isNull())
        return {};
    if (title.isEmpty()) {
        ::ShowMessage(QStringLiteral("目录标题不能为空，请输入一个目录标题"));
        return {};
    }
    if (!m_session.StorePageIndex(entry, true, ToAnsi(title)))
        return {};
    pnl_index->lst_index->viewport()->update();
    return title;
}

void TFrm_main::AddTocEntry(const QString& proposal, bool renameWhenPresent)
{
    if (!m_bookOpen || !m_session.Pages())
        return;
    Tpagereco* entry = m_session.Pages()->CurrentPageRecord();
    if (!entry)
        return;
    // A page already in the contents has its row selected. With renameWhenPresent a new title is
    // asked for; otherwise its page number is reported. The caption is updated only when a title
    // was stored and the row was found.
    if (entry->isindex) {
        const int row = m_session.FindIndexItem(m_session.IndexCaptionOf(*entry));
        pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
        pnl_index->setCurrentRow(row);
        if (!renameWhenPresent) {
            ::ShowMessage(QStringLiteral("当前页(第%1页)已经列入目录。").arg(entry->pagenumber));
            return;
        }
        if (!InputTocTitle(*entry, FromAnsi(entry->indextitle)).isEmpty() && row >= 0)
            m_session.UpdateIndexItemCaption(row);
        pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
        return;
    }
    // For a new page the title is asked for and stored first, and only then is its row inserted
    // into the list.
    if (InputTocTitle(*entry, proposal).isEmpty())
        return;
    const int row = m_session.InsertIndexItem(entry);
    pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
    pnl_index->setCurrentRow(row);
}

void TFrm_main::AEditIndex()
{
    // Works on the panel's selected row, not on the page now shown.
    const int row = pnl_index->currentRow();
    Tpagereco* entry = pnl_index->pageAt(row);
    if (!entry)
        return;
    if (!InputTocTitle(*entry, FromAnsi(entry->indextitle)).isEmpty())
        m_session.UpdateIndexItemCaption(row);
    pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
}

void TFrm_main::ADeleteIndex()
{
    const int row = pnl_index->currentRow();
    Tpagereco* entry = pnl_index->pageAt(row);
    // The page's index mark is cleared in the session first. The row is removed only after that
    // succeeds, so a failure changes neither.
    if (!entry || !m_session.StorePageIndex(*entry, false, AnsiString()))
        return;
    m_session.RemoveIndexItem(row);
    pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
}

void TFrm_main::AGotoIndex()
{
    Tpagereco* entry = pnl_index->pageAt(pnl_index->currentRow());
    if (!entry)
        return;
    m_view->ShowPage(entry->pagenumber);
    // In the roll view the panel covers the page, so it is put away after the jump.
    if (!m_doublePage)
        pnl_index->hide();
}

void TFrm_main::SetIndexTitleFromText(const QString& selection)
{
    if (!m_bookOpen || !m_session.Pages())
        return;
    Tpagereco* entry = m_session.Pages()->CurrentPageRecord();
    if (entry && entry->isindex) {
        const int row = m_session.FindIndexItem(m_session.IndexCaptionOf(*entry));
        if (!InputTocTitle(*entry, selection).isEmpty() && row >= 0)
            m_session.UpdateIndexItemCaption(row);
        pnl_index->setItems(m_session.lst_index(), m_session.BodyPageCount());
        return;
    }
    // A selection on a page not yet in the contents becomes the proposed title of a new entry.
    AddTocEntry(selection, true);
}
