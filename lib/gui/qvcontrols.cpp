/*
 * Implements the mouse-reporting controls and the list box's item drawing. Each control lets its
 * Qt base handle enter and leave first, then emits its own signal. The combo box holds back the
 * leave signal while its popup list is visible. TQvListBox installs a QvListDelegate, which takes
 * the background and text colours from the list's palette and then either hands the painter to
 * OnDrawItem or draws the item's display text itself.
 */
#include "qvcontrols.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the items of a TQvListBox: the list's own look without the focus frame.
class QvListDelegate : public QStyledItemDelegate
{
public:
    explicit QvListDelegate(TQvListBox* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An invalid index gets row -1. Such a row is never treated as selected and only has its
        // rectangle filled with the base colour.
        const int row = index.isValid() ? index.row() : -1;
        const bool selected = row >= 0 && (option.state & QStyle::State_Selected);
        const QPalette& pal = m_list->palette();
        const QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        painter->save();
        painter->setFont(m_list->font());
        painter->setBrush(back);
        painter->setPen(text);
        if (row < 0) {
            painter->fillRect(option.rect, back);
        } else if (m_list->OnDrawItem) {
            // HasFocus is masked out of the state passed on, so a handler never sees an item as
            // focused. The painter is restored afterwards, whatever the handler changed.
            m_list->OnDrawItem(m_list, *painter, row, option.rect, option.state & ~QStyle::State_HasFocus);
        } else {
            painter->fillRect(option.rect, back);
            const bool rtl = m_list->layoutDirection() == Qt::RightToLeft;
            // The 2-pixel inset sits on the leading side: the left edge in left-to-right lists,
            // the right edge in right-to-left ones.
            const QRect r = option.rect.adjusted(rtl ? 0 : 2, 0, rtl ? -2 : 0, 0);
            // "&" shows as it is: no mnemonic flag.
            painter->drawText(r,
                Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                index.data(Qt::DisplayRole).toString());
        }
        painter->restore();
    }

private:
    TQvListBox* m_list;
};

} // namespace

TQvImage::TQvImage(QWidget* parent)
    : QLabel(parent)
{
}

void TQvImage::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit OnMouseEnter();
}

void TQvImage::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit OnMouseLeave();
}

TQvEdit::TQvEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void TQvEdit::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    emit OnMouseEnter();
}

void TQvEdit::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    emit OnMouseLeave();
}

TQvComboBox::TQvComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

bool TQvComboBox::IsDroppedDown() const
{
    return view() && view()->isVisible();
}

void TQvComboBox::enterEvent(QEnterEvent* event)
{
    QComboBox::enterEvent(event);
    emit OnMouseEnter();
}

void TQvComboBox::leaveEvent(QEvent* event)
{
    QComboBox::leaveEvent(event);
    // The base leave handling still runs while the list is open; only the signal is held back.
    if (!IsDroppedDown())
        emit OnMouseLeave();
}

TQvMemo::TQvMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void TQvMemo::enterEvent(QEnterEvent* event)
{
    QPlainTextEdit::enterEvent(event);
    emit OnMouseEnter();
}

void TQvMemo::leaveEvent(QEvent* event)
{
    QPlainTextEdit::leaveEvent(event);
    emit OnMouseLeave();
}

TQvListBox::TQvListBox(QWidget* parent)
    : QListWidget(parent)
{
    // Non-uniform sizes let each item keep its own height. The delegate is parented to the list,
    // so it is deleted with it.
    setUniformItemSizes(false);
    setItemDelegate(new QvListDelegate(this));
}
