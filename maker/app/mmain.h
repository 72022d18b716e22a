#pragma once

// TFrm_makermain: Bindra's main window. It holds the four steps of the wizard (type, material,
// book, finish), the page list they show, the menus and the action table (ANew ... APreview),
// the keys that work by focus, the hand-off receiver, and the close that removes only this
// process's work files. The steps' controls are found by their object names.

#include "actioncollection.h"
#include "makerbatch.h"
#include "makercovers.h"
#include "materialimport.h"
#include "pagelist.h"
#include "skintemplates.h"

#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class HandOffServer;
class QAction;
class QMenuBar;
class QTabWidget;
class QTimer;
class TPageListModel;
class TFrm_find;
class Tfrm_preview;
class TStepBook;
class TStepFinish;
class TStepMaterial;
class TStepType;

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
    // "要重新装入吗？"); No leaves the list, the fields and the type as they were. A material that gave
    // pages is reported to the file TAVIO_MAKER_IMPORT_LOG names (process tests).
    void OpenMaterial(const QString& path);
    // Rebuilds the page list from the current material, without asking. keepChosenCover: a cover
    // picture the user chose stays the cover (the layout changed, not the book).
    bool ReloadMaterial(bool keepChosenCover = false);
    // Writes the book (or the preview) from the list and the wizard's values.
    bool MakeBook(bool preview);

    // The hand-off receiver: raises the window (and the modal boxes up over it), then acts as
    // DecideHandOff says. One that arrives while the window pages or writes, or while a modal box
    // is up, is kept, and acted on once the work is done and the last box has closed.
    void HandOffReceived(int code, const AnsiString& text);
    // Listens for hand-offs as the maker; false when another maker answers.
    bool ListenForHandOffs();

    void ApplyBookType();
    void GoToStep(int step);
    int CurrentStep() const;
    void UpdatePageActions();

    // The current project name (a path; empty at start).
    QString ProjectName() const { return m_projectName; }

    TPageList& PageList() { return m_list; }
    TMakerCovers& Covers() { return m_covers; }
    bool Busy() const { return m_busy; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OfferKeptHandOffsLater();
    void OfferKeptHandOffs();
    void FormCreate();
    void buildActions();
    void buildMenus();
    void connectPageControl();
    void connectSteps();
    void ListChanged(int select);
    void Rad_makeTypeClick(int id);
    void PageControlChanged(int step);
    void StoreMakerUiSettings();
    bool FormCloseQuery();
    BookKind CurrentKind() const;
    int SelectedIndex() const;
    bool ListKey(QKeyEvent* key);

    // "重新装入": asks first when the list has pages.
    bool AReLoadExecute();
    // The project file: "新建", "保存", "另存...".
    void ANewExecute();
    bool ASaveExecute();
    bool ASaveasExecute();
    // Empties every edit of the book, memo (but the tips) and list of the window and removes the
    // shown picture; the page texts, the project name and the maker's own settings stay.
    void ClearProject();
    // The editor's font from "使用实际字体" and its right edge from the page format.
    void SetEditorFont();
    // "文字": the font and layout dialog.
    void AFontTextExecute();

    void ACoverExecute();
    void ACoverTemplateExecute();
    void ACover2Execute();
    void ARefreshCoverExecute();
    void AReSetCover2Execute();
    void AEditExecute();
    void AInsertPicExecute();
    void AInsertColorPageExecute();
    void ADeletePageExecute();
    void AEditWithAppExecute();
    void AFindExecute();
    void ShowPreviewWindow(bool on);
    void ClosePreviewWindow();
    bool SaveProjectTo(const QString& path);

    bool m_batch = false;
    bool m_busy = false; // paging or writing
    // Hand-offs that came while the window was busy or a modal box was up, oldest first.
    std::vector<std::pair<int, AnsiString>> m_keptHandOffs;
    bool m_closing = false;
    int m_bookTypeIndex = 0; // the last accepted book type
    TPageList m_list;
    TPageListModel* m_model = nullptr;
    TMakerCovers m_covers;
    HandOffServer* m_handOff = nullptr;
    // The find window and the picture window: children made on first use, kept until the window
    // goes; closing only hides them.
    TFrm_find* m_find = nullptr;
    Tfrm_preview* m_preview = nullptr;
    QString m_projectName;
    PagingGrid m_grid; // of the last paging: the editor marks lines past it
    QStringList m_leftOutPictures; // what the last picture-folder import left out
    // The last paging's pages, compressed on every core while the user goes on; a page edited
    // since is compressed again as the book is written.
    std::shared_ptr<const TCompressedTexts> m_compressedTexts;
    QColor m_lastPageColour = Qt::white; // the colour page dialog starts from the last choice
    TActionCollection m_actions { this }; // tests find the actions by name
    QMenuBar* m_menuBar = nullptr;
    QTabWidget* PageControl1 = nullptr;
    TStepType* m_stepType = nullptr;
    TStepMaterial* m_stepMaterial = nullptr;
    TStepBook* m_stepBook = nullptr;
    TStepFinish* m_stepFinish = nullptr;
    QAction* m_prevStep = nullptr;
    QAction* m_nextStep = nullptr;
    QAction* m_glentaMenu = nullptr;
};
