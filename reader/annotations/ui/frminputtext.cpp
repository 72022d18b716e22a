/*
 * Builds the 输入文字 dialog, which takes the text of a new callout and a choice about the width of
 * its box. The public memo, tick box and 完成 button are how callers fill and read it. The tick box
 * starts ticked, and 完成 accepts the dialog.
 */
#include "frminputtext.h"

#include "qvcontrols.h"

#include <QCheckBox>
#include <QPushButton>

Tfrm_inputText::Tfrm_inputText(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("frm_inputText"));
    SetSkinCaption(QStringLiteral("输入文字"));
    setWindowTitle(QStringLiteral("输入文字"));
    QWidget* panel = NcSkinpanel();
    mem_cmText = new TQvMemo(panel);
    mem_cmText->setObjectName(QStringLiteral("mem_cmText"));
    mem_cmText->setGeometry(8, 8, 304, 96);
    mem_cmText->setTabChangesFocus(true); // a callout is one line: Tab goes on to the buttons
    chk_autolineWidth = new QCheckBox(QStringLiteral("行宽自动适应文字"), panel);
    chk_autolineWidth->setObjectName(QStringLiteral("chk_autolineWidth"));
    chk_autolineWidth->setChecked(true);
    chk_autolineWidth->setGeometry(8, 112, 200, 22);
    btn_ok = new QPushButton(QStringLiteral("完成"), panel);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    // With auto-default off, the button does not become the dialog's default button when it takes
    // focus.
    btn_ok->setAutoDefault(false);
    btn_ok->setGeometry(232, 110, 80, 24);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The client area is 320 x 142, which fits the controls placed above: the button ends at 232 +
    // 80 = 312, 8 pixels from the right edge, as the memo starts 8 from the left.
    SetFixedClientSizeCentred(320, 142);
    mem_cmText->setFocus();
}
