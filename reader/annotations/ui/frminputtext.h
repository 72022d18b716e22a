#pragma once

// "输入文字": the text of a new callout and whether its box fits the text.

#include "skintemplates.h"

class QCheckBox;
class QPushButton;
class TQvMemo;

class Tfrm_inputText : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit Tfrm_inputText(QWidget* parent = nullptr);

    TQvMemo* mem_cmText;
    QCheckBox* chk_autolineWidth;
    QPushButton* btn_ok;
};
