/*
 * Builds the shelf page: a TShelfTree over a ShelfModel, drawn by ShelfDelegate and ShelfHeader,
 * beside a preview panel with a cover box and a summary. TShelfView implements ShelfUi, and the
 * model calls back through it for messages, names, status text and event pumping while it reads
 * branches. A change of the current row drives ShowPreview and UpdateActions, and the actions and
 * popup menu act on the focused row through the model. TCoverBox reads a cover on a worker thread
 * and collects the result on the main thread before the box or its parent paints, or when Picture
 * is asked for.
 */
#include "shelfview.h"

#include "ansistring.h"
#include "frminfo.h"
#include "frminput.h"
#include "frmselectfolder.h"
#include "gbkscan.h"
#include "graphics.h"
#include "messagebox.h"
#include "nativepath.h"
#include "pathgradient.h"
#include "programstart.h"
#include "programtable.h"
#include "rounding.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Column 0's width is a setting; the last column, the file name, takes what the others leave.
constexpr int kColumnWidths[] = { 0, 80, 80, 80, 80, 50, 80 };
// Byte limit that AnsiCut applies to the summary text, heading included, counted on the ANSI text
// before conversion.
constexpr qsizetype kSummaryBytes = 211;

// Paints the images of column 0 and the sort column's background, and tells the view when the
// in-place editor opens and closes.
class ShelfDelegate : public QStyledItemDelegate
{
public:
    // editing is called with true when an editor is created and with false after one is destroyed;
    // the view uses it to take the action shortcuts away and give them back.
    ShelfDelegate(TShelfView* view, std::function<void(bool)> editing)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_editing(std::move(editing))
    {
    }
    // Indexed by the model's ImageIndexRole; SetImageList fills it.
    QList<QIcon> images;

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_editing(true);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        QStyledItemDelegate::destroyEditor(editor, index);
        m_editing(false);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style lays a cell's text out once for each part it places, again to elide it and
        // again to draw it: a shelf row's cells are one line each, laid out once here. The text
        // rect of a row drawn as selected whole does not depend on the text.
        const bool oneLine = (opt.features & QStyleOptionViewItem::HasDisplay) && !opt.text.isEmpty()
            && opt.showDecorationSelected && !(opt.features & QStyleOptionViewItem::WrapText)
            && !(opt.state & QStyle::State_Editing);
        QTextLayout layout;
        QRect lineRect;
        // The fast path needs text, a row drawn as selected whole, no wrapping and no open editor;
        // any other cell is drawn entirely by the style.
        if (oneLine) {
            // The style draws the background, selection, focus and icon from a copy without text,
            // so the only text drawn is the one layout made here.
            QStyleOptionViewItem textless = opt;
            textless.text.clear();
            textless.features &= ~QStyleOptionViewItem::HasDisplay;
            // The text rect is narrowed by the focus-frame margin plus one on each side; a metric
            // of 2 turns a 100-pixel rect into 94.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            lineRect = style->subElementRect(QStyle::SE_ItemViewItemText, &textless, widget)
                           .adjusted(margin, 0, -margin, 0);
            LayOutLine(layout, opt.text, opt, lineRect.width());
            // A text holding a line separator ends the first line early, so it fails this test and
            // falls back to the style's full drawing.
            if (layout.lineCount() == 1 && layout.lineAt(0).textLength() == opt.text.size()) {
                style->drawControl(QStyle::CE_ItemViewItem, &textless, painter, widget);
                DrawLine(painter, layout, opt, lineRect);
                return;
            }
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0) {
            const int image = index.data(ShelfModel::ImageIndexRole).toInt();
            // An index of -1 or one past the end of images gives the cell no icon.
            if (image >= 0 && image < images.size()) {
                option->icon = images[image];
                option->features |= QStyleOptionViewItem::HasDecoration;
            }
        }
        // A path cut short keeps its file name.
        if (index.column() == ShelfModel::ColFileName)
            option->textElideMode = Qt::ElideMiddle;
        // The sort column gets a coloured background only after a valid colour has been set.
        if (index.column() == m_view->Model()->SortColumn() && m_view->SortColumnColor().isValid())
            option->backgroundBrush = m_view->SortColumnColor();
    }

private:
    static void LayOutLine(
        QTextLayout& layout, const QString& text, const QStyleOptionViewItem& opt, int width)
    {
        QTextOption textOption;
        // ManualWrap breaks only at explicit separators, so the single line created below takes
        // the whole text unless it holds one.
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        layout.setText(text);
        layout.setFont(opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
    }

    // The line where the style puts it, in its colours; cut as the cell's elide mode says when
    // it is wider than the cell.
    static void DrawLine(
        QPainter* painter, const QTextLayout& layout, const QStyleOptionViewItem& opt, const QRect& lineRect)
    {
        // x is the rect's left edge; y places the text's bounding size inside the rect by the
        // cell's vertical alignment.
        const QPointF at(lineRect.x(),
            QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                layout.boundingRect().size().toSize(), lineRect)
                .top());
        // Disabled cells use the Disabled group; enabled ones in an inactive window use Inactive.
        QPalette::ColorGroup group
            = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        // Clipping to the cell, intersected with any clip already set, keeps overflowing glyphs
        // inside the cell.
        painter->setClipRect(opt.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter->setPen(opt.palette.color(
            group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // Only when the line is wider than the rect is the text elided with the cell's mode and
        // laid out again.
        if (layout.lineAt(0).naturalTextWidth() > lineRect.width()) {
            QTextLayout elided;
            LayOutLine(elided,
                QFontMetrics(opt.font).elidedText(
                    layout.text(), opt.textElideMode, lineRect.width(), Qt::TextLongestVariant),
                opt, lineRect.width());
            elided.draw(painter, at);
        } else {
            layout.draw(painter, at);
        }
        painter->restore();
    }

    TShelfView* m_view;
    std::function<void(bool)> m_editing;
};

// Draws picture 0 of the image list at the top-left of every header section.
class ShelfHeader : public QHeaderView
{
public:
    explicit ShelfHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
    }
    QIcon picture;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!picture.isNull()) {
            painter->save();
            // The picture is 16 pixels square, or as tall as the section when that is less.
            const int side = std::min(16, rect.height());
            picture.paint(painter, QRect(rect.topLeft(), QSize(side, side)));
            painter->restore();
        }
    }
};

} // namespace

TShelfTree::TShelfTree(TShelfView* owner)
    : QTreeView(owner)
    , m_owner(owner)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only through Rename's explicit edit call.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
}

bool TShelfTree::AcceptsDrop(const QObject* source, const QModelIndex& target) const
{
    // A drop is accepted only when the drag started in this tree and lands on a node the model
    // accepts.
    return source == this && m_owner->Model()->CanDropOn(target);
}

void TShelfTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class runs first for autoscrolling and the drop indicator; the verdict below then
    // replaces its acceptance.
    QTreeView::dragMoveEvent(event);
    if (AcceptsDrop(event->source(), indexAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TShelfTree::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!AcceptsDrop(event->source(), target)) {
        event->ignore();
        return;
    }
    // The view moves the books itself through the model instead of letting Qt decode the drag
    // data.
    m_owner->MoveSelectedBooksTo(target);
    // The model has moved the nodes itself: the view must not remove anything after the drag.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

TCoverBox::TCoverBox(QWidget* parent)
    : QWidget(parent)
{
    // A picture being read is shown before the panel around the box paints, so that the box is
    // laid out and drawn with it in the same pass.
    if (parent)
        parent->installEventFilter(this);
}

TCoverBox::~TCoverBox()
{
    // Waits for any running read before the box goes.
    DropRead();
}

void TCoverBox::SetPicture(const QImage& picture)
{
    // Dropping the pending read discards its show callback, so a read that finishes late cannot
    // replace this picture.
    DropRead();
    m_picture = picture;
    // Clearing the cached rendering makes the next paint render the new picture.
    m_rendered = QImage();
    update();
}

void TCoverBox::SetPictureRead(std::function<QImage()> read, std::function<void(const QImage&)> show)
{
    // Clears the picture and drops any earlier read; the serial taken after that increment
    // identifies this read alone.
    SetPicture(QImage());
    const quint64 serial = ++m_readSerial;
    m_showRead = std::move(show);
    // read runs on the worker thread and must touch no widget; only show runs on the main thread.
    m_read = std::async(std::launch::async, [this, serial, read = std::move(read)] {
        QImage picture = read();
        // The box waits for this thread before it goes, so the call reaches a live box or none.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                // A later SetPicture or SetPictureRead has changed the serial, so a stale callback
                // does nothing.
                if (serial == m_readSerial)
                    FinishRead();
            },
            Qt::QueuedConnection);
        return picture;
    });
}

const QImage& TCoverBox::Picture()
{
    // Blocks until a pending read has finished and been shown, so the picture returned is never
    // one still being read.
    FinishRead();
    return m_picture;
}

void TCoverBox::FinishRead()
{
    // get() leaves the future invalid, so each read is shown only once, whichever of paint, event
    // filter or queued call comes first.
    if (!m_read.valid())
        return;
    const QImage picture = m_read.get();
    // show usually calls SetPicture, whose DropRead clears m_showRead; calling a moved-out copy
    // keeps the running function alive.
    const auto show = std::move(m_showRead);
    m_showRead = nullptr;
    if (show)
        show(picture);
}

void TCoverBox::DropRead()
{
    // wait rather than get: the result of a dropped read is thrown away.
    if (m_read.valid())
        m_read.wait();
    m_read = {};
    m_showRead = nullptr;
    // Raising the serial makes callbacks already queued for the dropped read ignore themselves.
    ++m_readSerial;
}

bool TCoverBox::eventFilter(QObject* watched, QEvent* event)
{
    // Collecting the read when the parent paints lets a new fixed size from show take effect in
    // the same pass.
    if (watched == parent() && event->type() == QEvent::Paint)
        FinishRead();
    return QWidget::eventFilter(watched, event);
}

namespace {

// The cover box's shadow alone, for a box of the given size: a path gradient worked out per pixel.
QImage CoverShadow(int w, int h, qreal ratio)
{
    // Sized in device pixels, rounded up: a 120 by 160 box at ratio 1.5 gives a 180 by 240 image.
    QImage shadowImage(
        QSize(int(std::ceil(w * ratio)), int(std::ceil(h * ratio))), QImage::Format_ARGB32_Premultiplied);
    shadowImage.setDevicePixelRatio(ratio);
    shadowImage.fill(Qt::transparent);
    QPainter painter(&shadowImage);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shadow;
    AddRoundRectPath(shadow, QPoint(0, 7), 18, QPoint(w, h));
    shadow.closeSubpath();
    TPathGradient gradient;
    // The gradient's centre is moved 18 pixels left and 18 down from the path's default centre.
    gradient.centre = PathGradientDefaultCentre(shadow) + QPointF(-18, 18);
    gradient.centreColor = QColor(0, 0, 0, 255);
    gradient.surroundColor = QColor(0, 0, 0, 0);
    gradient.focusScaleX = 0.73;
    gradient.focusScaleY = 0.63;
    FillPathGradient(painter, shadow, gradient);
    return shadowImage;
}

// Shadows of the last few box sizes, shared by every cover box: covers of one shape share one
// size, and a shelf shown anew or a step to the next book would work the same shadow out again.
const QImage& SharedCoverShadow(int w, int h, qreal ratio)
{
    struct Entry
    {
        int w;
        int h;
        qreal ratio;
        QImage shadow;
    };
    // Kept in insertion order; when kKept entries are held, the oldest goes before a new one is
    // added. Callers copy the returned image at once, since a later call can move or drop entries.
    static std::vector<Entry> kept;
    constexpr size_t kKept = 4;
    auto found = std::find_if(
        kept.begin(), kept.end(), [&](const Entry& e) { return e.w == w && e.h == h && e.ratio == ratio; });
    if (found == kept.end()) {
        if (kept.size() == kKept)
            kept.erase(kept.begin());
        kept.push_back({ w, h, ratio, CoverShadow(w, h, ratio) });
        return kept.back().shadow;
    }
    return found->shadow;
}

} // namespace

QImage TCoverBox::Rendered() const
{
    const int w = width();
    const int h = height();
    // A copy, so painting the cover does not change the shared shadow.
    QImage rendered = SharedCoverShadow(w, h, devicePixelRatioF()).copy();
    QPainter painter(&rendered);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is scaled into the box inset by 10 pixels on each side: a 120 by 160 box shows
    // it at 100 by 140.
    painter.drawImage(QRect(10, 10, w - 20, h - 20), m_picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Width w - 21 with a 1-pixel pen puts the outline's right edge at x = w - 11, the last column
    // of the image drawn above.
    painter.drawRect(10, 10, w - 21, h - 21);
    return rendered;
}

void TCoverBox::paintEvent(QPaintEvent*)
{
    // Collects a finished read first, so the box paints the newest picture.
    FinishRead();
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    // Renders again only after SetPicture cleared the cache or when the size or device pixel ratio
    // changed.
    if (m_rendered.isNull() || m_rendered.deviceIndependentSize().toSize() != size()
        || m_rendered.devicePixelRatio() != devicePixelRatioF())
        m_rendered = Rendered();
    QPainter painter(this);
    painter.drawImage(0, 0, m_rendered);
}

TShelfView::TShelfView(QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<ShelfModel>(static_cast<ShelfUi&>(*this)))
    , m_folderOpener(
          [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
{
    VT = new TShelfTree(this);
    VT->setObjectName(QStringLiteral("VT"));
    // The header first: the model is then given to it once.
    VT->setHeader(new ShelfHeader(VT));
    VT->setModel(m_model.get());
    auto* delegate = new ShelfDelegate(this, [this](bool editing) { EditingChanged(editing); });
    VT->setItemDelegate(delegate);
    QHeaderView* header = VT->header();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_model->SortColumn(), m_model->SortOrder());
    // The file name column takes the width the others leave: at the window's usual sizes every
    // column fits, with no scroll bar below.
    header->setStretchLastSection(true);
    // With no positive saved width, column 0 starts at 200 pixels.
    VT->setColumnWidth(0, TavioSet.width_ColumnTitle > 0 ? TavioSet.width_ColumnTitle : 200);
    // Entry 0 of kColumnWidths is skipped; the widths start at column 1.
    for (int c = 1; c < int(std::size(kColumnWidths)); ++c)
        VT->setColumnWidth(c, kColumnWidths[c]);
    connect(header, &QHeaderView::sectionClicked, this, &TShelfView::HeaderClicked);

    Pnl_preview = new QWidget(this);
    Pnl_preview->setObjectName(QStringLiteral("Pnl_preview"));
    auto* previewLayout = new QHBoxLayout(Pnl_preview);
    PB_Book = new TCoverBox(Pnl_preview);
    PB_Book->setObjectName(QStringLiteral("PB_Book"));
    PB_Book->setFixedSize(120, 160);
    previewLayout->addWidget(PB_Book, 0, Qt::AlignTop);
    auto* summaryColumn = new QVBoxLayout;
    Img_summary = new QLabel(Pnl_preview);
    Img_summary->setObjectName(QStringLiteral("Img_summary"));
    SynEdit_summary = new QPlainTextEdit(Pnl_preview);
    SynEdit_summary->setObjectName(QStringLiteral("SynEdit_summary"));
    SynEdit_summary->setReadOnly(true);
    SynEdit_summary->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SynEdit_summary->setFont(QFont(U("宋体"), 9));
    QPalette palette = SynEdit_summary->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    SynEdit_summary->setPalette(palette);
    summaryColumn->addWidget(Img_summary);
    summaryColumn->addWidget(SynEdit_summary, 1);
    previewLayout->addLayout(summaryColumn, 1);
    PB_Book->hide();
    Img_summary->hide();
    SynEdit_summary->hide();

    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(VT, 1);
    m_layout->addWidget(Pnl_preview);
    // Called after m_layout exists, since SetPreviewPos sets its direction.
    SetPreviewPos(TavioSet.Previewpos);

    MakeActions();
    connect(
        VT->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            // A node whose file has gone leaves the tree, outside the selection model's signal.
            if (m_model->Kind(current) == ShelfNodeKind::None && current.parent().isValid()) {
                const QPersistentModelIndex gone(current);
                QTimer::singleShot(0, this, [this, gone] {
                    // If the node has already left the tree by the next event-loop turn, the
                    // persistent index is invalid and nothing is pruned.
                    if (gone.isValid())
                        m_model->PruneIfGone(gone);
                });
            }
            ShowPreview(current);
            UpdateActions();
        });
    connect(VT, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { OpenBookAt(index); });
    connect(VT, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // A hidden view expands without fetching; the branch is read either way.
        m_model->ReadBranch(index);
        // The status text is cleared after a branch is read.
        ShowStatus(QString());
        CloseInfoWindow();
    });
    VT->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VT, &QWidget::customContextMenuRequested, this, &TShelfView::ShowPopup);
    // Any row change re-evaluates the actions, since the focused node may have changed.
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, &TShelfView::UpdateActions);
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, &TShelfView::UpdateActions);
    UpdateActions();
}

TShelfView::~TShelfView()
{
    // The view goes before the model it shows.
    delete VT;
    // Cleared so later code sees no view.
    VT = nullptr;
}

void TShelfView::MakeActions()
{
    // Each entry gives objectName, text, hint, shortcut, handler and the member the collection
    // fills with the new action.
    m_actions.Add({
        { "AOpenBook", U("看书"), {}, QKeySequence(Qt::Key_Return), [this] { OpenBook(); }, &AOpenBook },
        { "ARefresh", U("刷新本书柜"), {}, QKeySequence(Qt::Key_F5), [this] { Refresh(); }, &ARefresh },
        { "AGofolder", U("打开所在的文件夹"), {}, {}, [this] { GoFolder(); }, &AGofolder },
        { "AProperty", U("属性..."), {}, {}, [this] { Property(); }, &AProperty },
        { "AExportExeBook", U("导出为Tavio E书"), U("导出为可直接运行的exe书"), {},
            [this] { ExportExeBook(); }, &AExportExeBook },
        { "AClearRecent", U("清除阅读记录"), {}, {}, [this] { ClearRecent(); }, &AClearRecent },
        { "ANewfolder", U("新建子书柜"), {}, QKeySequence(Qt::Key_F7), [this] { NewFolder(); }, &ANewfolder },
        { "ARename", U("重命名书柜"), {}, QKeySequence(Qt::Key_F2), [this] { Rename(); }, &ARename },
        { "Adelete", U("删除"), {}, QKeySequence(Qt::Key_Delete), [this] { Delete(); }, &Adelete },
        { "AMove", U("移动到..."), {}, {}, [this] { Move(); }, &AMove },
        // The popup names the refresh after the folder it acts on.
        { "ARefreshCurrent", U("刷新当前书柜"), {}, {}, [this] { Refresh(); }, &m_popupRefresh },
    });
    // Both the main Return key and keypad Enter open the book.
    AOpenBook->setShortcuts({ QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    // The popup's refresh copies ARefresh's enabled state, since UpdateActions sets only ARefresh.
    connect(ARefresh, &QAction::changed, m_popupRefresh,
        [this] { m_popupRefresh->setEnabled(ARefresh->isEnabled()); });

    m_popup = new QMenu(this);
    m_popup->addAction(AOpenBook);
    m_popup->addSeparator();
    m_popup->addAction(ANewfolder);
    m_popup->addAction(ARename);
    m_popup->addAction(AMove);
    m_popup->addAction(Adelete);
    m_popup->addSeparator();
    m_popup->addAction(AProperty);
    m_popup->addAction(m_popupRefresh);
    m_popup->addSeparator();
    m_popup->addAction(AGofolder);
    m_popup->addAction(AClearRecent);
    m_popup->addAction(AExportExeBook);
}

void TShelfView::SetOpenOtherAction(QAction* action)
{
    // The previous action is removed before the new one is added; null only removes.
    if (m_openOther)
        m_popup->removeAction(m_openOther);
    m_openOther = action;
    if (action) {
        const QList<QAction*> entries = m_popup->actions();
        // Inserted before the second entry, right after AOpenBook; with fewer than two entries it
        // is appended.
        m_popup->insertAction(entries.size() > 1 ? entries[1] : nullptr, action);
    }
}

void TShelfView::SetImageList(const QList<QIcon>& images)
{
    m_images = images;
    // These casts hold because the constructor installed a ShelfDelegate and a ShelfHeader.
    static_cast<ShelfDelegate*>(VT->itemDelegate())->images = images;
    // The header draws image 0, or nothing when the list is empty.
    static_cast<ShelfHeader*>(VT->header())->picture = images.isEmpty() ? QIcon() : images.first();
    VT->header()->viewport()->update();
    VT->viewport()->update();
}

void TShelfView::SetSortColumnColor(const QColor& color)
{
    m_sortColor = color;
    VT->viewport()->update();
}

void TShelfView::SetPreviewPos(int pos)
{
    m_previewPos = pos;
    // 0 puts the preview below the tree and 2 above it, both 170 pixels high; 1 puts it on the
    // right, 400 pixels wide. Each case lifts the other fixed dimension, and any other value only
    // stores pos.
    switch (pos) {
    case 0:
    case 2:
        m_layout->setDirection(pos == 0 ? QBoxLayout::TopToBottom : QBoxLayout::BottomToTop);
        Pnl_preview->setMinimumWidth(0);
        Pnl_preview->setMaximumWidth(QWIDGETSIZE_MAX);
        Pnl_preview->setFixedHeight(170);
        break;
    case 1:
        m_layout->setDirection(QBoxLayout::LeftToRight);
        Pnl_preview->setMinimumHeight(0);
        Pnl_preview->setMaximumHeight(QWIDGETSIZE_MAX);
        Pnl_preview->setFixedWidth(400);
        break;
    default:
        break;
    }
}

void TShelfView::ReadShelfRoot()
{
    // If the model could not read the root, nothing is expanded or focused.
    if (!m_model->ReadShelfRoot())
        return;
    const QModelIndex root = m_model->ShelfRootIndex();
    VT->expand(root);
    FocusIndex(root);
}

void TShelfView::SetPageVisible(bool visible)
{
    m_pageVisible = visible;
    UpdateActions();
}

QModelIndex TShelfView::FocusedIndex() const
{
    const QModelIndex current = VT->currentIndex();
    // Column 0, so model calls get the row's node index whichever column holds the focus.
    return current.isValid() ? current.siblingAtColumn(0) : QModelIndex();
}

void TShelfView::FocusIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Every ancestor is expanded first so that scrollTo can reach the row.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        VT->expand(p);
    VT->setFocus();
    VT->setCurrentIndex(index);
    VT->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VT->scrollTo(index);
}

bool TShelfView::Editing() const
{
    return m_editing;
}

void TShelfView::UpdateActions()
{
    const QModelIndex focused = FocusedIndex();
    ShelfActionState s;
    // With the page hidden or nothing focused, the default ShelfActionState decides every action.
    if (m_pageVisible && focused.isValid())
        s = m_model->ActionState(focused);
    m_actions.ApplyEnabled({
        { "AOpenBook", s.openBook },
        { "AProperty", s.openBook },
        { "AExportExeBook", s.openBook },
        { "ANewfolder", s.newFolder },
        { "ARename", s.rename },
        { "Adelete", s.remove },
        { "AMove", s.move },
        { "ARefresh", s.refresh },
        { "AGofolder", s.goFolder },
        { "AClearRecent", s.clearRecentVisible },
    });
    // ClearRecent is hidden, not only disabled.
    AClearRecent->setVisible(s.clearRecentVisible);
}

void TShelfView::EditingChanged(bool editing)
{
    m_editing = editing;
    // The editor needs these keys for itself.
    if (editing) {
        // A second editor opening before the first closes would save shortcuts that are already
        // empty and lose the real ones.
        if (!m_takenShortcuts.isEmpty())
            return;
        for (QAction* action : { Adelete, ARefresh, ARename, ANewfolder, AOpenBook }) {
            m_takenShortcuts.append({ action, action->shortcuts() });
            action->setShortcuts({});
        }
    } else {
        // Gives each action back the shortcuts it had when editing began.
        for (const auto& taken : std::as_const(m_takenShortcuts))
            taken.first->setShortcuts(taken.second);
        m_takenShortcuts.clear();
    }
}

void TShelfView::ShowPreview(const QModelIndex& index)
{
    const ShelfNodeKind kind = m_model->Kind(index);
    const ShelfNode* node = m_model->Node(index);
    // In-place editing: folders other than the shelf root only (the model's flags say so).
    const bool isFile = node && (kind == ShelfNodeKind::ShelfBook || kind == ShelfNodeKind::RecentEntry)
        && NativeIsFile(node->reco.Path);
    // The cover box is shown only for shelf books and recent entries whose path is an existing
    // file.
    PB_Book->setVisible(isFile);
    const bool showSummary = isFile && !node->reco.Summary.isEmpty();
    SynEdit_summary->setVisible(showSummary);
    Img_summary->setVisible(showSummary);
    if (!isFile)
        return;

    // Heading, CRLF and summary, cut to kSummaryBytes bytes of ANSI text before it becomes a
    // QString.
    const AnsiString text = AnsiCut(A("内容简介:") + AnsiString("\r\n") + node->reco.Summary, kSummaryBytes);
    SynEdit_summary->setPlainText(FromAnsi(text));
    QTextCursor cursor(SynEdit_summary->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // LineDistanceHeight adds 6 pixels between the summary's lines.
    spacing.setLineHeight(6, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(spacing);

    const QString path = node->reco.Path;
    TCoverBox* box = PB_Book;
    if (node->reco.IsBook) {
        // The box shows the cover 100 pixels wide: the picture is decoded no wider.
        const int shownWidth = int(std::ceil(100 * box->devicePixelRatioF()));
        box->SetPictureRead(
            [path, shownWidth] {
                QImage picture;
                return ReadBookCover(path, &picture, nullptr, shownWidth) > 0 ? picture : QImage();
            },
            [box](const QImage& picture) {
                if (picture.width() <= 0)
                    return;
                // The box height follows the aspect ratio at 100 pixels wide plus a 20-pixel
                // margin: a 300 by 450 cover gives 150 + 20 = 170, capped at kMaxCoverSide.
                const int height = RoundHalfEven(100.0 * picture.height() / picture.width()) + 20;
                box->setFixedSize(120, std::min(height, kMaxCoverSide));
                box->SetPicture(picture);
            });
    } else {
        box->SetPictureRead(
            [path] {
                QByteArray bytes;
                QImage picture;
                // A failed read or decode returns a null image, and the show callback then leaves
                // the box as it is.
                return ReadTrailingPicture(path, bytes) && StreamToGpBitmap(picture, bytes) ? picture
                                                                                            : QImage();
            },
            [box](const QImage& picture) {
                if (picture.isNull())
                    return;
                // The box is the picture's size, each side capped at kMaxCoverSide, plus 20 pixels
                // for the shadow margin.
                box->setFixedSize(std::min(picture.width(), kMaxCoverSide) + 20,
                    std::min(picture.height(), kMaxCoverSide) + 20);
                box->SetPicture(picture);
            });
    }
}

void TShelfView::HeaderClicked(int section)
{
    Qt::SortOrder order = Qt::AscendingOrder;
    // A second click on the sort column flips the order; any other column starts ascending.
    if (section == m_model->SortColumn())
        order = m_model->SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sort(section, order);
    VT->header()->setSortIndicator(section, order);
    VT->viewport()->update();
}

void TShelfView::ShowPopup(const QPoint& pos)
{
    // The actions are refreshed first so the popup matches the current focus.
    UpdateActions();
    m_popup->popup(VT->viewport()->mapToGlobal(pos));
}

void TShelfView::MoveSelectedBooksTo(const QModelIndex& target)
{
    // The selected rows are sorted by their top on screen, so books move in the order shown.
    QModelIndexList rows = VT->selectionModel()->selectedRows(0);
    // Tree order: top to bottom as shown.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return VT->visualRect(a).top() < VT->visualRect(b).top();
    });
    QList<QPersistentModelIndex> books;
    for (const QModelIndex& row : rows)
        books << QPersistentModelIndex(row);
    // Persistent indexes, because each move changes the rows of the model.
    const QPersistentModelIndex folder(target);
    QModelIndex last;
    for (const QPersistentModelIndex& book : books) {
        // Rows that are not shelf books or were invalidated by an earlier move are skipped; the
        // focus goes to the last book moved.
        if (book.isValid() && folder.isValid() && m_model->Kind(book) == ShelfNodeKind::ShelfBook)
            last = m_model->MoveBookNode(book, folder);
    }
    if (last.isValid())
        FocusIndex(last);
}

void TShelfView::OpenBook()
{
    OpenBookAt(FocusedIndex());
}

bool TShelfView::OpenBookAt(const QModelIndex& index)
{
    // ActionState decides whether the row is an openable book.
    if (!m_model->ActionState(index).openBook)
        return false;
    const QString path = m_model->Node(index)->reco.Path;
    // The path is added to the recent list whether or not the reader started; the result reports
    // only the start.
    const bool started = RunProgram(kProgramReader, QStringList { path }) > kRunProgramFailed;
    m_model->AddRecentBook(path);
    return started;
}

void TShelfView::Refresh()
{
    // Refresh, NewFolder, Delete and Move do nothing while an in-place editor is open.
    if (Editing())
        return;
    const QModelIndex folder = m_model->Refresh(FocusedIndex());
    if (folder.isValid())
        VT->expand(folder);
}

void TShelfView::GoFolder()
{
    const QString folder = m_model->FolderOf(FocusedIndex());
    if (!folder.isEmpty() && m_folderOpener)
        m_folderOpener(folder);
}

void TShelfView::Property()
{
    const QModelIndex index = FocusedIndex();
    if (m_model->ActionState(index).openBook)
        RunReaderToolView(index.data(ShelfModel::PathRole).toString());
}

void TShelfView::ExportExeBook()
{
    const QModelIndex index = FocusedIndex();
    if (m_model->ActionState(index).openBook)
        RunReaderToolExport(index.data(ShelfModel::PathRole).toString());
}

void TShelfView::ClearRecent()
{
    m_model->ClearRecent();
}

void TShelfView::NewFolder()
{
    if (Editing())
        return;
    const QModelIndex focused = FocusedIndex();
    const ShelfNodeKind kind = m_model->Kind(focused);
    // For a book, its parent folder is expanded; for anything else, the focused node itself.
    const QModelIndex target = kind == ShelfNodeKind::ShelfBook ? focused.parent() : focused;
    if (target.isValid())
        VT->expand(target);
    // FocusIndex ignores an invalid result, so a failed NewFolder leaves the focus where it was.
    FocusIndex(m_model->NewFolder(focused));
}

void TShelfView::Rename()
{
    const QModelIndex focused = FocusedIndex();
    if (m_model->ActionState(focused).rename)
        VT->edit(focused);
}

void TShelfView::Delete()
{
    if (Editing())
        return;
    m_model->Delete(FocusedIndex());
    UpdateActions();
}

void TShelfView::Move()
{
    if (Editing())
        return;
    // Persistent, because the dialog and ExpandToPath can change the model's rows.
    const QPersistentModelIndex book(FocusedIndex());
    if (m_model->Kind(book) != ShelfNodeKind::ShelfBook)
        return;
    QString folder;
    // Image 1 becomes the dialog's folder icon; a shorter list gives a null icon, and the dialog
    // keeps the style's icon.
    if (!ChooseShelfFolder(this, m_images.value(1), folder))
        return;
    const QModelIndex target = m_model->ExpandToPath(folder);
    if (!target.isValid() || !book.isValid())
        return;
    // The target is focused before the move, then the moved book when it differs.
    FocusIndex(target);
    const QModelIndex moved = m_model->MoveBookNode(book, target);
    if (moved.isValid() && moved != target)
        FocusIndex(moved);
}

void TShelfView::Warning(const QString& text)
{
    AppMessageBox(text, kMbOk | kMbIconWarning);
}

void TShelfView::Error(const QString& text)
{
    AppMessageBox(text, kMbOk | kMbIconError);
}

void TShelfView::Information(const QString& text)
{
    AppMessageBox(text, kMbOk | kMbIconInformation);
}

bool TShelfView::Question(const QString& text)
{
    // Only Yes counts as agreement.
    return AppMessageBox(text, kMbYesNo | kMbIconQuestion) == kIdYes;
}

QString TShelfView::AskName(const QString& prompt)
{
    return ShowInputDialog(prompt);
}

void TShelfView::ShowStatus(const QString& text)
{
    // Without a status callback the text goes nowhere.
    if (m_status)
        m_status(text);
}

void TShelfView::Pump()
{
    // A shelf reads a thousand books a second: letting events run after each one repainted the
    // status bar a thousand times a second. A few times a second keeps the window alive, and
    // the status bar shows the entry being read at that moment.
    if (m_sincePump.isValid() && m_sincePump.elapsed() < kPumpIntervalMs)
        return;
    // The first call after BranchReadStarted always pumps, since the timer was invalidated there.
    PumpBusyEvents();
    m_sincePump.start();
}

void TShelfView::BranchReadStarted()
{
    // The busy scope lasts until BranchRead releases it.
    m_busyScope = std::make_unique<MainThreadBusyScope>();
    m_sincePump.invalidate();
}

void TShelfView::ReleaseBooks()
{
    // Waits for any cover read in flight and shows its result.
    PB_Book->FinishRead();
}

void TShelfView::BranchRead()
{
    // Ends the busy state that BranchReadStarted began.
    m_busyScope.reset();
    CloseInfoWindow();
}
