#pragma once

// The cover-from-template dialog: lists the templates of the application folder's "Cover/",
// previews the cover with the caller's title, writer and maker, lets the user edit each block of
// the selected template, and saves the cover as "temp/Taviocover.jpg". Edits go back to the
// templates' .cov files only when the dialog closes with OK.

#include "coverblockeditor.h"
#include "covertemplate.h"
#include "skintemplates.h"

#include <QColor>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFrm_CoverTemplate : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_CoverTemplate(QWidget* parent = nullptr);
    ~TFrm_CoverTemplate() override;

    // The list: the templates of folder, each with its record.
    void LoadTemplateList(const QString& folder);
    int TemplateCount() const { return int(m_records.size()); }
    TCoverReco* Template(int index);
    // The selected item's record; null when nothing is selected.
    TCoverReco* SelectedTemplate();
    // The selected template's picture path, remembered at the last selection.
    QString SelectedPicturePath() const { return m_picturePath; }
    // Selects row (-1: none), as a click does.
    void SelectTemplate(int row);

    void RenderPreview();
    void ShowTemplateValues(const TCoverReco& record);
    // The preview: the template picture with the texts and the active block's frame, full size.
    const QImage& PreviewBitmap() const { return m_preview; }
    // The block of the active page.
    int ActiveBlock() const;

    void lst_coverClick();
    // Draws the cover afresh without frame and saves it to CoverOutputPath(). False (and no old
    // cover left behind) when there is no selection or the picture cannot be drawn or saved.
    bool SaveBookcover();
    void ASaveBookcoverExecute(); // "保存": saves, then closes with OK
    void ASaveasPicExecute(); // "另存为图片"
    void btn_advClick();
    void UpdateActions();
    bool AdvancedShown() const;

    // Asks for a colour starting from the given one; invalid when cancelled. The colour dialog
    // unless a test sets another.
    std::function<QColor(const QColor&)> ChooseColor;

    QListWidget* lst_cover = nullptr;
    QWidget* Pnl_main = nullptr;
    QWidget* Pnl_cover = nullptr;
    QWidget* Pb_cover = nullptr;
    QWidget* Panel1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* Pnl_bottom = nullptr;
    QPushButton* btn_adv = nullptr;
    QPushButton* Button1 = nullptr; // "另存为图片"
    QPushButton* btn_ok = nullptr; // "保存"
    QPushButton* Button2 = nullptr; // "取消"
    QLineEdit* Edt_title = nullptr;
    QLineEdit* edt_writer = nullptr;
    QLineEdit* Edt_maker = nullptr;

    // One editor per page (title, writer, maker); the title's holds the effect.
    std::array<TCoverBlockEditor*, 3> BlockControls {};
    QButtonGroup* rad_effect = nullptr;
    QPushButton* pnl_effectcolor = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(int block);
    void layoutMain();
    TCoverTextBlock* activeRecordBlock(int block);
    void blockEdited(int block, const std::function<void(TCoverTextBlock&)>& change);
    bool drawCover(QImage& bitmap);

    std::vector<std::unique_ptr<TCoverReco>> m_records; // row k of lst_cover is m_records[k]
    std::vector<QImage> m_thumbnails; // 90 pixels high; null when the picture did not load
    QString m_picturePath;
    QImage m_preview;
    bool m_filling = false; // set while the controls are filled from a template
};
