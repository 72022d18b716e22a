/*
 * Builds the non-modal, always-on-top find window and runs each search over the page list it was
 * given. A click takes the combo's text and keeps it in the history, starts at the owner's
 * selected page through SelectedIndex, and hands the hit to ShowHit. Both callbacks are set by the
 * owner and may be left empty.
 */
#include "findwindow.h"

#include "messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

TFrm_find::TFrm_find(const TPageList& list, QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
    , m_list(list)
{
    setWindowTitle(QStringLiteral("查找"));
    SetSkinCaption(QStringLiteral("查找"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    auto* layout = new QGridLayout(NcSkinpanel());
    cmb_find = new QComboBox(NcSkinpanel());
    cmb_find->setEditable(true);
    // Entries reach the history only through FindClick, not by pressing Enter.
    cmb_find->setInsertPolicy(QComboBox::NoInsert);
    cmb_find->setMinimumWidth(220);
    btn_next = new QPushButton(QStringLiteral("往下查找"), NcSkinpanel());
    btn_prior = new QPushButton(QStringLiteral("往上查找"), NcSkinpanel());
    btn_close = new QPushButton(QStringLiteral("关闭"), NcSkinpanel());
    chk_alpha = new QCheckBox(QStringLiteral("半透明"), NcSkinpanel());
    layout->addWidget(cmb_find, 0, 0, 1, 3);
    layout->addWidget(btn_next, 1, 0);
    layout->addWidget(btn_prior, 1, 1);
    layout->addWidget(btn_close, 1, 2);
    layout->addWidget(chk_alpha, 2, 0, 1, 3);
    btn_next->setDefault(true);
    connect(btn_next, &QPushButton::clicked, this, [this] { FindClick(FindDirection::Down); });
    connect(btn_prior, &QPushButton::clicked, this, [this] { FindClick(FindDirection::Up); });
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(
        chk_alpha, &QCheckBox::toggled, this, [this](bool on) { setWindowOpacity(on ? 180 / 255.0 : 1.0); });
    // A small window: the template's minimum size is all it needs.
    setMinimumSize(0, 0);
    // The client area is sized to what the layout asks for.
    const QSize fit = NcSkinpanel()->layout()->sizeHint();
    SetSkinClientWidth(fit.width());
    SetSkinClientHeight(fit.height());
}

PageFindHit TFrm_find::FindClick(FindDirection direction)
{
    PageFindHit hit;
    const QString text = cmb_find->currentText();
    if (text.isEmpty())
        return hit;
    // Only a text not yet in the history (exact, case-sensitive match) is put at its top, so
    // repeated searches add nothing.
    if (cmb_find->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        cmb_find->insertItem(0, text);
        cmb_find->setCurrentIndex(0);
    }
    if (m_list.isEmpty())
        return hit;
    // With no selection (-1) or no SelectedIndex callback, the search starts at page 0.
    const int start = std::max(0, SelectedIndex ? SelectedIndex() : 0);
    // The search runs on GBK bytes, so the length passed to ShowHit counts bytes, not characters.
    const AnsiString search = ToAnsi(text);
    hit = FindInPages(m_list, start, search, direction);
    if (hit.page < 0) {
        ShowMessage(FromAnsi(A(kMsgNotFound)));
        return hit;
    }
    if (ShowHit)
        ShowHit(hit.page, hit.bytePos, search.size());
    return hit;
}
