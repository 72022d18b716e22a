#pragma once

#include "skintemplates.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The jigsaw's grid dialog. Every change goes straight into the settings record (colnum,
// rownum, ShowThumbnail); the game takes the grid when the dialog closes.
class TFrm_pintuset : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_pintuset(QWidget* parent = nullptr);

    QSpinBox* spn_col = nullptr; // "横": columns
    QSpinBox* spn_row = nullptr; // "竖": rows
    QLabel* lbl_count = nullptr; // "共%d格"
    QCheckBox* chk_thumbnail = nullptr; // "显示缩略图提示"
    QPushButton* btn_close = nullptr; // "关闭"

private:
    void GridChanged();
};
