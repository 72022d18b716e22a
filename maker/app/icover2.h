#pragma once

// "制作内封": the inner-cover designer. Edits the process-wide design with a live preview; "保存"
// renders both inner covers into the maker's work folder and closes with OK, which also writes
// the design file. Cancelled edits stay in memory only: every rendering outside the dialog reads
// the file again.

#include "cover2.h"
#include "coverblockeditor.h"
#include "skintemplates.h"

#include <QImage>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The design the maker and its dialog share.
TCover2Settings& Cover2Settings();

class TFrm_cover2 : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // outputFolder receives 2_Taviocover.jpg and 3_Taviocover.jpg (with "/" at the end);
    // coverPicture is the main window's cover picture, taken when "直接引用封面图片" is ticked.
    TFrm_cover2(const QString& outputFolder, const QString& coverPicture, QWidget* parent = nullptr);

    void SetCoverImage(const QString& path);
    void RenderPreview();
    void ShowSettings();
    // Renders with the back page and writes both files; false when the picture cannot be used.
    bool SaveBookCover2();
    QString PicturePath() const { return m_picturePath; }

    // Asks for a colour; the colour dialog unless a test sets another.
    std::function<QColor(const QColor&)> ChooseColor;

    QLineEdit* Edt_coverimage = nullptr;
    QPushButton* btn_coverImage = nullptr;
    QCheckBox* chk_useCoverImage = nullptr;
    QCheckBox* chk_autowrap = nullptr;
    QButtonGroup* Rad_WidthStyle = nullptr;
    QButtonGroup* Rad_CutStyle = nullptr;
    QButtonGroup* rad_PicEffect = nullptr;
    QPushButton* pnl_PageColor = nullptr;
    QPushButton* pnl_pageBkColor = nullptr;
    QWidget* Pb_cover2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edt_title = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QButtonGroup* rad_effect = nullptr;
    QPushButton* pnl_effectcolor = nullptr;
    QPushButton* btn_adv = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* Button2 = nullptr;

    // The title page's editor holds the effect.
    TCoverBlockEditor* TitleControls = nullptr;
    TCoverBlockEditor* ContentControls = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCoverBlockEditor* buildBlockPage(bool title);
    void edited(const std::function<void(TCover2Settings&)>& change);
    void chooseColour(QPushButton* panel, const std::function<void(TColor)>& store);
    void paintPreview();

    QString m_outputFolder;
    QString m_coverPicture;
    QString m_picturePath;
    QImage m_page;
    QImage m_back;
    bool m_filling = false; // set while the controls are filled: handlers do nothing
};
