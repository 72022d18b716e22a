#pragma once

// The in-place editor of an annotation's text: a memo over the page that the user sizes by its
// left edge, its bottom edge and its bottom-left corner only (grips 5 px wide, 15 px at the
// corner), never below 30 x 10.

#include "qvcontrols.h"

class TCommentControl;

class TCommentMemo : public TQvMemo
{
    Q_OBJECT
public:
    explicit TCommentMemo(QWidget* parent = nullptr);

    bool Resizable = true;
    TCommentControl* Control = nullptr; // the annotation being edited; not owned

    // Which grip a point of the viewport lies on: Qt::LeftEdge, Qt::BottomEdge, both, or none.
    Qt::Edges GripAt(QPoint viewportPoint) const;

signals:
    void OnReSize();
    void focusEntered();
    void focusLeft();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges m_grip;
    QPoint m_gripStart; // global
    QRect m_startGeometry;
};
