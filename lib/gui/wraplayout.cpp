/*
 * A flowing layout that places its visible items in rows that wrap at the available width. Arrange
 * is the single pass behind both measuring and placing: SizeForWidth, heightForWidth and sizeHint
 * call it without applying, and setGeometry calls it to set each item's geometry. The layout owns
 * the items added to it and deletes those it still holds when destroyed.
 */
#include "wraplayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

TWrapLayout::TWrapLayout(QWidget* parent, Qt::Alignment rowAlignment)
    : QLayout(parent)
    , m_rowAlignment(rowAlignment)
{
    // Items sit 2 pixels apart both within a row and between rows, and they touch the layout's
    // edges.
    setSpacing(2);
    setContentsMargins(0, 0, 0, 0);
}

TWrapLayout::~TWrapLayout()
{
    // takeAt removes the item from the list, so index 0 always names the next remaining item until
    // takeAt returns null.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TWrapLayout::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

int TWrapLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* TWrapLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* TWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int TWrapLayout::heightForWidth(int width) const
{
    return SizeForWidth(width).height();
}

QSize TWrapLayout::minimumSize() const
{
    // The largest width and the largest height may come from different items.
    QSize largest;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            largest = largest.expandedTo(item->sizeHint());
    const QMargins m = contentsMargins();
    return largest + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TWrapLayout::sizeHint() const
{
    // A width limit too large to reach keeps every visible item in one row.
    return SizeForWidth(QWIDGETSIZE_MAX);
}

void TWrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

QSize TWrapLayout::SizeForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize TWrapLayout::Arrange(const QRect& rect, bool apply) const
{
    struct Row
    {
        std::vector<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    const QMargins m = contentsMargins();
    // The room between the margins, never negative.
    const int room = std::max(0, rect.width() - m.left() - m.right());
    const int gap = std::max(0, spacing());
    std::vector<Row> rows(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item starts a new row only when the current row already holds one, so an item wider
        // than room still gets a row of its own. With room 100 and gap 2, widths 40, 40 and 30
        // give rows 82 and 30 wide.
        if (!rows.back().items.empty() && rows.back().width + gap + hint.width() > room)
            rows.emplace_back();
        Row& row = rows.back();
        row.width += (row.items.empty() ? 0 : gap) + hint.width();
        row.height = std::max(row.height, hint.height());
        row.items.push_back(item);
    }
    int widest = 0;
    int height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += (height > 0 ? gap : 0) + row.height;
    }
    if (apply) {
        int y = rect.top() + m.top();
        for (const Row& row : rows) {
            // QRect::right() is left + width - 1, hence the + 1: with rect from 0 to 199, zero
            // margins and a row 82 wide, x starts at 118.
            int x = (m_rowAlignment & Qt::AlignRight) ? rect.right() - m.right() + 1 - row.width
                                                      : rect.left() + m.left();
            for (QLayoutItem* item : row.items) {
                const QSize hint = item->sizeHint();
                // Each item keeps its size hint and is centred vertically in its row: a 20-high
                // item in a 30-high row sits 5 pixels down.
                item->setGeometry(QRect(QPoint(x, y + (row.height - hint.height()) / 2), hint));
                x += hint.width() + gap;
            }
            y += row.height + gap;
        }
    }
    return QSize(widest + m.left() + m.right(), height + m.top() + m.bottom());
}
