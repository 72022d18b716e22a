#pragma once

// Tfrm_preview: "图片", the window beside the main window that shows the selected picture page at
// its own size. Lives from its first opening until the main window goes; closing only hides it.

#include "actioncollection.h"
#include "skintemplates.h"

#include <QImage>

class QAction;
class QLabel;
class QMenu;

class Tfrm_preview : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit Tfrm_preview(QWidget* parent = nullptr);

    // Puts the picture into the window and sizes the client area to it. A file that cannot be
    // read (or is too large to show) leaves the last picture.
    bool ShowPicture(const QString& path);
    const QImage& Picture() const { return m_picture; }

    bool StaysOnTop() const;
    void SetStaysOnTop(bool on);
    bool Translucent() const;
    void SetTranslucent(bool on);

signals:
    // Every close, whichever way: the main window turns "显示图片窗口" off.
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QImage m_picture;
    // Tests find the picture and the pop-up menu's entries by objectName.
    QLabel* Image1 = nullptr;
    QMenu* PopupMenu = nullptr;
    TActionCollection m_actions { this };
    QAction* m_topmost = nullptr; // 前端显示
    QAction* m_alpha = nullptr; // 半透明
    QAction* m_close = nullptr; // 关闭
    QAction* m_copy = nullptr; // 复制到剪贴板, always disabled
    bool m_reflagging = false;
};
