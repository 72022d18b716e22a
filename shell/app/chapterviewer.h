#pragma once

#include "actioncollection.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class QActionGroup;
class QComboBox;
class QMenu;
class QTextEdit;
class QToolButton;
class QWidget;
class TDownloadPage;

// The chapter viewer around the download page's text: the font list, the size and colour-scheme
// menus, the text and background colours and the text's pop-up menu. The choices go to the shell
// settings at once and reach the file when the main window saves its group.
class TChapterViewer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kExtraLineSpacing = 12;

    // Puts the controls above the page's text view.
    explicit TChapterViewer(TDownloadPage& page);

    // The settings' font, size and colour scheme; the font list holds the installed fonts that
    // write Simplified Chinese.
    void SetUp();
    // Applies EditorColorStyle; the skin's back colour is what scheme 0 blends.
    void ApplyScheme(int style);
    void SetSkinBackColor(const QColor& color);
    void ChooseFont(const QString& family);
    void ChooseSize(int size);
    void ChooseTextColor();
    void ChooseBackgroundColor();

    // The colour dialog (full form, any colour); tests replace it. Invalid: cancelled.
    std::function<QColor(const QColor& initial, const QString& title)> ColorDialog;

    static const int kFontSizes[10];

private:
    void ApplyColors(const QColor& background, const QColor& text);
    void ApplyFont();
    void ApplyLineSpacing();
    void CheckScheme(int style);

    // Tests find the controls and menus by objectName.
    QWidget* pnl_ViewerTools = nullptr;
    QComboBox* cmb_font = nullptr;
    QToolButton* spd_fontsize = nullptr;
    QToolButton* SpeedButton5 = nullptr; // 背景色
    QToolButton* spd_editorTheme = nullptr;
    QToolButton* SpeedButton3 = nullptr; // 字色
    QMenu* Pop_fontsize = nullptr;
    QMenu* Pop_theme = nullptr;
    QMenu* Pop_text = nullptr;
    QTextEdit* SynEdit1 = nullptr;

    TDownloadPage& m_page;
    TActionCollection m_actions; // of the text view: its pop-up menu's own commands
    QActionGroup* m_sizes = nullptr;
    QActionGroup* m_schemes = nullptr;
    QColor m_skinBack = QColor(236, 233, 216);
    bool m_spacing = false;
};
