#pragma once

// Snipra's only window: a source folder's pictures in a check list with a preview, the cut
// options, and the actions that cut the checked pictures into halves and hand the target folder
// to the maker.

#include "actioncollection.h"
#include "skintemplates.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

// The preview box: shows the picture it was last given at its top left, scaled to fit. It keeps
// only the scaled copy, never the picture itself.
class TCutPreviewBox : public QWidget
{
    Q_OBJECT
public:
    explicit TCutPreviewBox(QWidget* parent = nullptr);

    // Scales picture into the box (aspect ratio kept); a null picture clears the box.
    void ShowPicture(const QImage& picture);
    const QImage& Shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_shown;
};

class TForm1 : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Fills the list with the folder's pictures, all checked; tells the user when the folder does
    // not exist.
    void LoadPictureList(const QString& folder);
    // Cuts every checked picture into the target folder ("开始切割").
    void CutPictures();
    // Takes the quality box's value as the JPEG quality of the halves.
    void ApplyCutQuality();

    // The folder whose pictures the list holds (the one chosen last) and the target folder.
    QString SourceFolder() const { return m_sourceFolder; }
    void SetSourceFolder(const QString& folder);
    QString TargetFolder() const;
    void SetTargetFolder(const QString& folder);
    int CutQuality() const { return m_quality; }
    bool Cutting() const { return m_cutting; }

    TCutPreviewBox* PB = nullptr;
    QLabel* lbl_Hint = nullptr;
    QPushButton* btn_Path = nullptr;
    QLineEdit* edt_Picpath = nullptr;
    QPushButton* btn_savepath = nullptr;
    QLineEdit* Edt_Savepath = nullptr;
    QListWidget* ListBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mnu_SelectAll = nullptr;
    QAction* mnu_SelectNone = nullptr;
    QAction* mnu_OpenPicture = nullptr;
    QGroupBox* grp_Options = nullptr;
    QComboBox* cmb_Format = nullptr;
    QSpinBox* spn_Quality = nullptr;
    QComboBox* cmb_D = nullptr;
    QToolButton* btn_DoCut = nullptr;
    QToolButton* btn_MakeBook = nullptr;

    // Handlers, named as the form names them.
    void btn_PathClick();
    void btn_savepathClick();
    void ListBox1Click();
    void ListBox1DblClick();
    void SelectAllClick();
    void SelectNoneClick();
    void OpenPictureClick();
    void ADoMakeBookExecute();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateActionStates();
    void SetAllChecked(bool checked);
    void OpenCurrentPicture();

    TActionCollection m_actions { this }; // ADoCut, ADoMakeBook; tests find them by name
    QAction* ADoCut = nullptr;
    QAction* ADoMakeBook = nullptr;
    QString m_sourceFolder;
    int m_quality = 75;
    bool m_cutting = false;
};
