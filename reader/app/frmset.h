#pragma once

// TFrm_Set ("设置"): the reader's options. Most controls change a reader setting at once and say
// what changed through a signal, which the window applies; the tab "书页" changes display columns
// of the open book's document, written at once. Settings are written with the reader's others
// when it closes. The dialog knows the document, never the window.

#include "skintemplates.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TBookDocument;

// A colour swatch that opens the colour dialog on a click.
class TColorPanel;

class TFrm_Set : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // exeBook hides the tabs of the book and the system; doublePage shows "阅读环境".
    TFrm_Set(TBookDocument& document, bool exeBook, bool doublePage, QWidget* parent);
    // Opens on the tab "阅读提醒" (the clock menu's "设置提醒").
    void ShowReminderTab();

    QTabWidget* PageControl1 = nullptr;
    QWidget* tab_system = nullptr;
    QWidget* tab_page = nullptr;
    QWidget* tab_cover = nullptr;
    QWidget* tab_read = nullptr;
    QWidget* tab_remind = nullptr;

    QCheckBox* chk_closesound = nullptr;
    QCheckBox* chk_closePageTurnEffect = nullptr;
    QSlider* Track_speed = nullptr;
    QSpinBox* SpinEdt_auto = nullptr;
    QCheckBox* chk_avgSpeed = nullptr;
    QCheckBox* chk_gradually = nullptr;
    QComboBox* cmb_rollExpand = nullptr;
    QComboBox* cmb_LampMode = nullptr;
    QCheckBox* chk_sameBookEdge = nullptr;
    QCheckBox* chk_BookSolid = nullptr;
    QCheckBox* chk_thickness = nullptr;
    QGroupBox* grp_assistLine = nullptr;
    QCheckBox* chk_AssistLine = nullptr;
    TColorPanel* pnl_AssistlineColor = nullptr;
    QCheckBox* chk_ALineBold = nullptr;
    QCheckBox* chk_AutoPlayMedia = nullptr;

    QComboBox* cmb_pageheaderSHow = nullptr;
    QComboBox* cmb_pageNumberSHow = nullptr;
    QGroupBox* grp_text = nullptr;
    QComboBox* cmb_textline = nullptr;
    TColorPanel* pnl_linecolor = nullptr;
    TColorPanel* Pnl_FontColor = nullptr;
    QCheckBox* chk_bold = nullptr;
    QComboBox* cmb_font = nullptr;
    QCheckBox* Chk_Antialias = nullptr;

    QCheckBox* Chk_defaultpaper = nullptr;
    QPushButton* btn_selectWallpaper = nullptr;
    QPushButton* btn_selectPaper = nullptr;

    QCheckBox* chk_showClock = nullptr;
    QCheckBox* chk_prompt = nullptr;
    QGroupBox* grp_promptSet = nullptr;
    QLineEdit* edt_prompt = nullptr;
    QSpinBox* Spn_hour = nullptr;
    QSpinBox* spn_min = nullptr;

    QCheckBox* Chk_Compact = nullptr;
    QCheckBox* chk_PromptCompact = nullptr;
    QCheckBox* chk_QueryClose = nullptr;
    QCheckBox* chk_Boss = nullptr;
    QPushButton* Button2 = nullptr;

private:
    QWidget* BuildReadTab();
    QWidget* BuildPageTab();
    QWidget* BuildCoverTab();
    QWidget* BuildRemindTab();
    QWidget* BuildSystemTab();
    void Fill();
    void BookDisplayChanged();
    void LookChanged();
    void DefaultPaperChanged(bool checked);
    void ReminderTimeChanged();

    TBookDocument& m_document;
    bool m_filling = false;

signals:
    // The page turn, the sound or the assist line: the view takes the settings again; redraw
    // when the page itself looks different.
    void viewSettingsChanged(bool redraw);
    // The frame, edges, lamp or shading: the book's look is loaded again.
    void lookChanged();
    // The book's display columns or pictures were written: its look again, at page.
    void bookDisplayChanged(int page);
    // The book's wallpaper is shown again.
    void wallpaperShown();
    // The clock's place or face, and the reminder's switch and time.
    void layoutChanged();
    void reminderChanged();
    void speechCheckRequested();
    // A command of the window, by its action name ("ASelectPaper").
    void commandRequested(const QByteArray& action);
};
