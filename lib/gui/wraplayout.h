#pragma once

// A layout that sets its items in rows, left to right, and starts a new row where the next item
// would pass the right edge: a bar whose room is narrower than its controls keeps every control in
// sight instead of hiding some behind an overflow button. Rows stand at the left or the right of
// the layout; items are centred in the height of their row. Hidden widgets take no place.

#include <QLayout>
#include <QList>

class TWrapLayout : public QLayout
{
public:
    explicit TWrapLayout(QWidget* parent = nullptr, Qt::Alignment rowAlignment = Qt::AlignLeft);
    ~TWrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override; // the largest item
    QSize sizeHint() const override; // every item in one row
    void setGeometry(const QRect& rect) override;

    // The size the items take in rows no wider than width (margins included): the widest row by
    // the rows' heights. Never narrower than the largest item.
    QSize SizeForWidth(int width) const;

private:
    QSize Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    Qt::Alignment m_rowAlignment;
};
