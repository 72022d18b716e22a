/*
 * Builds the bottom tool bar inside the panel. A widget paints the bar's picture and holds the hot
 * buttons and the two lock labels. TReaderBottomBar moves that widget between a risen top and a
 * sunk top, which BottomBarTop computes. The widget paints m_barPicture through a pointer, so
 * LoadBottombarPicture only replaces that image, resizes the bar and asks for a repaint. The lock
 * state is not a flag: it is read from whether img_Lock is shown, and the lock action swaps the
 * two labels. Pointer enter and leave on the bar call ShowBottombar and HideBottombar, and the
 * window drives the rest through Place and PointerOverPages.
 */
#include "readerbottombar.h"

#include "bottombar.h"
#include "qvhotbutton.h"
#include "settings.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace {

// Both tables are indexed by THotButton, so each name and caption must stay in the enum's order.
const char* const kHotButtonNames[kBottomBarButtons] = { "hotbtn_bbs", "hotbtn_folder", "hotbtn_Search",
    "hotbtn_Index", "hotbtn_Page", "hotbtn_bkmark", "hotbtn_speech", "hotbtn_media", "hotbtn_set" };
const char* const kHotButtonCaptions[kBottomBarButtons]
    = { "论坛", "书柜", "搜索", "目录", "页码", "书签", "朗读", "音乐", "设置" };

// The bar's picture, with the mouse tracking that raises and sinks it.
class TBottomBar : public QWidget
{
public:
    // picture points at the owner's m_barPicture and is read again on every paint, so a replaced
    // picture shows at the next update.
    TBottomBar(QWidget* parent, const QImage* picture)
        : QWidget(parent)
        , m_picture(picture)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    std::function<void()> onEnter;
    std::function<void()> onLeave;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, *m_picture);
    }
    void enterEvent(QEnterEvent*) override
    {
        if (onEnter)
            onEnter();
    }
    void leaveEvent(QEvent*) override
    {
        // Leaving for a child button is not leaving the bar.
        if (!rect().contains(mapFromGlobal(QCursor::pos())) && onLeave)
            onLeave();
    }

private:
    const QImage* m_picture;
};

// Paints a 16x16 light-grey padlock. The open shackle is the locked arc moved 2 pixels right and 1
// up. The mask built from the fuchsia pixels, turned into grayscale, becomes the alpha channel.
QImage LockPicture(bool locked)
{
    // Drawn on fuchsia, which is keyed out.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(240, 240, 240), 2));
    p.setBrush(Qt::NoBrush);
    if (locked)
        p.drawArc(QRectF(4, 1, 8, 10), 0, 180 * 16);
    else
        p.drawArc(QRectF(6, 0, 8, 10), 0, 180 * 16);
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(QRectF(3, 7, 10, 8));
    p.end();
    const QImage mask = image.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskOutColor);
    image.setAlphaChannel(mask.convertToFormat(QImage::Format_Grayscale8));
    return image;
}

} // namespace

TReaderBottomBar::TReaderBottomBar(QWidget* window, QWidget* panel)
    : QObject(window)
    , m_panel(panel)
    , m_actions(window)
{
    setObjectName(QStringLiteral("BottomBar"));
    // The bar is a child of the panel, not of the window, so its position and HotButtonLeft are in
    // the panel's coordinates.
    auto* bar = new TBottomBar(panel, &m_barPicture);
    bar->setObjectName(QStringLiteral("img_Bottombar"));
    bar->onEnter = [this] { ShowBottombar(); };
    // Sinking on leave is skipped while the bar is locked; rising on enter is not.
    bar->onLeave = [this] {
        if (!BottombarLocked())
            HideBottombar();
    };
    m_bar = bar;

    Pop_SetLockBottombar = new QMenu(window);
    Pop_SetLockBottombar->setObjectName(QStringLiteral("Pop_SetLockBottombar"));
    // The lambda runs only after construction, when img_Lock exists. Showing img_Lock is what
    // makes BottombarLocked true, so the menu text is updated after the labels' visibility
    // changes.
    mu_LockBottombar = m_actions.Add({ "mu_LockBottombar", QStringLiteral("锁定工具栏"), {}, {}, [this] {
                                          const bool lock = !BottombarLocked();
                                          img_Lock->setVisible(lock);
                                          img_unlock->setVisible(!lock);
                                          UpdateLockMenu();
                                      } });
    Pop_SetLockBottombar->addAction(mu_LockBottombar);
    mu_ToolbarStyle = Pop_SetLockBottombar->addMenu(QStringLiteral("工具栏风格"));
    mu_ToolbarStyle->setObjectName(QStringLiteral("mu_ToolbarStyle"));

    // Each button is a child of the bar, so it moves with it. A right-click on any button shows
    // the same lock and style menu at the pointer.
    for (int k = 0; k < kBottomBarButtons; ++k) {
        auto* button = new TQvHotButton(m_bar);
        button->setObjectName(QString::fromLatin1(kHotButtonNames[k]));
        button->SetCaption(QString::fromUtf8(kHotButtonCaptions[k]));
        button->SetButtonGlyph(PaintBottombarGlyph(k));
        button->SetFontColor(QColor(240, 240, 240));
        button->resize(58, 54);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint& pos) { Pop_SetLockBottombar->popup(button->mapToGlobal(pos)); });
        m_hotButtons[size_t(k)] = button;
    }

    // Both labels share one spot and start hidden, so the bar starts unlocked and shows neither
    // picture until the lock is first toggled.
    img_Lock = new QLabel(m_bar);
    img_Lock->setObjectName(QStringLiteral("img_Lock"));
    img_Lock->setPixmap(QPixmap::fromImage(LockPicture(true)));
    img_Lock->move(240, 3);
    img_Lock->hide();
    img_unlock = new QLabel(m_bar);
    img_unlock->setObjectName(QStringLiteral("img_unlock"));
    img_unlock->setPixmap(QPixmap::fromImage(LockPicture(false)));
    img_unlock->move(240, 3);
    img_unlock->hide();
    UpdateLockMenu();
}

// Adds the bar's offset in the panel to the button's offset in the bar.
int TReaderBottomBar::HotButtonLeft(THotButton k) const
{
    return m_bar->x() + HotButton(k)->x();
}

void TReaderBottomBar::LoadBottombarMenu()
{
    if (m_toolbarStyles)
        return; // filled once
    // The exclusive group unchecks the previous style when another is picked.
    m_toolbarStyles = new QActionGroup(this);
    m_toolbarStyles->setExclusive(true);
    const QString folder = QDir(GetAppFolder()).filePath(QStringLiteral("Toolb"));
    const QList<TToolbarStyleItem> items
        = ListBottombarPictures(folder, FromAnsi(TavioSet.skinToolbar_Bottom));
    for (const TToolbarStyleItem& item : items) {
        QAction* action = mu_ToolbarStyle->addAction(item.caption);
        action->setCheckable(true);
        action->setChecked(item.checked);
        m_toolbarStyles->addAction(action);
        const QString caption = item.caption;
        // Stores the caption with ".png" appended as the chosen file and reloads at once, so the
        // setting and the shown picture change together.
        connect(action, &QAction::triggered, this, [this, caption] {
            TavioSet.skinToolbar_Bottom = ToAnsi(caption + QStringLiteral(".png"));
            LoadBottombarPicture();
        });
    }
}

void TReaderBottomBar::LoadBottombarPicture()
{
    const QString name = FromAnsi(TavioSet.skinToolbar_Bottom);
    QImage picture;
    // A name containing '/' or equal to ".." is not loaded; the picture stays null and the
    // built-in one is used.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".."))
        picture.load(QDir(GetAppFolder()).filePath(QStringLiteral("Toolb/") + name));
    // The width must leave room for every button: with nine buttons that is 8 + 66 * 9 = 602
    // pixels at least. A picture over 4096 wide or 512 high also falls back to the built-in one.
    if (picture.isNull() || picture.width() < 8 + 66 * kBottomBarButtons || picture.width() > 4096
        || picture.height() > 512)
        picture = BuiltInBottombar();
    // The bar takes the picture's exact size before pictureChanged is emitted, so receivers
    // already see the new size.
    m_barPicture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_bar->resize(m_barPicture.size());
    emit pictureChanged();
    m_bar->update();
}

// Locked means img_Lock is shown; this is false while the labels do not exist yet.
bool TReaderBottomBar::BottombarLocked() const
{
    return img_Lock && !img_Lock->isHidden();
}

void TReaderBottomBar::UpdateLockMenu()
{
    mu_LockBottombar->setText(
        BottombarLocked() ? QStringLiteral("自动隐藏工具栏") : QStringLiteral("锁定工具栏"));
}

// Buttons are placed from the bar's origin because they are its children. raise keeps the bar
// above its sibling widgets in the panel.
void TReaderBottomBar::PlaceBottombar(int top, int left)
{
    m_bar->move(left, top);
    for (int k = 0; k < kBottomBarButtons; ++k)
        m_hotButtons[size_t(k)]->move(BottomBarButtonPos(QPoint(0, 0), k));
    m_bar->raise();
}

void TReaderBottomBar::HideBottombar()
{
    m_barHidden = true;
    // BottomBarTop gets true for the sunk top. Without barLeft the bar sits at the panel's left
    // edge.
    PlaceBottombar(
        BottomBarTop(m_panel->height(), m_bar->height(), true), barLeft ? barLeft(m_bar->width()) : 0);
}

void TReaderBottomBar::ShowBottombar()
{
    m_barHidden = false;
    PlaceBottombar(
        BottomBarTop(m_panel->height(), m_bar->height(), false), barLeft ? barLeft(m_bar->width()) : 0);
}

// Recomputes the top for the current panel height without changing whether the bar is risen or
// sunk.
void TReaderBottomBar::Place()
{
    if (m_barHidden)
        HideBottombar();
    else
        ShowBottombar();
}

// Only a risen, unlocked bar that is not under the pointer sinks.
void TReaderBottomBar::PointerOverPages()
{
    if (!m_barHidden && !BottombarLocked() && !m_bar->underMouse())
        HideBottombar();
}

void TReaderBottomBar::SetHotColor(const QColor& colour)
{
    for (TQvHotButton* button : m_hotButtons)
        button->SetHotColor(colour);
}
