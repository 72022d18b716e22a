#pragma once

#include "pagelist.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TPageEditor;
class TPageListModel;
class TPageListView;
class TTocPanel;
struct BookWriteInput;
struct ProjectData;

// Step 2 "2. 导入素材 ": the material (a text file, or a picture folder for a comic), the import
// options, and the page panel pnl_show behind "更多设置": the tool strip, the page list with its
// moves, the page editor or the picture, and the property tab "页码和目录" of the selected page
// (contents page and title, hidden page number, title page). The step shows and edits the page
// list it is given; the actions it offers belong to the window and are looked up by name.
class TStepMaterial : public QWidget
{
    Q_OBJECT
public:
    using ActionLookup = std::function<QAction*(const char* name)>;
    TStepMaterial(
        TPageList& list, TPageListModel* model, const ActionLookup& action, QWidget* parent = nullptr);

    QString MaterialText() const; // edt_txtfile
    void SetMaterialText(const QString& path);
    QString MaterialFolder() const; // edt_PicPath
    void SetMaterialFolder(const QString& path);
    bool AutoMakeIndex() const;
    bool ParaRule() const;
    bool AutoInnerCovers() const;
    bool ActualFont() const;
    // Shows the controls of the book kind.
    void ApplyBookType(BookKind kind);
    BookKind Kind() const { return m_kind; }

    void FillInput(BookWriteInput& input) const;
    void FillProject(ProjectData& data) const;
    void StoreSettings() const;

    TPageListView* List() const { return m_listView; }
    TPageEditor* Editor() const { return m_editor; }
    TTocPanel* TocPanel() const { return m_toc; }
    int SelectedIndex() const;
    bool PagePanelShown() const;
    void ShowPagePanel();
    void ShowTocPanel();

    // After the list changed outside the step: the model, the selection (clamped), the TOC panel
    // and the shown page follow.
    void ListChanged(int select);
    // Selects and shows the entry; false when the page on show keeps the selection (its
    // contents title is empty).
    bool SelectEntry(int index);
    // Shows the selected page in the editor or as a picture, and its properties.
    void ShowSelectedPage();
    void ClearPicture();
    // "保存修改": the editor's page, cut to the grid, back into the page texts.
    void SaveEditedPage();
    // "是否目录页  (空格键)": toggles the selected page's contents mark.
    void ToggleTocMark();
    void SetPreviewChecked(bool on);

signals:
    void materialChosen(const QString& path);
    void combineRequested();
    // The shown page or its state changed: the window refreshes its actions.
    void pageShown();
    // A double click on the list or the picture: "修改".
    void editRequested();
    void previewToggled(bool on);
    // A picture page was shown (for the picture window).
    void pictureShown(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStrip();
    QWidget* buildPagePanel();
    QWidget* buildPropertyTab();
    void ShowPicture(const QString& path);
    void ShowProperties();
    void PropertyChanged(int index);
    // The selection is leaving a contents page whose title is empty: the user is told, and the
    // selection and the focus go back to that page's title. True when held.
    bool HoldEmptyTocTitle();

    TPageList& m_list;
    TPageListModel* m_model;
    ActionLookup m_action;
    BookKind m_kind = BookKind::Novel;
    QString m_shownPicture;
    // The file, its state and the size the picture box shows it at; empty when it shows none.
    QByteArray m_shownKey;
    bool m_settingProperties = false;
    // The page whose properties the controls show: typing in the title edit changes this page
    // and no other. -1 after the list changed under it.
    int m_propertyPage = -1;
    // Counts the pages shown, so that a list change whose selection showed the page does not
    // read its picture a second time.
    int m_pageShows = 0;
    bool m_emptyTitleSaid = false; // the empty title was refused on leaving the edit just now
    bool m_returningToTitle = false;

    // The material's paths as the file system spells them; the edits show them as the user
    // reads them (a name of GBK bytes in its characters).
    QString m_materialText;
    QString m_materialFolder;
    QLineEdit* edt_txtfile = nullptr;
    QLineEdit* edt_PicPath = nullptr;
    QPushButton* btn_importText = nullptr;
    QPushButton* btn_combineText = nullptr;
    QPushButton* spd_picpath = nullptr;
    QCheckBox* chk_AutoMakeIndex = nullptr;
    QCheckBox* chk_ParaRule = nullptr;
    QCheckBox* chk_AutoCover2 = nullptr;
    QComboBox* cmb_picshowstyle = nullptr;
    QCheckBox* chk_picturn = nullptr;
    QPushButton* btn_more = nullptr;
    QWidget* pnl_show = nullptr;
    TPageListView* m_listView = nullptr;
    QLabel* lab_dragHint = nullptr;
    TPageEditor* m_editor = nullptr;
    QScrollArea* scr_picture = nullptr;
    QLabel* img_page = nullptr;
    QCheckBox* chk_realSize = nullptr;
    QCheckBox* chk_preview = nullptr;
    QLabel* lab_line = nullptr;
    QCheckBox* chk_ActualFont = nullptr;
    QCheckBox* chk_readonly = nullptr;
    QTabWidget* pgc_property = nullptr;
    QCheckBox* chk_isIndex = nullptr;
    QLineEdit* edt_indextitle = nullptr;
    QCheckBox* chk_HidePgNum = nullptr;
    QCheckBox* chk_IsHeadpage = nullptr;
    TTocPanel* m_toc = nullptr;
};
