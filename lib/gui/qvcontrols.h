#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>

#include <functional>

// Ordinary controls that report the mouse entering and leaving them.

class TQvImage : public QLabel
{
    Q_OBJECT
public:
    explicit TQvImage(QWidget* parent = nullptr);
signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

class TQvEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TQvEdit(QWidget* parent = nullptr);
signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// Leaving the box for its own open list is not leaving it: no leave while the list is shown.
class TQvComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TQvComboBox(QWidget* parent = nullptr);
    bool IsDroppedDown() const;
signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// The base of the in-place annotation editor.
class TQvMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TQvMemo(QWidget* parent = nullptr);
signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A list whose items are drawn by OnDrawItem when set, else as one line of plain text 2 pixels
// in from the leading edge; items keep their own heights and no focus frame is ever drawn.
class TQvListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TQvListBox(QWidget* parent = nullptr);

    // painter already carries the list's font and the item's background and text colours
    // (highlight colours for a selected item); rect is the item's rectangle.
    std::function<void(
        TQvListBox* sender, QPainter& painter, int index, const QRect& rect, QStyle::State state)>
        OnDrawItem;
};
