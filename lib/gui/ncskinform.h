#pragma once

#include "ncskingeometry.h"
#include "skinset.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractItemView;
class QLabel;
class QTabWidget;

// Where a window frame of that size sits centred on the area; a frame larger than the area keeps
// its top left corner inside it.
QPoint CentredPlace(QSize frame, const QRect& area);

// Border styles as the frame knows them; only the dialog value changes behaviour.
enum TFormBorderStyle { bsFormNone = 0, bsFormSingle = 1, bsFormSizeable = 2, bsFormDialog = 3 };

// The base of every skinned window. Without a usable skin it is a plain window with the system
// frame; with one it is frameless and draws its caption bar, caption buttons and borders from the
// skin's bitmaps, cut to the skin's shape, and moves and sizes itself by its frame (through the
// window manager when there is one, by hand otherwise).
//
// The window's controls live on NcSkinpanel(); it fills the area inside the frame (the whole
// window while plain). Widgets created with the form as parent are moved onto it when the window
// is first shown or a skin is applied, except those named "ncskin..." (the frame's own).
class TNcSkinForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNcSkinForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TNcSkinForm() override;

    // Switches to the named skin, or to the plain frame when the name is empty, not a plain folder
    // name, or the skin is unusable. The client area keeps its size. OnSkinApplied fires either way.
    void ApplySkin(const QString& skinName);
    void RefreshSkin();
    void SetSkinFrameVisible(bool on);

    void SetSkinCaption(const QString& caption);
    void SetFrameStyle(TFormBorderStyle style);
    void SetMaxButtonVisible(bool visible);
    void SetMinButtonVisible(bool visible);
    void SetSkinClientHeight(int height);
    void SetSkinClientWidth(int width);
    // A dialog of a fixed client size, smaller than the frame's default minimum allows, centred
    // on the screen's available area (at once when shown, else when it first shows).
    void SetFixedClientSizeCentred(int width, int height);
    // Centres the window at its present size on the available area of its owner's screen (the
    // primary screen without an owner). A window that was never moved does this on its first show.
    void CentreOnScreen();
    void SetSkinnedHeight(int clientHeight);
    void SetSkinnedWidth(int clientWidth);
    void SetSaveFormState(bool on);

    // Hooks offered to derived windows: a skin-coloured background, item views whose rows are
    // 16 pixels high, and skin-coloured tabs.
    virtual void HookSkinItemBack(QWidget* control);
    virtual void HookSkinItemCallbacks(QAbstractItemView* view);
    virtual void SkinTabControl(QTabWidget* tabs);

    void Maximize();
    void Restore();
    void Minimize();
    bool IsMaximized() const;
    TWindowState FormWindowState() const;

    QString SkinName() const { return m_skinName; }
    QString SkinFolder() const { return m_skinFolder; }
    bool IsSkinned() const { return !m_skinName.isEmpty(); }
    bool SkinFrameShown() const { return m_frameShown; }
    const TskinSet& SkinSet() const { return m_set; }
    const QImage& MainColumnImage() const { return m_images.mainColumn; }
    bool Active() const { return m_active; }
    bool MinButtonVisible() const { return m_minVisible; }
    bool MaxButtonVisible() const { return m_maxVisible; }
    TFormBorderStyle FrameStyle() const { return m_frameStyle; }
    QString SkinCaption() const { return m_skinCaption; }
    int SkinClientWidth() const { return m_skinClientWidth; }
    int SkinClientHeight() const { return m_skinClientHeight; }
    int LastNormalWidth() const { return m_lastNormalWidth; }
    int LastNormalHeight() const { return m_lastNormalHeight; }
    bool SaveFormState() const { return m_saveFormState; }
    TWindowState SavedWindowState() const { return m_saved.state; }
    int SavedWidth() const { return m_saved.width; }
    int SavedHeight() const { return m_saved.height; }
    // The previous session's values, so that closing while minimised keeps them.
    void SetSavedFormState(TWindowState state, int width, int height);

    QWidget* NcSkinpanel() const { return m_panel; }
    QWidget* NCSkincaptionBar() const { return m_caption; }
    QLabel* NcSkinIcon() const { return m_icon; }

    // Fires after every ApplySkin, with the skin's values (defaults when plain), and once more when
    // the window is first shown, for handlers of derived windows that did not exist yet.
    std::function<void(TNcSkinForm* sender, const TskinSet& set)> OnSkinApplied;

    // The caption look without asking the window system (pictures of inactive windows, tests).
    void SetActiveLook(bool active);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Piece;
    friend class Piece;
    enum PieceKind { CaptionPiece, LeftPiece, RightPiece, BottomPiece };
    enum DragKind { NoDrag, ManualMove, ManualResize };

    void paintPiece(PieceKind kind, QWidget* piece);
    void paintCaption(QPainter& painter, int wide, int high);
    void paintBorder(QPainter& painter, PieceKind kind, int wide, int high);
    void layoutFrame();
    void updateRegion();
    void moveControlsToPanel();
    void applyToolTipColours();
    void layoutIcon();
    bool sizingAllowed() const;
    bool framePress(QWidget* source, QMouseEvent* event);
    bool frameMove(QWidget* source, QMouseEvent* event);
    bool frameRelease(QWidget* source, QMouseEvent* event);
    void beginMove(QPoint globalPos);
    void beginResize(Qt::Edges edges, QPoint globalPos);
    void followDrag(QPoint globalPos);
    QSize currentClientSize() const;
    void rebuildNativeWindow(Qt::WindowFlags flags);
    void toggleMaximized();

    QString m_skinName;
    QString m_skinFolder;
    TskinSet m_set;
    TSkinImages m_images;
    bool m_active = false;
    bool m_minVisible = true;
    bool m_maxVisible = true;
    TFormBorderStyle m_frameStyle = bsFormSizeable;
    QString m_skinCaption;
    int m_skinClientWidth = 0;
    int m_skinClientHeight = 0;
    int m_lastNormalWidth = 0;
    int m_lastNormalHeight = 0;
    bool m_saveFormState = false;
    TFormCloseState m_saved;
    bool m_destroying = false;
    // Per window: one flag for the whole program left windows with the wrong frame when some were
    // plain and others skinned.
    bool m_frameShown = true;
    bool m_skinMaximized = false;
    QRect m_normalGeometry;
    bool m_shownOnce = false;

    QWidget* m_caption = nullptr;
    QWidget* m_leftBorder = nullptr;
    QWidget* m_bottomBorder = nullptr;
    QWidget* m_rightBorder = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_icon = nullptr;

    DragKind m_drag = NoDrag;
    Qt::Edges m_dragEdges;
    QPoint m_dragStartGlobal;
    QRect m_dragStartGeometry;
    bool m_dragged = false;
    QList<QPointer<QWidget>> m_hookedBackgrounds;
};
