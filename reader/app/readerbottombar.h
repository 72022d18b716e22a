#pragma once

// The reader's bottom tool bar img_Bottombar at the foot of the pages: its picture (a file of
// "Toolb/" or the built-in one), the nine hot buttons, the lock pictures and the menu
// Pop_SetLockBottombar with the lock and the tool-bar styles. The bar rises when the pointer comes
// to it and sinks again when the pointer leaves, unless it is locked.

#include "actioncollection.h"
#include "readerrules.h"

#include <QImage>
#include <QObject>

#include <array>
#include <functional>

class QActionGroup;
class QColor;
class QLabel;
class QMenu;
class QWidget;
class TQvHotButton;

// The hot buttons, in their order on the bar.
enum THotButton : int {
    hbForum,
    hbBookshelf,
    hbSearch,
    hbIndex,
    hbPage,
    hbBookmark,
    hbSpeech,
    hbMusic,
    hbSettings,
};

class TReaderBottomBar : public QObject
{
    Q_OBJECT
public:
    // window: the reader window, which gets the action; panel: pnl_main, the bar's parent.
    TReaderBottomBar(QWidget* window, QWidget* panel);

    // The bar's left edge in the panel for the bar's width: the window centres it over the pages.
    std::function<int(int barWidth)> barLeft;

    // "mu_LockBottombar".
    const TActionCollection& Actions() const { return m_actions; }
    QWidget* img_Bottombar() const { return m_bar; }
    TQvHotButton* HotButton(THotButton k) const { return m_hotButtons[size_t(k)]; }
    // The left edge of a hot button in the panel's coordinates, for the panels opened above it.
    int HotButtonLeft(THotButton k) const;

    // The tool-bar styles of "Toolb/", the chosen one marked; filled once.
    void LoadBottombarMenu();
    // The picture of skinToolbar_Bottom, or the built-in one when the file is missing or of the
    // wrong size; signals pictureChanged.
    void LoadBottombarPicture();
    void ShowBottombar();
    void HideBottombar();
    // Again where it stands (risen or sunk), after the panel's size changed.
    void Place();
    // The pointer went over the pages: the risen bar sinks unless locked or under the pointer.
    void PointerOverPages();
    bool BottombarLocked() const;
    bool Hidden() const { return m_barHidden; }
    void SetHotColor(const QColor& colour);

signals:
    void pictureChanged();

private:
    void PlaceBottombar(int top, int left);
    void UpdateLockMenu();

    QWidget* m_panel;
    TActionCollection m_actions;
    QImage m_barPicture;
    QWidget* m_bar = nullptr;
    QLabel* img_Lock = nullptr;
    QLabel* img_unlock = nullptr;
    std::array<TQvHotButton*, kBottomBarButtons> m_hotButtons {};
    QMenu* Pop_SetLockBottombar = nullptr;
    QAction* mu_LockBottombar = nullptr;
    QMenu* mu_ToolbarStyle = nullptr;
    QActionGroup* m_toolbarStyles = nullptr;
    bool m_barHidden = true;
};
