#pragma once

#include "actioncollection.h"
#include "handoff.h"
#include "skintemplates.h"
#include "textertools.h"

#include <QPlainTextEdit>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;
class Tfrm_Combinermain;

// The editor: plain text only, also when pasting from a program that offers rich text.
class TTextEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TTextEditor(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

// Where the merged text of the insert command goes: a radio group and "确定".
class Tfrm_Insertquery : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit Tfrm_Insertquery(QWidget* parent = nullptr);

    QRadioButton* rb_last = nullptr;
    QRadioButton* rb_current = nullptr;
    QRadioButton* rb_first = nullptr;
    QPushButton* Btn_ok = nullptr;

    TextLineTools::InsertPlace Place() const;
};

// How many blanks go in front of each paragraph: 1..20, preset to 4.
class TFrm_inputSpace : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_inputSpace(QWidget* parent = nullptr);

    QSpinBox* spin_count = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_cancel = nullptr;
};

// The text tool's main window: one plain-text file at a time, with find and replace, the
// line-by-line clean-up tools, and insertion of further files merged in the combiner window.
class TFrm_Textermain : public TFrm_SkinTemp
{
    Q_OBJECT
public:
    explicit TFrm_Textermain(QWidget* parent = nullptr);
    ~TFrm_Textermain() override;

    // Starts serving hand-offs from later starts; false when another instance already listens.
    bool ListenForHandOffs();

    // Opens the path given on the command line or by a hand-off: nothing when it names no file;
    // another file than the current one is opened after the save question.
    void OpenPath(const QString& path);
    // Loads the file into the editor (unmodified). False, after "打开文件出错", when it cannot be read.
    bool LoadFile(const QString& path);

    enum class SaveAnswer {
        Proceed, // unmodified, or saved
        Declined, // the user chose not to save
        NotSaved, // the user chose to save, but it was cancelled or failed
    };
    SaveAnswer AskSaveQuestion();

    QString CurrentPath() const { return m_path; }
    bool Modified() const;
    QString OpenFolder() const { return m_openFolder; }

    // Test seams for the tool's own dialogs; by default the dialogs are shown.
    std::function<std::optional<int>()> AskIndentCount;
    std::function<TextLineTools::InsertPlace()> AskInsertPlace;
    std::function<bool(Tfrm_Combinermain& dialog)> RunInsertDialog;

    QMenuBar* MainMenu = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* tbtn_delete = nullptr;
    QToolButton* tbtn_insert = nullptr;
    QWidget* pnl_search = nullptr;
    QComboBox* cmb_find = nullptr;
    QComboBox* cmb_rpl = nullptr;
    QCheckBox* chk_findcase = nullptr;
    TTextEditor* Editor = nullptr;
    QMenu* pm_editor = nullptr;

    void AOpenfileExecute();
    // True when the text was written (or there was nothing to write).
    bool ASaveExecute();
    bool ASaveasExecute();
    void AResetExecute();
    void AClearExecute();
    void AFindExecute();
    // True when a match was found and selected.
    bool FindNext(bool forward);
    void AReplaceExecute();
    void AReplaceAllExecute();
    void AParaSetupExecute();
    void ADeleEmptyLineExecute();
    void ADeleLineExecute(TextLineTools::PhraseMode mode);
    void AInsertSpaceLineExecute();
    void AInsertSpaceExecute();
    void AHtmltoTextExecute();
    void AInsertTextExecute();
    void AWordwrapExecute();
    void AStayontopExecute();
    void AtransparentExecute();
    void ABoutExecute();
    void ADoMakerExecute();

    // The status line for the editor's caret and selection.
    void UpdateStatus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildActions();
    void buildMenus();
    QWidget* buildSearchPanel();
    void connectEditor();
    void updateCaption();
    // The status line; the byte count is redone first when recount is set and the text changed.
    void showStatus(bool recount);
    // Replaces the whole text as one undoable step; the text counts as modified.
    void replaceEditorText(const QString& text);
    bool writeFile(const QString& path);
    void tellMaker(const QString& path);
    void handOffReceived(int code, const AnsiString& text);

    // The window's actions; tests find them by name. The handles below are the window's own.
    TActionCollection m_actions { this };
    QAction* AOpenfile = nullptr;
    QAction* ASave = nullptr;
    QAction* ASaveas = nullptr;
    QAction* AReset = nullptr;
    QAction* AQuit = nullptr;
    QAction* AUndo = nullptr;
    QAction* ARedo = nullptr;
    QAction* ACut = nullptr;
    QAction* ACopy = nullptr;
    QAction* APaste = nullptr;
    QAction* ASelectAll = nullptr;
    QAction* AClear = nullptr;
    QAction* AFind = nullptr;
    QAction* AFindNext = nullptr;
    QAction* AFindPrev = nullptr;
    QAction* AReplace = nullptr;
    QAction* AReplaceAll = nullptr;
    QAction* AParaSetup = nullptr;
    QAction* ADeleEmptyLine = nullptr;
    QAction* ADeleLineSub = nullptr;
    QAction* ADeleLineStart = nullptr;
    QAction* AInsertSpaceLine = nullptr;
    QAction* AInsertSpace = nullptr;
    QAction* AHtmltoText = nullptr;
    QAction* AInsertText = nullptr;
    QAction* AWordwrap = nullptr;
    QAction* AStayontop = nullptr;
    QAction* Atransparent = nullptr;
    QAction* AHome = nullptr;
    QAction* ABout = nullptr;
    QAction* ADoMaker = nullptr;

    QString m_path;
    QString m_openFolder;
    qsizetype m_byteCount = 0; // GBK bytes of the editor text as saved
    bool m_byteCountStale = true;
    QTimer* m_recountTimer = nullptr;
    HandOffServer m_handOff;
};

// "*.txt;*.html;*.htm;*.asp" for the open and insert dialogs.
QString TexterOpenFilter();
