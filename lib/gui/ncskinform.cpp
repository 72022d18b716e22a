/*
 * Draws a dialog's own window frame from skin images: a caption piece, left, right and bottom
 * border pieces, and a panel that holds the dialog's controls. Applying a skin loads its settings
 * and images, moves the form's child controls into the panel, switches the native frame off or on,
 * and resizes so the client area keeps its size. The pieces only paint through paintPiece; their
 * mouse events come back to the form's eventFilter, which moves or resizes the window and presses
 * the caption's buttons. It does this through the window system when it can, else by following the
 * mouse. While skinned, the form maximises itself and keeps the normal geometry in
 * m_normalGeometry.
 */
#include "ncskinform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <optional>

// One piece of the frame: caption bar or a border. It only paints; the form handles its mouse.
class TNcSkinForm::Piece : public QWidget
{
public:
    // Each piece starts hidden, and layoutFrame shows them only while a skin frame is shown. Mouse
    // tracking lets the form change the cursor and tooltip while no button is down.
    Piece(TNcSkinForm* form, PieceKind kind, const char* name)
        : QWidget(form)
        , m_form(form)
        , m_kind(kind)
    {
        setObjectName(QString::fromLatin1(name));
        setMouseTracking(true);
        setAutoFillBackground(true);
        installEventFilter(form);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { m_form->paintPiece(m_kind, this); }

private:
    TNcSkinForm* m_form;
    PieceKind m_kind;
};

namespace {

// The tooltip colours the program started with, restored when a skin leaves them to the system.
const QPalette& SystemToolTipPalette()
{
    // Captured on the first call, which applyToolTipColours makes before it sets any palette.
    static const QPalette palette = QToolTip::palette();
    return palette;
}

// Any other edge set, in practice the top or bottom edge alone, gets the vertical cursor.
Qt::CursorShape CursorForEdges(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// Rows of a fixed height; everything else as the view's ordinary delegate draws it.
class FixedRowDelegate : public QStyledItemDelegate
{
public:
    FixedRowDelegate(QObject* parent, int height)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
    }

private:
    int m_height;
};

// An index past the end gives an empty image, so a skin with too few slices leaves that part
// unpainted instead of reading out of range.
const QImage& Slice(const std::vector<QImage>& slices, size_t index)
{
    static const QImage empty;
    return index < slices.size() ? slices[index] : empty;
}

} // namespace

// The frameless hint is set from the start, and SetSkinFrameVisible turns it off when no skin
// frame is shown. The settings are read before the first layoutFrame, which uses them.
TNcSkinForm::TNcSkinForm(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint)
{
    setMinimumSize(350, 250);
    resize(350, 250);
    m_caption = new Piece(this, CaptionPiece, "NCSkincaptionBar");
    m_icon = new QLabel(m_caption);
    m_icon->setObjectName(QStringLiteral("NcSkinIcon"));
    m_icon->setGeometry(0, 0, 16, 17);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leftBorder = new Piece(this, LeftPiece, "NcSkinLeftBorder");
    m_bottomBorder = new Piece(this, BottomPiece, "NcSkinBottomBorder");
    m_rightBorder = new Piece(this, RightPiece, "NcSkinRightBorder");
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("NcSkinpanel"));
    m_panel->setAutoFillBackground(true);
    m_panel->setMouseTracking(true);
    m_panel->installEventFilter(this);
    m_set = ReadSkinIni(QString());
    layoutFrame();
}

TNcSkinForm::~TNcSkinForm()
{
    // Pieces may still be asked to paint while children are torn down; the flag makes paintPiece
    // draw nothing.
    m_destroying = true;
    m_images.clear();
}

void TNcSkinForm::ApplySkin(const QString& skinName)
{
    // Taken before the new skin changes caption and border sizes, so a 400 by 300 client stays 400
    // by 300 while the window grows or shrinks by the new frame.
    const QSize client = currentClientSize();
    const bool wasMaximized = IsMaximized();
    m_skinName = skinName;
    m_skinFolder = FindSkinFolder(skinName);
    // Controls made since the last call move into the panel before the frame is rebuilt.
    moveControlsToPanel();
    RefreshSkin();
    if (OnSkinApplied)
        OnSkinApplied(this, m_set);
    if (wasMaximized) {
        // A maximised window stays maximised: by its own frame, or the window manager's.
        if (IsSkinned()) {
            Maximize();
        } else if (m_skinMaximized) {
            m_skinMaximized = false;
            if (m_normalGeometry.isValid())
                setGeometry(m_normalGeometry);
            showMaximized();
        }
        layoutFrame();
        return;
    }
    if (IsSkinned()) {
        SetSkinnedHeight(client.height());
        SetSkinnedWidth(client.width());
    } else {
        resize(client);
        layoutFrame();
    }
}

void TNcSkinForm::RefreshSkin()
{
    // On failure the skin name, folder and images are cleared, and m_set's colours below are
    // applied either way.
    if (!LoadSkinFiles(m_skinFolder, m_skinName, m_set, m_images)) {
        m_skinName.clear();
        m_skinFolder.clear();
        m_images.clear();
    } else {
        layoutIcon();
        QPalette captionPalette = m_caption->palette();
        captionPalette.setColor(QPalette::WindowText, m_set.CapTextColor);
        m_caption->setPalette(captionPalette);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_set.BackColor);
    setPalette(pal);
    applyToolTipColours();

    // Without a skin the frame is always switched off; with one it is switched on only if not
    // already shown, since a change can recreate the native window.
    if (!IsSkinned())
        SetSkinFrameVisible(false);
    else if (!m_frameShown)
        SetSkinFrameVisible(true);
    layoutFrame();
    updateRegion();
    update();
}

void TNcSkinForm::SetSkinFrameVisible(bool on)
{
    // A shown skin frame means a frameless native window, because the skin draws the frame itself;
    // hiding it brings the native frame back.
    m_frameShown = on;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, on);
    // Flags change only when they differ, because each change recreates the native window.
    if (flags != windowFlags())
        rebuildNativeWindow(flags);
    layoutFrame();
    updateRegion();
}

void TNcSkinForm::SetSkinCaption(const QString& caption)
{
    m_skinCaption = caption;
    m_caption->update();
}

void TNcSkinForm::SetFrameStyle(TFormBorderStyle style)
{
    m_frameStyle = style;
    // A dialog frame drops the minimise button, and it stays off after a later style change until
    // SetMinButtonVisible turns it on.
    if (style == bsFormDialog)
        m_minVisible = false;
    m_caption->update();
}

void TNcSkinForm::SetMaxButtonVisible(bool visible)
{
    m_maxVisible = visible;
    m_caption->update();
}

void TNcSkinForm::SetMinButtonVisible(bool visible)
{
    m_minVisible = visible;
    m_caption->update();
}

void TNcSkinForm::SetSkinClientHeight(int height)
{
    // Without a skin the window size is the client size.
    m_skinClientHeight = height;
    if (IsSkinned())
        SetSkinnedHeight(height);
    else
        resize(width(), height);
}

void TNcSkinForm::SetFixedClientSizeCentred(int width, int height)
{
    // The minimum is dropped first, so a fixed size below the constructor's 350 by 250 can be set.
    setMinimumSize(0, 0);
    SetSkinClientWidth(width);
    SetSkinClientHeight(height);
    // A hidden window is centred when it shows, at the size it then has.
    if (isVisible())
        CentreOnScreen();
}

void TNcSkinForm::CentreOnScreen()
{
    // Uses the screen of the owner's top window, else the primary screen. The frame geometry is
    // centred, so a native frame's title bar and borders count.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(CentredPlace(frameGeometry().size(), screen->availableGeometry()));
}

// A 1200 by 600 frame on the area (0, 0, 1024, 768) would have its top-left at (-88, 84) and is
// placed at (0, 84), keeping the left edge and caption visible; an 800 by 600 frame goes to (112,
// 84).
QPoint CentredPlace(QSize frame, const QRect& area)
{
    QRect g(QPoint(), frame);
    g.moveCenter(area.center());
    // Larger than the area: the caption stays on screen.
    return QPoint(std::max(g.left(), area.left()), std::max(g.top(), area.top()));
}

void TNcSkinForm::SetSkinClientWidth(int width)
{
    m_skinClientWidth = width;
    if (IsSkinned())
        SetSkinnedWidth(width);
    else
        resize(width, height());
}

void TNcSkinForm::SetSkinnedHeight(int clientHeight)
{
    // Only the height of the converted size is used; the width stays.
    resize(width(), SkinnedWindowSize(QSize(0, clientHeight), m_set).height());
    layoutFrame();
}

void TNcSkinForm::SetSkinnedWidth(int clientWidth)
{
    resize(SkinnedWindowSize(QSize(clientWidth, 0), m_set).width(), height());
    layoutFrame();
}

void TNcSkinForm::SetSaveFormState(bool on)
{
    m_saveFormState = on;
}

void TNcSkinForm::SetSavedFormState(TWindowState state, int width, int height)
{
    m_saved.state = state;
    m_saved.width = width;
    m_saved.height = height;
}

void TNcSkinForm::HookSkinItemBack(QWidget* control)
{
    // A null control or one already hooked is ignored, so the filter is installed once; entries
    // turn null when their control is destroyed.
    if (!control || m_hookedBackgrounds.contains(control))
        return;
    m_hookedBackgrounds.append(control);
    control->installEventFilter(this);
    control->update();
}

void TNcSkinForm::HookSkinItemCallbacks(QAbstractItemView* view)
{
    if (!view)
        return;
    // The view, as its parent, deletes the delegate with itself; rows are 16 pixels high.
    view->setItemDelegate(new FixedRowDelegate(view, 16));
}

void TNcSkinForm::SkinTabControl(QTabWidget* tabs)
{
    if (!tabs)
        return;
    // The colours are taken now; a later skin changes them only if this is called again.
    tabs->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: %1; color: %2; padding: 4px 8px 2px 4px; border: none; }")
            .arg(m_set.BackColor.name(), m_set.TextColor.name()));
}

void TNcSkinForm::Maximize()
{
    if (!IsSkinned()) {
        showMaximized();
        return;
    }
    // The normal geometry is kept only on the first maximise, so a repeated call does not store
    // the maximised size; a window the system had maximised gives its normalGeometry.
    if (!m_skinMaximized)
        m_normalGeometry = isMaximized() ? normalGeometry() : geometry();
    m_skinMaximized = true;
    // The work area, which leaves out taskbars and panels.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    m_caption->update();
}

void TNcSkinForm::Restore()
{
    if (isMinimized())
        showNormal();
    if (m_skinMaximized) {
        m_skinMaximized = false;
        // Both the form's own flag and the system's maximised state are cleared before the kept
        // geometry returns.
        if (windowState() & Qt::WindowMaximized)
            setWindowState(windowState() & ~Qt::WindowMaximized);
        if (m_normalGeometry.isValid())
            setGeometry(m_normalGeometry);
        m_caption->update();
        return;
    }
    if (isMaximized())
        showNormal();
}

void TNcSkinForm::Minimize()
{
    showMinimized();
}

bool TNcSkinForm::IsMaximized() const
{
    return m_skinMaximized || isMaximized();
}

TWindowState TNcSkinForm::FormWindowState() const
{
    // Minimised is checked first, so a maximised window that is minimised reports wsMinimized.
    if (isMinimized())
        return wsMinimized;
    return IsMaximized() ? wsMaximized : wsNormal;
}

void TNcSkinForm::SetActiveLook(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    m_caption->update();
}

void TNcSkinForm::changeEvent(QEvent* event)
{
    // Caption slices 0 to 2 are drawn for an active window and 3 to 5 for an inactive one, so each
    // activation change repaints the caption.
    if (event->type() == QEvent::ActivationChange && IsSkinned()) {
        m_active = isActiveWindow();
        m_caption->update();
        update();
    } else if (event->type() == QEvent::WindowStateChange && IsSkinned() && !m_skinMaximized
        && (windowState() & Qt::WindowMaximized)) {
        // The window manager maximised us: a frameless window takes the work area itself.
        m_normalGeometry = normalGeometry();
        m_skinMaximized = true;
        if (QScreen* s = screen())
            setGeometry(s->availableGeometry());
    }
    QDialog::changeEvent(event);
}

bool TNcSkinForm::event(QEvent* event)
{
    // layoutIcon picks up the new window icon when the skin shows it.
    if (event->type() == QEvent::WindowIconChange && IsSkinned())
        layoutIcon();
    return QDialog::event(event);
}

void TNcSkinForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutFrame();
    // The mask depends on the window size, so it is rebuilt after each resize.
    if (IsSkinned())
        updateRegion();
}

void TNcSkinForm::closeEvent(QCloseEvent* event)
{
    // The last normal client size is saved, not the current one, so a window closed maximised or
    // minimised keeps its normal size.
    if (m_saveFormState)
        RecordCloseState(FormWindowState(), m_lastNormalWidth, m_lastNormalHeight, m_saved);
    QDialog::closeEvent(event);
}

void TNcSkinForm::showEvent(QShowEvent* event)
{
    // A skin applied inside a template's constructor came before the derived window made its
    // controls and reached only the template's handler: move those controls now, and tell the
    // derived window's handler of the skin once more.
    if (!m_shownOnce) {
        m_shownOnce = true;
        moveControlsToPanel();
        if (OnSkinApplied)
            OnSkinApplied(this, m_set);
        // A layout squeezed below its minimum draws its controls over each other: the window
        // grows to hold it.
        if (const QLayout* layout = m_panel->layout()) {
            const QSize need = layout->minimumSize();
            const QSize client = currentClientSize();
            if (need.width() > client.width())
                SetSkinClientWidth(need.width());
            if (need.height() > client.height())
                SetSkinClientHeight(need.height());
        }
        // Centred at the size it shows with, not the size it had when made; a window the program
        // placed itself keeps its place.
        if (!testAttribute(Qt::WA_Moved))
            CentreOnScreen();
    }
    QDialog::showEvent(event);
}

bool TNcSkinForm::eventFilter(QObject* watched, QEvent* event)
{
    // Dialogs watch the whole application, which also sends events to objects being built or torn
    // down (the web view's items): watched is only compared, never asked anything.
    QWidget* widget = nullptr;
    // Pointers are compared only. The panel counts as a frame piece here, so its own mouse events,
    // though not its children's, pass through the frame handlers.
    for (QWidget* piece : { m_caption, m_leftBorder, m_rightBorder, m_bottomBorder, m_panel })
        if (piece && static_cast<QObject*>(piece) == watched)
            widget = piece;
    const bool framePiece = widget != nullptr;
    if (framePiece) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return framePress(widget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            return frameMove(widget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return frameRelease(widget, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonDblClick:
            // A double click on the caption toggles maximise only for a skinned, non-dialog frame;
            // otherwise it counts as a press, so a second click can still start a drag.
            if (widget == m_caption && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
                && m_frameStyle != bsFormDialog && IsSkinned()) {
                toggleMaximized();
                return true;
            }
            return framePress(widget, static_cast<QMouseEvent*>(event));
        default:
            break;
        }
    } else if (event->type() == QEvent::Paint) {
        for (const QPointer<QWidget>& hooked : m_hookedBackgrounds)
            if (hooked && static_cast<QObject*>(hooked.data()) == watched)
                widget = hooked.data();
    }
    if (!framePiece && widget) {
        // The filter runs before the widget's own paint handler and does not consume the event, so
        // the background is filled first and the widget draws over it.
        QPainter painter(widget);
        painter.fillRect(widget->rect(),
            IsSkinned() ? m_set.BackColor : widget->palette().color(widget->backgroundRole()));
    }
    return QDialog::eventFilter(watched, event);
}

void TNcSkinForm::paintPiece(PieceKind kind, QWidget* piece)
{
    // Nothing is drawn during destruction, without a skin, or while the image set is not complete.
    if (m_destroying || !IsSkinned() || !m_images.complete())
        return;
    QPainter painter(piece);
    if (kind == CaptionPiece)
        paintCaption(painter, piece->width(), piece->height());
    else
        paintBorder(painter, kind, piece->width(), piece->height());
}

void TNcSkinForm::paintCaption(QPainter& painter, int wide, int high)
{
    // Each state has three caption slices: left end, repeated middle tile, right end.
    const size_t base = m_active ? 0 : 3;
    const auto& frames = m_images.captionFrames;
    painter.drawImage(0, 0, Slice(frames, base));
    for (const int x : CaptionTilePositions(wide))
        painter.drawImage(x, 0, Slice(frames, base + 1));
    painter.drawImage(wide - kCaptionFrameWidth, 0, Slice(frames, base + 2));

    const auto& glyphs = m_images.buttonGlyphs;
    const int top = m_set.CapButtonTop;
    // Button positions count from the right edge: CloseButtonLeft is the distance from the right
    // edge to the glyph's left side.
    painter.drawImage(wide - m_set.CloseButtonLeft, top, Slice(glyphs, cgClose));
    if (m_frameStyle != bsFormDialog && m_maxVisible) {
        painter.drawImage(
            wide - m_set.MaxButtonLeft, top, Slice(glyphs, IsMaximized() ? cgRestore : cgMaximize));
        // The minimise glyph is drawn only together with the maximise glyph.
        if (m_minVisible)
            painter.drawImage(wide - m_set.MinButtonLeft, top, Slice(glyphs, cgMinimize));
    }

    QFont titleFont = font();
    const QFont systemTitle = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    // The system title font lends only its point size, and only when it reports one.
    if (systemTitle.pointSizeF() > 0)
        titleFont.setPointSizeF(systemTitle.pointSizeF());
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(m_caption->palette().color(QPalette::WindowText));
    // A 24-pixel caption with a 16-pixel font height gives textTop 4, so the text is vertically
    // centred.
    const int textTop = (high - QFontMetrics(titleFont).height()) / 2;
    const QRect textRect(kCaptionFrameWidth, textTop, wide - 2 * kCaptionFrameWidth, high - textTop);
    const QString title = m_skinCaption.isEmpty() ? windowTitle() : m_skinCaption;
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
}

void TNcSkinForm::paintBorder(QPainter& painter, PieceKind kind, int wide, int high)
{
    const auto& s = m_images.borderSlices;
    const int size = m_set.BorderSize;
    // Side borders tile their slice down the full height, then draw the top slice over the first
    // tile: the left border uses slices 0 and 1, the right 3 and 4.
    if (kind == LeftPiece || kind == RightPiece) {
        const size_t tile = kind == LeftPiece ? 0 : 3;
        for (const int y : BorderTilePositions(high, size))
            painter.drawImage(0, y, Slice(s, tile));
        painter.drawImage(0, 0, Slice(s, tile + 1));
        return;
    }
    // The bottom border draws its left corner, tiles slice 6 across, then draws the right corner
    // at wide - size over the last tile.
    painter.drawImage(0, 0, Slice(s, 2));
    for (const int x : BorderTilePositions(wide, size))
        painter.drawImage(x, 0, Slice(s, 6));
    painter.drawImage(wide - size, 0, Slice(s, 5));
}

void TNcSkinForm::layoutFrame()
{
    const bool frame = IsSkinned() && m_frameShown;
    const int w = width();
    const int h = height();
    for (QWidget* piece : { m_caption, m_leftBorder, m_rightBorder, m_bottomBorder })
        piece->setVisible(frame);
    if (!frame) {
        m_panel->setGeometry(0, 0, w, h);
    } else {
        const int ch = m_set.CapHeight;
        const int bs = m_set.BorderSize;
        // A 400 by 300 window with a 30-pixel caption and 4-pixel borders gives sides of 266 rows
        // at y 30, the bottom border at y 296, and a 392 by 266 panel at (4, 30).
        const int side = std::max(0, h - ch - bs);
        m_caption->setGeometry(0, 0, w, ch);
        m_leftBorder->setGeometry(0, ch, bs, side);
        m_rightBorder->setGeometry(w - bs, ch, bs, side);
        m_bottomBorder->setGeometry(0, h - bs, w, bs);
        m_panel->setGeometry(bs, ch, std::max(0, w - 2 * bs), side);
        // The client size is recomputed from the window, so the stored client width and height
        // match what the frame leaves.
        const QSize client = SkinnedClientSize(size(), m_set);
        m_skinClientWidth = client.width();
        m_skinClientHeight = client.height();
    }
    // Only a normal window updates the size closeEvent saves, so maximising does not overwrite it.
    if (!isMinimized() && !IsMaximized()) {
        m_lastNormalWidth = IsSkinned() ? m_skinClientWidth : w;
        m_lastNormalHeight = IsSkinned() ? m_skinClientHeight : h;
    }
}

void TNcSkinForm::updateRegion()
{
    if (!IsSkinned() || !m_frameShown || !m_images.complete()) {
        clearMask();
        return;
    }
    // The shape comes from the inactive set's left and right caption slices; a region equal to the
    // whole rectangle clears the mask instead of setting one.
    const QRegion region
        = SkinWindowRegion(Slice(m_images.captionFrames, 3), Slice(m_images.captionFrames, 5), size());
    if (region == QRegion(rect()))
        clearMask();
    else
        setMask(region);
}

void TNcSkinForm::moveControlsToPanel()
{
    const QObjectList kids = children();
    for (QObject* child : kids) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w == m_panel)
            continue;
        // Names beginning with ncskin, in any case, stay on the form: the frame pieces and, under
        // their default names, TNcSkinBar and TNcSkinInfoBar.
        if (w->objectName().startsWith(QLatin1String("ncskin"), Qt::CaseInsensitive))
            continue;
        const bool shown = !w->isHidden();
        const QRect g = w->geometry();
        // setParent hides the widget, so geometry and visibility are taken before and restored
        // after; the position is reused unchanged in panel coordinates.
        w->setParent(m_panel);
        w->setGeometry(g);
        if (shown)
            w->show();
    }
}

void TNcSkinForm::applyToolTipColours()
{
    // Starts from the startup palette each time, so a skin without hint colours does not keep the
    // previous skin's.
    QPalette tips = SystemToolTipPalette();
    if (m_set.hintColor.isValid())
        tips.setColor(QPalette::ToolTipBase, m_set.hintColor);
    if (m_set.hintTextColor.isValid())
        tips.setColor(QPalette::ToolTipText, m_set.hintTextColor);
    QToolTip::setPalette(tips);
}

void TNcSkinForm::layoutIcon()
{
    if (m_set.ShowFormIcon) {
        m_icon->setGeometry(6, m_set.CapButtonTop, 16, 16);
        QIcon icon = windowIcon();
        m_icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
        m_icon->setScaledContents(true);
        m_icon->show();
    } else {
        m_icon->setGeometry(m_set.IconLeft, m_set.IconTop, m_set.IconWidth, m_set.IconHeight);
        m_icon->setPixmap(QPixmap());
        // Without ShowFormIcon the label takes only the skin's icon rectangle, with no picture,
        // and shows only with a positive width and height.
        m_icon->setVisible(m_set.IconWidth > 0 && m_set.IconHeight > 0);
    }
}

bool TNcSkinForm::sizingAllowed() const
{
    return IsSkinned() && m_frameShown && m_frameStyle != bsFormDialog && !IsMaximized();
}

bool TNcSkinForm::framePress(QWidget* source, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !IsSkinned() || !m_frameShown)
        return false;
    // Positions are mapped into form coordinates, since the frame and caption zones are measured
    // on the whole window.
    const QPoint pos = source->mapTo(this, event->position().toPoint());
    const QPoint global = event->globalPosition().toPoint();
    // Cleared on each press; beginMove and beginResize set it, so the release ending the drag is
    // swallowed.
    m_dragged = false;
    if (sizingAllowed()) {
        const Qt::Edges edges = SkinFrameZoneAt(pos, size());
        if (edges) {
            beginResize(edges, global);
            return true;
        }
    }
    if (source == m_caption && !IsMaximized()
        && InCaptionDragZone(m_set, pos.x(), width(), m_minVisible, m_maxVisible)) {
        beginMove(global);
        return true;
    }
    // A press on the panel that starts nothing goes on to the panel; on the frame pieces it is
    // consumed.
    return source != m_panel;
}

bool TNcSkinForm::frameMove(QWidget* source, QMouseEvent* event)
{
    // Only a manual drag follows the mouse here; a system move or resize leaves m_drag at NoDrag.
    if (m_drag != NoDrag) {
        followDrag(event->globalPosition().toPoint());
        return true;
    }
    if (!IsSkinned() || !m_frameShown)
        return false;
    const QPoint pos = source->mapTo(this, event->position().toPoint());
    const Qt::Edges edges = sizingAllowed() ? SkinFrameZoneAt(pos, size()) : Qt::Edges();
    if (edges)
        source->setCursor(CursorForEdges(edges));
    else
        source->unsetCursor();
    if (source == m_caption) {
        const QString hint = CaptionHintAt(
            m_set, pos.x(), width(), m_frameStyle == bsFormDialog, m_minVisible, m_maxVisible, IsMaximized());
        // The tooltip is set only when the hint changes, and hidden at once when the hint becomes
        // empty.
        if (hint != m_caption->toolTip()) {
            m_caption->setToolTip(hint);
            if (hint.isEmpty())
                QToolTip::hideText();
        }
    }
    return source != m_panel;
}

bool TNcSkinForm::frameRelease(QWidget* source, QMouseEvent* event)
{
    // A release after any drag, system or manual, ends it and is swallowed, so finishing a move
    // over a caption button does not press it.
    if (m_drag != NoDrag || m_dragged) {
        m_drag = NoDrag;
        m_dragged = false;
        return true;
    }
    if (source != m_caption || event->button() != Qt::LeftButton || !IsSkinned())
        return source != m_panel;
    // Caption coordinates equal form coordinates, as the caption sits at (0, 0) with the form's
    // width.
    const QPoint pos = event->position().toPoint();
    switch (CaptionButtonHit(m_set, pos.x(), pos.y(), width(), m_minVisible, m_maxVisible)) {
    case TCaptionHit::Minimize:
        Minimize();
        break;
    case TCaptionHit::Maximize:
        toggleMaximized();
        break;
    case TCaptionHit::Close:
        close();
        break;
    case TCaptionHit::None:
        break;
    }
    return true;
}

void TNcSkinForm::beginMove(QPoint globalPos)
{
    m_dragged = true;
    // On success the window manager carries out the move, and no further mouse events are needed.
    if (QWindow* w = windowHandle(); w && w->startSystemMove())
        return;
    // No window manager to ask (bare X server, offscreen): follow the mouse ourselves.
    m_drag = ManualMove;
    m_dragStartGlobal = globalPos;
    m_dragStartGeometry = geometry();
}

void TNcSkinForm::beginResize(Qt::Edges edges, QPoint globalPos)
{
    m_dragged = true;
    if (QWindow* w = windowHandle(); w && w->startSystemResize(edges))
        return;
    m_drag = ManualResize;
    m_dragEdges = edges;
    m_dragStartGlobal = globalPos;
    m_dragStartGeometry = geometry();
}

void TNcSkinForm::followDrag(QPoint globalPos)
{
    const QPoint delta = globalPos - m_dragStartGlobal;
    const QRect start = m_dragStartGeometry;
    if (m_drag == ManualMove) {
        move(start.topLeft() + delta);
        return;
    }
    // At least one pixel, so a zero minimum cannot shrink the window away.
    const int minW = std::max(1, minimumWidth());
    const int minH = std::max(1, minimumHeight());
    QRect g = start;
    // A window at (100, 100) of 400 by 300 with minimum width 350, dragged 350 pixels right by its
    // left edge, would get left 450; the bound is 499 + 1 - 350 = 150, so it stops at 150 with
    // width 350.
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minW));
    if (m_dragEdges & Qt::RightEdge)
        g.setRight(std::max(start.right() + delta.x(), start.left() + minW - 1));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minH));
    if (m_dragEdges & Qt::BottomEdge)
        g.setBottom(std::max(start.bottom() + delta.y(), start.top() + minH - 1));
    setGeometry(g);
}

QSize TNcSkinForm::currentClientSize() const
{
    // From the window size, not the panel: a hidden window gets its resize events only when shown.
    if (!IsSkinned() || !m_frameShown)
        return size();
    return SkinnedClientSize(size(), m_set);
}

void TNcSkinForm::rebuildNativeWindow(Qt::WindowFlags flags)
{
    // Changing the frame recreates the native window, which hides it: keep where it was.
    const bool wasVisible = isVisible();
    // setWindowFlags hides the widget, so geometry and visibility are taken before and restored
    // after.
    const bool placed = testAttribute(Qt::WA_Moved);
    const QRect g = geometry();
    setWindowFlags(flags);
    // A window never placed stays so: it is centred when first shown.
    if (wasVisible || placed)
        setGeometry(g);
    else
        resize(g.size());
    if (wasVisible)
        show();
}

void TNcSkinForm::toggleMaximized()
{
    if (IsMaximized())
        Restore();
    else
        Maximize();
}
