/*
 * Shows a book's table of contents as a list whose rows are drawn by a custom delegate from page
 * records, not from the item text. setItems fills the page vector and the list rows in step, and
 * setTemplate stores the template and header picture, which both the delegate and the header box
 * read on every paint. Enter, Escape, double-clicks, tooltips and the style menu are routed
 * through an event filter and the onGoto and onStyleChosen callbacks.
 */
#include "indexpanel.h"

#include "colors.h"
#include "fonts.h"
#include "indexlayout.h"
#include "textutils.h"

#include <QActionGroup>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The template's system-colour constants follow the list's palette; any other negative value falls
// back to the text colour, and the rest are converted by ToQColor.
QColor TemplateColour(TColor colour, const QPalette& palette)
{
    switch (colour) {
    case clWindowText:
        return palette.color(QPalette::Text);
    case clHighlight:
        return palette.color(QPalette::Highlight);
    case clHighlightText:
        return palette.color(QPalette::HighlightedText);
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindow:
        return palette.color(QPalette::Base);
    default:
        return colour < 0 ? palette.color(QPalette::Text) : ToQColor(colour);
    }
}

QFont TemplateFont(const AnsiString& name, int size, bool bold, bool underline)
{
    // A size of 10 becomes 10 * 96 / 72 = 13 pixels by integer division; a size of 0 or less gives
    // 12 pixels, and the result is never below 1.
    QFont font(GetExistingFontName(FromAnsi(name)));
    // Points at 96 dpi, as pixels, like the pages.
    font.setPixelSize(std::max(1, size > 0 ? size * 96 / 72 : 12));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// Paints the header picture through pointers into the panel's own picture and template scale, so
// it always draws the panel's current values and only needs an update after setTemplate.
class THeaderBox : public QWidget
{
public:
    THeaderBox(QWidget* parent, const QImage* picture, const int* scale)
        : QWidget(parent)
        , m_picture(picture)
        , m_scale(scale)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture->isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(IndexHeaderRect(*m_scale, m_picture->size(), size()), *m_picture);
    }

private:
    const QImage* m_picture;
    const int* m_scale;
};

} // namespace

// Every row gets the template's height from sizeHint, and the list's uniform item sizes apply it
// to all rows; paint takes the title and number from the panel's page record for the row and
// ignores the item text.
class TIndexItemDelegate : public QStyledItemDelegate
{
public:
    explicit TIndexItemDelegate(TIndexPanel* panel)
        : QStyledItemDelegate(panel)
        , m_panel(panel)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(10, IndexItemHeight(m_panel->m_template));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Tpagereco* page = m_panel->pageAt(index.row());
        if (!page)
            return;
        const TindexTemplate& tpl = m_panel->m_template;
        const QPalette& palette = option.palette;
        // The focused current item is painted with the selection colours too, not only selected
        // items.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        QColor back = Qt::white;
        if (selected)
            back = TemplateColour(tpl.SelectColor, palette);
        else if (tpl.interlace && index.row() % 2 == 1)
            back = TemplateColour(tpl.interlaceColor, palette);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillRect(option.rect, back);

        const bool inner = page->pagetype == 2;
        const QFont titleFont = TemplateFont(tpl.Fontname, tpl.Fontsize, tpl.FontBold, tpl.Fontunderline);
        const QFont numberFont = TemplateFont(
            tpl.NumberFontname, tpl.NumberFontsize, tpl.NumberFontBold, tpl.NumberFontUnderline);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics numberMetrics(numberFont);
        TIndexItemInput in;
        in.style = std::clamp(int(tpl.Style), 0, 3);
        in.item = option.rect;
        // Style 0 subtracts the scroll bar width again, so its number column ends
        // numberColumnWidth before the viewport's right edge.
        in.listWidth
            = m_panel->lst_index->viewport()->width() + m_panel->lst_index->verticalScrollBar()->width();
        in.scrollBarWidth = m_panel->lst_index->verticalScrollBar()->width();
        in.pageBoxWidth = m_panel->m_pageBoxWidth;
        // The number column is measured on the page count followed by five more digits: 120 pages
        // measures "12012345", which leaves room for brackets and padding at any page number.
        const AnsiString widest = tpl.LargeNumber
            ? AnsiString(
                NumberToChineseDigits(m_panel->m_pageCount) + ToAnsi(QString::fromUtf8("一二三四五")))
            : AnsiString(AnsiString::number(m_panel->m_pageCount) + "12345");
        in.numberColumnWidth = numberMetrics.horizontalAdvance(FromAnsi(widest));
        in.fontHeight = titleMetrics.height();
        in.innerPage = inner;
        const TIndexItemGeometry g = IndexItemGeometry(in);

        QString title = FromAnsi(page->indextitle);
        // Only the first character of the connector text is used as the leader, and only for
        // type-2 pages in style 0.
        if (in.style == 0 && inner && !tpl.Connectors.isEmpty()) {
            const QString connector = FromAnsi(tpl.Connectors).left(1);
            title += connector.repeated(200); // a leader, cut at the column's edge
        }
        const QColor titleColour = selected ? TemplateColour(tpl.SelectTextColor, palette)
                                            : TemplateColour(tpl.FontColor, palette);
        const QColor numberColour = selected ? TemplateColour(tpl.SelectTextColor, palette)
                                             : TemplateColour(tpl.NumberFontColor, palette);
        // Clipping to the item keeps the leader and style 2's rule, which reaches 2 pixels above
        // and below the item, out of the neighbouring rows.
        p->setClipRect(option.rect);
        p->setFont(titleFont);
        p->setPen(titleColour);
        p->drawText(g.title,
            Qt::AlignTop | (g.titleRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine, title);
        // Only pages of type 2 get a page number; other rows show the title alone.
        if (inner) {
            p->setFont(numberFont);
            p->setPen(numberColour);
            p->drawText(g.number,
                Qt::AlignTop | (g.numberRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine,
                FromAnsi(IndexNumberText(page->pagenumber, tpl)));
        }
        if (!g.rule.isNull()) {
            p->setPen(QPen(g.ruleDark ? QColor(80, 80, 80) : QColor(204, 204, 204), 1));
            p->drawLine(g.rule);
        }
        p->restore();
    }

private:
    TIndexPanel* m_panel;
};

// The panel stacks, from top to bottom, the style button aligned right, the header strip, and the
// list, which takes all remaining height. Filters go on both the list and its viewport, because
// key presses reach the list while tooltip events reach the viewport.
TIndexPanel::TIndexPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_index"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    spd_indexStyle = new QToolButton(this);
    spd_indexStyle->setObjectName(QStringLiteral("spd_indexStyle"));
    spd_indexStyle->setText(QString::fromUtf8("[风格]"));
    spd_indexStyle->setToolTip(QString::fromUtf8("选择目录风格"));
    spd_indexStyle->setAutoRaise(true);
    spd_indexStyle->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(spd_indexStyle, 0, Qt::AlignRight);
    // The box keeps the addresses of m_header and m_template.Scale, and setTemplate assigns new
    // values to those members, so the box sees them without being rebuilt.
    Pb_index = new THeaderBox(this, &m_header, &m_template.Scale);
    Pb_index->setObjectName(QStringLiteral("Pb_index"));
    layout->addWidget(Pb_index);
    lst_index = new QListWidget(this);
    lst_index->setObjectName(QStringLiteral("lst_index"));
    lst_index->setItemDelegate(new TIndexItemDelegate(this));
    lst_index->setUniformItemSizes(true);
    lst_index->setMouseTracking(true);
    lst_index->setFrameShape(QFrame::NoFrame);
    lst_index->setContextMenuPolicy(Qt::CustomContextMenu);
    lst_index->installEventFilter(this);
    lst_index->viewport()->installEventFilter(this);
    QFont listFont(GetExistingFontName(QStringLiteral("Tahoma")));
    listFont.setPixelSize(12);
    lst_index->setFont(listFont);
    layout->addWidget(lst_index, 1);

    Pop_indexStyle = new QMenu(this);
    Pop_index = new QMenu(this);
    connect(spd_indexStyle, &QToolButton::clicked, this,
        [this] { Pop_indexStyle->popup(spd_indexStyle->mapToGlobal(QPoint(0, spd_indexStyle->height()))); });
    connect(lst_index, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { Pop_index->popup(lst_index->viewport()->mapToGlobal(at)); });
    connect(lst_index, &QListWidget::itemDoubleClicked, this, [this] {
        if (onGoto)
            onGoto();
    });
}

// The current row is read before clearing, because clear resets it, and it is restored only when
// it still exists: row 7 with five new items leaves no row current. m_pages and the list rows
// share indices, which pageAt relies on.
void TIndexPanel::setItems(const std::vector<TPageListItem>& items, int pageCount)
{
    const int row = currentRow();
    m_pages.clear();
    m_pageCount = pageCount;
    lst_index->clear();
    for (const TPageListItem& item : items) {
        m_pages.push_back(item.page);
        lst_index->addItem(FromAnsi(item.caption));
    }
    if (row >= 0 && row < lst_index->count())
        lst_index->setCurrentRow(row);
}

// doItemsLayout makes the list ask for row heights again, since sizeHint depends on the template;
// the header height is recomputed before the repaint.
void TIndexPanel::setTemplate(const TindexTemplate& tpl, const QImage& header)
{
    m_template = tpl;
    m_header = header;
    LayoutHeader();
    lst_index->doItemsLayout();
    lst_index->viewport()->update();
    Pb_index->update();
}

int TIndexPanel::currentRow() const
{
    return lst_index->currentRow();
}

void TIndexPanel::setCurrentRow(int row)
{
    lst_index->setCurrentRow(row);
}

Tpagereco* TIndexPanel::pageAt(int row) const
{
    return row >= 0 && size_t(row) < m_pages.size() ? m_pages[size_t(row)] : nullptr;
}

// The menu is built on the first call only, and later calls return without changing names or the
// checked style. The actions share a QActionGroup, so checking one unchecks the others, and each
// passes its own index to onStyleChosen.
void TIndexPanel::FillStyleMenu(const QStringList& names, int checked)
{
    if (!Pop_indexStyle->isEmpty())
        return; // made once
    auto* group = new QActionGroup(this);
    for (int k = 0; k < names.size(); ++k) {
        QAction* action = Pop_indexStyle->addAction(names[k]);
        action->setCheckable(true);
        action->setData(k);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, k] {
            if (onStyleChosen)
                onStyleChosen(k);
        });
    }
    CheckStyle(checked);
}

void TIndexPanel::CheckStyle(int n)
{
    // An out-of-range n checks the first style instead.
    const QList<QAction*> actions = Pop_indexStyle->actions();
    if (!actions.isEmpty())
        actions[n >= 0 && n < actions.size() ? n : 0]->setChecked(true);
}

void TIndexPanel::LayoutHeader()
{
    // This runs on every resize because, with Scale above 2, the strip's height follows the
    // panel's width.
    Pb_index->setFixedHeight(std::max(0, IndexHeaderHeight(m_template.Scale, m_header.size(), width())));
}

void TIndexPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutHeader();
}

// Return and Enter are consumed only when onGoto is set, and Escape hides the panel. Tooltip
// events over the viewport are always consumed: a type-2 page shows its page number before its
// title, and a spot with no row hides any tooltip.
bool TIndexPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lst_index && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onGoto) {
            onGoto();
            return true;
        }
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    if (watched == lst_index->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = lst_index->indexAt(help->pos()).row();
        if (Tpagereco* page = pageAt(row)) {
            const QString hint = page->pagetype == 2
                ? QString::fromUtf8("[第%1页] %2").arg(page->pagenumber).arg(FromAnsi(page->indextitle))
                : FromAnsi(page->indextitle);
            QToolTip::showText(help->globalPos(), hint, lst_index);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
