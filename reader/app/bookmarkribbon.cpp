/*
 * Handles bookmarks drawn over the page. Free functions find bookmark style files by base name
 * inside the application's BkMark folder, pick fallbacks, build a default caption and keep the
 * ribbon on the panel. TBookmarkRibbon shows a style picture and can be dragged within its parent
 * or drawn into page-turn images. Its TGpImageAnimator supplies GIF frames through a QMovie and
 * triggers a repaint on each frame. TBookmarkPanel is a draggable list of bookmark captions that
 * reports the selected row through onGoto on a double-click or Enter.
 */
#include "bookmarkribbon.h"

#include "bookmarkpictures.h"
#include "widgethelpers.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The largest width or height, in pixels, of a ribbon picture that SetPicture accepts.
constexpr int kMaxRibbonSide = 2048;

QString BaseName(const QString& stored)
{
    // Books made elsewhere store Windows paths.
    QString name = stored;
    // lastIndexOf gives -1 for a missing separator, so the larger of the two finds the last
    // separator of either kind; -1 keeps the whole name.
    const int cut = int(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name;
}

} // namespace

QString BookmarkStyleInFolder(const QString& stored, const QString& appFolder)
{
    const QString name = BaseName(stored.trimmed());
    // Names that are empty or only refer to a folder are refused before the folder is listed.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QDir folder(QDir(appFolder).filePath(QStringLiteral("BkMark")));
    const QFileInfoList entries = folder.entryInfoList(QDir::Files);
    // The name is matched case-insensitively against the folder's listing, so the stored folder
    // part is never used and the path returned has the case found on disk. QDir::Files also lists
    // symbolic links, hence the explicit check, and the first match in listing order wins.
    for (const QFileInfo& entry : entries)
        if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0 && entry.isFile() && !entry.isSymLink())
            return entry.filePath();
    return {};
}

QString BuiltInBookmarkStyle(int style, const QString& appFolder)
{
    // Example: style 2 looks for "Tavio2.bkm".
    return BookmarkStyleInFolder(QStringLiteral("Tavio%1.bkm").arg(style), appFolder);
}

QString ChooseBookmarkStyle(const QString& path, const QString& appFolder)
{
    QString chosen = BookmarkStyleInFolder(path, appFolder);
    if (chosen.isEmpty())
        chosen = BuiltInBookmarkStyle(2, appFolder);
    if (chosen.isEmpty())
        chosen = BuiltInBookmarkStyle(1, appFolder);
    return chosen;
}

QString RibbonStyleFile(const QString& stored, const QString& appFolder)
{
    QString file = BookmarkStyleInFolder(stored, appFolder);
    if (file.isEmpty())
        file = BuiltInBookmarkStyle(1, appFolder);
    if (file.isEmpty())
        file = BuiltInBookmarkStyle(2, appFolder);
    return file;
}

AnsiString DefaultBookmarkCaption(const AnsiString& bookTitle, const Tpagereco& page)
{
    AnsiString caption;
    // A TOC title wins over every other rule, even on an inner page. An index page with an empty
    // title falls through to the tests below.
    if (page.isindex && !page.indextitle.isEmpty())
        caption = page.indextitle;
    else if (page.pagetype == 2)
        caption = ToAnsi(QString::fromUtf8("第%1页").arg(page.pagenumber));
    else if (page.pagenumber == -2)
        caption = ToAnsi(QString::fromUtf8("封面"));
    else
        caption = ToAnsi(QString::fromUtf8("提要"));
    // The caption is appended with no separator, so title "Book" on page 12 gives "Book第12页".
    return bookTitle + caption;
}

QPoint ClampRibbonPos(QPoint pos, QSize ribbon, QSize panel)
{
    // std::max keeps the upper bound at or above the lower one when the panel is under 10 pixels,
    // as std::clamp requires. Example: a 40x60 ribbon on an 800x600 panel may range from -30 to
    // 790 across and from -50 to 590 down.
    return { std::clamp(pos.x(), 10 - ribbon.width(), std::max(10 - ribbon.width(), panel.width() - 10)),
        std::clamp(pos.y(), 10 - ribbon.height(), std::max(10 - ribbon.height(), panel.height() - 10)) };
}

TGpImageAnimator::TGpImageAnimator() = default;
TGpImageAnimator::~TGpImageAnimator() = default;

void TGpImageAnimator::SetImage(const QString& path)
{
    // Any earlier movie is destroyed first, which also drops its frameChanged connection, so a
    // non-GIF path leaves no animation.
    m_movie.reset();
    if (path.isEmpty() || !path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return;
    m_movie = std::make_unique<QMovie>(path);
    // A GIF with fewer than two frames is kept only as a still picture, and CurrentFrame then
    // returns a null image.
    if (!m_movie->isValid() || m_movie->frameCount() < 2) {
        m_movie.reset();
        return;
    }
    // The movie is the connection's context, so the lambda goes away with the movie. It only
    // forwards to OnFrameChanged when one is set.
    QObject::connect(m_movie.get(), &QMovie::frameChanged, m_movie.get(), [this](int) {
        if (OnFrameChanged)
            OnFrameChanged();
    });
}

void TGpImageAnimator::SetAnimating(bool on)
{
    // Does nothing when there is no movie or the movie is already in the wanted state.
    if (!m_movie || on == Animating())
        return;
    if (on)
        m_movie->start();
    else
        m_movie->stop();
}

bool TGpImageAnimator::Animating() const
{
    // A paused movie counts as not animating.
    return m_movie && m_movie->state() == QMovie::Running;
}

int TGpImageAnimator::FrameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

QImage TGpImageAnimator::CurrentFrame() const
{
    return m_movie ? m_movie->currentImage() : QImage();
}

TBookmarkRibbon::TBookmarkRibbon(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PB_Bkmark"));
    // Lets the parts the picture leaves transparent show the page beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    // Each GIF frame change repaints the ribbon.
    m_animator.OnFrameChanged = [this] { update(); };
}

bool TBookmarkRibbon::SetPicture(const QString& path, bool animate)
{
    // Clears everything first, so a failed load leaves no picture and no animation.
    Free();
    QImageReader reader(path);
    // QImageReader reports the size without decoding, so an unknown size or one above
    // kMaxRibbonSide fails before read().
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxRibbonSide || size.height() > kMaxRibbonSide)
        return false;
    m_picture = reader.read();
    if (m_picture.isNull())
        return false;
    // The still picture is loaded before the animator, so m_picture remains the fallback whenever
    // the animator has no frame.
    m_animator.SetImage(path);
    m_animator.SetAnimating(animate);
    return true;
}

void TBookmarkRibbon::Free()
{
    m_animator.SetImage(QString());
    m_picture = QImage();
    // Also ends any drag in progress.
    m_dragging = false;
}

QImage TBookmarkRibbon::Frame() const
{
    const QImage frame = m_animator.CurrentFrame();
    // The current GIF frame when one exists, else the still picture.
    return frame.isNull() ? m_picture : frame;
}

void TBookmarkRibbon::DrawInto(QImage& image, QPoint offset) const
{
    // Without a picture nothing is drawn, the same as in paintEvent.
    if (m_picture.isNull())
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(transparent ? 0.5 : 1.0);
    // offset is the image's origin in the parent's coordinates, so pos() - offset is the ribbon's
    // place in the image. The frame is scaled to the widget's size with the same opacity as on
    // screen.
    p.drawImage(QRect(pos() - offset, size()), Frame());
}

void TBookmarkRibbon::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(transparent ? 0.5 : 1.0);
    p.drawImage(rect(), Frame());
}

void TBookmarkRibbon::mousePressEvent(QMouseEvent* event)
{
    // onPress fires for every button, but only the left button starts a drag.
    if (onPress)
        onPress();
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The grab point, in widget coordinates, which stays under the cursor while moving.
        m_press = event->position().toPoint();
    }
}

void TBookmarkRibbon::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !parentWidget())
        return;
    // Adds the cursor's movement since the press to the current position.
    const QPoint moved = pos() + event->position().toPoint() - m_press;
    move(ClampRibbonPos(moved, size(), parentWidget()->size()));
}

void TBookmarkRibbon::mouseReleaseEvent(QMouseEvent*)
{
    // Releasing any button ends a drag.
    m_dragging = false;
}

void TBookmarkRibbon::mouseDoubleClickEvent(QMouseEvent*)
{
    if (onToggleTransparency)
        onToggleTransparency();
}

void TBookmarkRibbon::contextMenuEvent(QContextMenuEvent* event)
{
    // With no menu set, a right click does nothing.
    if (pop_bkmarkStyke)
        pop_bkmarkStyke->popup(event->globalPos());
}

namespace {

// 32 pixels for the selected item, 22 for the others: the icon, then the caption.
class TBookmarkItemDelegate : public QStyledItemDelegate
{
public:
    explicit TBookmarkItemDelegate(QObject* parent)
        : QStyledItemDelegate(parent)
        , m_icon(PaintBookmarkIcon())
    {
        // Builds the icon's alpha channel from where its pixels are magenta (255,0,255), so the
        // icon can be drawn over both item colours.
        const QImage mask = m_icon.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor);
        m_icon = m_icon.convertToFormat(QImage::Format_ARGB32);
        m_icon.setAlphaChannel(mask.convertToFormat(QImage::Format_Grayscale8));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Selected rows are 32 pixels high and others 22. The panel re-lays the items on each
        // selection change so the height follows.
        return QSize(10, (option.state & QStyle::State_Selected) ? 32 : 22);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        p->drawImage(option.rect.topLeft() + QPoint(5, 0), m_icon);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The caption starts 24 pixels in, right of the icon drawn at 5, and 5 pixels down, cut to
        // a single line.
        p->drawText(QRect(option.rect.left() + 24, option.rect.top() + 5, option.rect.width() - 28,
                        option.rect.height() - 5),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data().toString());
    }

private:
    QImage m_icon;
};

} // namespace

TBookmarkPanel::TBookmarkPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl_bkmark"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto* caption = new QLabel(QString::fromUtf8("书签列表"), this);
    caption->setObjectName(QStringLiteral("pnl_capBkmark"));
    caption->setContentsMargins(8, 4, 8, 4);
    caption->setStyleSheet(QStringLiteral("background: #5a4630; color: #f4ecd8; font-weight: bold;"));
    // The caption label also serves as the drag handle, and its mouse events arrive in
    // eventFilter.
    caption->installEventFilter(this);
    pnl_capBkmark = caption;
    layout->addWidget(caption);
    auto* close = new QToolButton(caption);
    close->setObjectName(QStringLiteral("img_close_bkmark"));
    close->setText(QString::fromUtf8("×"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color: #f4ecd8;"));
    // Keeps keyboard focus on the list when the button is clicked.
    close->setFocusPolicy(Qt::NoFocus);
    auto* captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(0, 0, 2, 0);
    // The stretch pushes the close button to the caption's right end.
    captionLayout->addStretch(1);
    captionLayout->addWidget(close);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    lst_bkmark = new QListWidget(this);
    lst_bkmark->setObjectName(QStringLiteral("lst_bkmark"));
    lst_bkmark->setItemDelegate(new TBookmarkItemDelegate(lst_bkmark));
    lst_bkmark->setContextMenuPolicy(Qt::CustomContextMenu);
    lst_bkmark->installEventFilter(this);
    layout->addWidget(lst_bkmark, 1);
    Pop_bkmarkList = new QMenu(this);
    connect(lst_bkmark, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { Pop_bkmarkList->popup(lst_bkmark->viewport()->mapToGlobal(at)); });
    connect(lst_bkmark, &QListWidget::itemDoubleClicked, this, [this] {
        if (onGoto)
            onGoto(currentRow());
    });
    // The selected item is taller: its height changes with the selection.
    OnSelectionChange(lst_bkmark, this, [this] { lst_bkmark->doItemsLayout(); });
}

void TBookmarkPanel::setItems(const std::vector<TPageListItem>& items)
{
    // The selection is kept by row index, not by caption, and only when that row still exists
    // after the rebuild. A previous row of -1 selects nothing.
    const int row = currentRow();
    lst_bkmark->clear();
    for (const TPageListItem& item : items)
        lst_bkmark->addItem(FromAnsi(item.caption));
    if (row >= 0 && row < lst_bkmark->count())
        lst_bkmark->setCurrentRow(row);
}

int TBookmarkPanel::currentRow() const
{
    return lst_bkmark->currentRow();
}

bool TBookmarkPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnl_capBkmark) {
        // The caption strip moves the panel inside the window.
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragging = true;
            // The offset between the cursor and the panel's position at the press keeps the grab
            // point under the cursor while dragging.
            m_dragOffset = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pos();
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragOffset);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragging = false;
        }
    }
    if (watched == lst_bkmark && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed only when onGoto is set; otherwise the key goes on to the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onGoto) {
            onGoto(currentRow());
            return true;
        }
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    // Caption mouse events are not consumed, and other keys reach the list as usual.
    return QWidget::eventFilter(watched, event);
}
