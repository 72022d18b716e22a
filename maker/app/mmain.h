#pragma once

// TFrm_makermain: Bindra's main window. A four-step wizard (type, material, book, finish) over
// the page list; the actions of the list, the covers, paper and wallpaper; the keys that work by
// focus; the hand-off receiver; and the close that removes only this process's work files.

#include "makerbatch.h"
#include "makercovers.h"
#include "materialimport.h"
#include "pagelist.h"
#include "skintemplates.h"

#include <QHash>
#include <QString>

class HandOffServer;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class TPageListModel;
class TPageListView;
class TTocPanel;
class TFrm_Music;
class TFrm_find;
class TPageEditor;
class Tfrm_preview;
class QListWidget;

// The questions that protect the page list.
inline constexpr char kMsgReloadAsk[] = "要重新装入吗？";
inline constexpr char kMsgTypeChangeAsk[] = "如果改变书籍类型，将清除已有的全部书页，继续吗？ ";
inline constexpr char kMsgClearAllTocAsk[] = "清除全部的目录吗？ ";
inline constexpr char kMsgEmptyAsk[] = "要清空全部书页吗？";

class TFrm_makermain : public TFrm_SkinTemp
{
    Q_OBJECT
public:
    // batch: made for one "noshowapp" book; closing asks nothing.
    explicit TFrm_makermain(bool batch = false, QWidget* parent = nullptr);
    ~TFrm_makermain() override;

    // Imports the material at path (a text, web page, Word file or a folder of pictures) on step 2.
    // With pages in the list it first asks (the book-type question when the type changes, else
    // "要重新装入吗？"); No leaves the list, the fields and the type as they were.
    void OpenMaterial(const QString& path);
    // Rebuilds the page list from the current material, without asking.
    bool ReloadMaterial();
    // "重新装入": asks first when the list has pages.
    bool AReLoadExecute();
    // Writes the book (or the preview) from the list and the wizard's values.
    bool MakeBook(bool preview);

    // The hand-off receiver: raises the window, then acts as DecideHandOff says.
    void HandOffReceived(int code, const AnsiString& text);
    // Listens for hand-offs as the maker; false when another maker answers.
    bool ListenForHandOffs();

    void ApplyBookType();
    void SetDefaultPaper();
    void ShowPaperPreview(const QString& file);
    void GoToStep(int step);
    int CurrentStep() const;
    void UpdatePageActions();

    // The project file: the current project name (a path; empty at start), "新建", "保存", "另存...".
    QString ProjectName() const { return m_projectName; }
    void ANewExecute();
    bool ASaveExecute();
    bool ASaveasExecute();
    // Empties every edit, memo (but the tips) and list of the window and removes the shown picture;
    // the page texts and the project name stay.
    void ClearProject();
    // The editor's font from "使用实际字体" and its right edge from the page format.
    void SetEditorFont();
    // "文字": the font and layout dialog.
    void AFontTextExecute();
    // The find window and the picture window, once created; null before.
    TFrm_find* FindWindow() const { return m_find; }
    Tfrm_preview* PreviewWindow() const { return m_preview; }

    TPageList& PageList() { return m_list; }
    TMakerCovers& Covers() { return m_covers; }
    bool Busy() const { return m_busy; }
    QAction* Action(const char* name) const { return m_actions.value(QString::fromLatin1(name)); }

    // Controls the steps and tests use.
    QTabWidget* PageControl1 = nullptr;
    QButtonGroup* Rad_makeType = nullptr;
    QLabel* Lab_booktype = nullptr;
    QLineEdit* edt_txtfile = nullptr;
    QLineEdit* edt_PicPath = nullptr;
    QPushButton* btn_importText = nullptr; // "导入小说素材"
    QPushButton* spd_picpath = nullptr; // "指定图片文件夹"
    QCheckBox* chk_AutoMakeIndex = nullptr;
    QCheckBox* chk_ParaRule = nullptr;
    QCheckBox* chk_AutoCover2 = nullptr;
    QComboBox* cmb_picshowstyle = nullptr;
    QCheckBox* chk_picturn = nullptr;
    QCheckBox* chk_ActualFont = nullptr;
    QPushButton* btn_more = nullptr; // "更多设置 >>"
    QWidget* pnl_show = nullptr;
    TPageListView* ListBox1 = nullptr;
    TPageEditor* Editor = nullptr;
    QPushButton* btn_saveEditor = nullptr; // 保存修改
    QCheckBox* chk_readonly = nullptr; // 禁止修改
    QLabel* lab_line = nullptr; // the red too-long warning
    QCheckBox* chk_preview = nullptr; // 显示图片窗口
    QLabel* img_page = nullptr;
    TTocPanel* TocPanel = nullptr;
    QComboBox* cmb_cate = nullptr;
    QLineEdit* edt_booktitle = nullptr;
    QLineEdit* edt_writer = nullptr;
    QLineEdit* Edt_maker = nullptr;
    QPlainTextEdit* mem_summary = nullptr;
    QLineEdit* edt_writer2 = nullptr;
    QLineEdit* edt_drawer = nullptr;
    QLineEdit* edt_coverdrawer = nullptr;
    QLineEdit* edt_publisher = nullptr;
    QLineEdit* edt_publishdate = nullptr;
    QLineEdit* Edt_keyword = nullptr;
    QComboBox* cmb_pageheaderSHow = nullptr;
    QComboBox* cmb_pageNumberSHow = nullptr;
    QComboBox* cmb_textline = nullptr;
    QPushButton* pnl_lineColor = nullptr;
    QCheckBox* Chk_defaultpaper = nullptr;
    QPushButton* btn_paper = nullptr;
    QPushButton* btn_wallpaper = nullptr;
    QCheckBox* chk_NotUseWallpaper = nullptr;
    QLineEdit* Edt_paper = nullptr;
    QLineEdit* edt_wallpaper = nullptr;
    QLabel* img_paper = nullptr;
    QLabel* Img_wallpaper = nullptr;
    QLineEdit* edt_savepath = nullptr;
    QListWidget* lst_m = nullptr; // the background music entries
    TFrm_Music* MusicDialog() const { return m_music; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildActions();
    void buildMenus();
    QWidget* buildStepType();
    QWidget* buildStepMaterial();
    QWidget* buildStepBook();
    QWidget* buildStepFinish();
    QAction* addAction(const char* name, const QString& caption, const QString& hint,
        const QKeySequence& key = QKeySequence());
    void connectActions();
    void ShowSelectedPage();
    void SelectEntry(int index);
    void ListChanged(int select);
    void Rad_makeTypeClick(int id);
    void PageControlChanged(int step);
    void StoreMakerUiSettings();
    bool FormCloseQuery();
    BookKind CurrentKind() const;
    FrontCoverTexts CoverTexts() const;
    AnsiString Summary() const;
    bool ListKey(QKeyEvent* key);

    void ACoverExecute();
    void ACoverTemplateExecute();
    void ACover2Execute();
    void ARefreshCoverExecute();
    void AReSetCover2Execute();
    void AInsertPicExecute();
    void AInsertColorPageExecute();
    void ADeletePageExecute();
    void AEditWithAppExecute();
    void ASaveEditorExecute();
    void AFindExecute();
    void ShowPreviewWindow(bool on);
    void ClosePreviewWindow();
    bool SaveProjectTo(const QString& path);

    bool m_batch = false;
    bool m_busy = false; // paging or writing: hand-offs only raise the window
    bool m_closing = false;
    int m_bookTypeIndex = 0; // the last accepted book type
    bool m_revertingType = false;
    TPageList m_list;
    TPageListModel* m_model = nullptr;
    TMakerCovers m_covers;
    HandOffServer* m_handOff = nullptr;
    TFrm_Music* m_music = nullptr; // created once on first use, kept until the window goes
    TFrm_find* m_find = nullptr; // likewise
    Tfrm_preview* m_preview = nullptr; // likewise; closing only hides it
    QString m_projectName;
    PagingGrid m_grid; // of the last paging: the editor marks lines past it
    QHash<QString, QAction*> m_actions;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_prevStep = nullptr;
    QAction* m_nextStep = nullptr;
    QAction* m_glentaMenu = nullptr;
};
