#pragma once

// Bookmarks on the page: the ribbon PB_Bkmark that hangs over the page (a style picture, an
// animated GIF played frame by frame), the style files of "BkMark/", and the bookmark list panel
// pnl_bkmark.

#include "ansistring.h"
#include "booksession.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidget;
class QMenu;
class QMovie;

// A style file named in a book or a setting, found by its base name inside "BkMark/" of the
// application folder (regular files only); empty when there is none.
QString BookmarkStyleInFolder(const QString& stored, const QString& appFolder);
QString BuiltInBookmarkStyle(int style, const QString& appFolder); // "BkMark/Tavio<style>.bkm"
// SetBookmarkStyle's choice: the file itself, else Tavio2, else Tavio1 (empty: none exists).
QString ChooseBookmarkStyle(const QString& path, const QString& appFolder);
// DrawBookmarkRibbon's: the page's file, else Tavio1, else Tavio2.
QString RibbonStyleFile(const QString& stored, const QString& appFolder);
// The proposal for a new bookmark: the book title followed by the page's TOC title, "第N页" for
// an inner page, "封面" for page number -2, else "提要".
AnsiString DefaultBookmarkCaption(const AnsiString& bookTitle, const Tpagereco& page);
// At least 10 pixels of the ribbon stay on the panel.
QPoint ClampRibbonPos(QPoint pos, QSize ribbon, QSize panel);

// The frames of a GIF style played with their own delays and loop count.
class TGpImageAnimator
{
public:
    TGpImageAnimator();
    ~TGpImageAnimator();
    // A ".gif" path animates; other files and null give no frames.
    void SetImage(const QString& path);
    void SetAnimating(bool on);
    bool Animating() const;
    int FrameCount() const;
    QImage CurrentFrame() const;
    std::function<void()> OnFrameChanged;

private:
    std::unique_ptr<QMovie> m_movie;
};

class TBookmarkRibbon : public QWidget
{
public:
    explicit TBookmarkRibbon(QWidget* parent);
    // Loads the style picture; false (and nothing shown) when it cannot be read.
    bool SetPicture(const QString& path, bool animate);
    QSize PictureSize() const { return m_picture.size(); }
    TGpImageAnimator& Animator() { return m_animator; }
    void Free();
    // Draws the ribbon into an image of the page box at its place (for the page-turn images).
    void DrawInto(QImage& image, QPoint offset) const;
    bool transparent = false;
    std::function<void()> onPress;
    std::function<void()> onToggleTransparency;
    QMenu* pop_bkmarkStyke = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage Frame() const;

    QImage m_picture;
    TGpImageAnimator m_animator;
    bool m_dragging = false;
    QPoint m_press;
};

class TBookmarkPanel : public QWidget
{
public:
    explicit TBookmarkPanel(QWidget* parent);
    void setItems(const std::vector<TPageListItem>& items);
    int currentRow() const;
    QListWidget* lst_bkmark = nullptr;
    QWidget* pnl_capBkmark = nullptr;
    QMenu* Pop_bkmarkList = nullptr;
    std::function<void(int row)> onGoto;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};
