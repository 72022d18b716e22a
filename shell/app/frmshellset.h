#pragma once

#include "skintemplates.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TShelfView;

// The shell's settings: the bookshelf folder, where the cover preview sits, the automatic update
// check, the start page, and the file-type registration through the reader tool. Every choice
// takes effect at once; the start page is saved with the main window's group when it closes.
class TFrm_Shellset : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    TFrm_Shellset(TShelfView& shelf, QWidget* parent = nullptr);

    // "自定书柜位置...": the folder browser, then the shelf at the new root.
    void ChooseBookFolder();
    void SetPreviewPos(int pos);

private:
    // Tests find the controls by objectName.
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edt_myFolder = nullptr;
    QPushButton* Button1 = nullptr;
    QRadioButton* Rad_prePos[3] = {};
    QCheckBox* chk_autoCheckUPdate = nullptr;
    QCheckBox* chk_StartGobbs = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button3 = nullptr;

    TShelfView& m_shelf;
    QButtonGroup* m_prePos = nullptr;
};

// Opens the dialog modally over the main window and frees it.
void ShowShellSettings(TShelfView& shelf, QWidget* parent);
