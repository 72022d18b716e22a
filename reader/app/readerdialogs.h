#pragma once

// The reader's own small dialogs: the text-export format and the compaction question.

#include "skintemplates.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TFrm_ExportTxt : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_ExportTxt(QWidget* parent = nullptr);
    // 0 "重排为自然段形式", 1 "保存书本的原有格式（固定的列宽）".
    int Format() const;

    QButtonGroup* rad_Txtforamt = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_cancel = nullptr;
};

// "提示" with the question, "以后不再提示我", "是" and "否".
class TFrm_prompt : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_prompt(const QString& text, QWidget* parent = nullptr);
    bool DontAskAgain() const;

    QLabel* Label1 = nullptr;
    QCheckBox* chk_noprompt = nullptr;
    QPushButton* btn_yes = nullptr;
    QPushButton* btn_no = nullptr;
};
