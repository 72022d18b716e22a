#pragma once

// TFrm_find: "查找", the always-on-top find window of the page editor. Created once by the main
// window and kept until it goes, with the search history of that time.

#include "pagefind.h"
#include "skintemplates.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;

class TFrm_find : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // list is the main window's page list and outlives the window.
    TFrm_find(const TPageList& list, QWidget* parent = nullptr);

    // The selected list index (-1 none) and what shows a hit: select the page, show it and
    // select bytes [pos, pos + length) of its text in the editor.
    std::function<int()> SelectedIndex;
    std::function<void(int page, qsizetype pos, qsizetype length)> ShowHit;

    // "往下查找" / "往上查找"; the hit, or page -1 when none (then "没找到。" was shown).
    PageFindHit FindClick(FindDirection direction);

    QComboBox* cmb_find = nullptr;
    QPushButton* btn_next = nullptr;
    QPushButton* btn_prior = nullptr;
    QPushButton* btn_close = nullptr;
    QCheckBox* chk_alpha = nullptr; // 半透明

private:
    const TPageList& m_list;
};
