#pragma once

// TFrm_set: "设置", the maker's settings dialog: the outside picture editor and whether preview
// books carry the background music. Changes go into TavioSet at once. Lives for one use.

#include "skintemplates.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The setting holds at most 255 GBK bytes; a longer path, or one GBK cannot spell, is refused.
inline constexpr char kMsgEditorPathTooLong[] = "程序路径超过255字节或含有无法保存的字符，不能使用。";

class TFrm_set : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_set(QWidget* parent = nullptr);

    // "指定": asks for the program; false when cancelled or refused.
    bool ChooseEditor();

    QTabWidget* PageControl = nullptr;
    QLineEdit* Edt_imageEditor = nullptr;
    QPushButton* btn_choose = nullptr; // 指定
    QCheckBox* chk_previewMedia = nullptr;
    QPushButton* btn_close = nullptr;
};

// "设置" and "设置外部编辑器...": the dialog, modal, on its first tab, centred on the screen; the
// maker settings are saved when it closes.
void ShowMakerSettings(QWidget* parent);
