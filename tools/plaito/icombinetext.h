#pragma once

#include "actioncollection.h"
#include "combinetext.h"
#include "skintemplates.h"

#include <optional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolBar;
class TQvListBox;

// The combiner window: an ordered list of text and web files on the left, the preview of the
// selected one on the right, and the commands that merge the list for the maker or into a file
// opened in the text tool. The text tool shows the same window as its insert dialog
// (SetupAsInsertDialog), then merges the list the user confirmed.
class Tfrm_Combinermain : public TFrm_SkinTemp
{
    Q_OBJECT
public:
    explicit Tfrm_Combinermain(QWidget* parent = nullptr);
    ~Tfrm_Combinermain() override;

    // The folder the add dialog starts in; empty: the dialog's own choice.
    void SetStartFolder(const QString& folder) { m_startFolder = folder; }
    QString StartFolder() const { return m_startFolder; }

    // The full paths in merge order (duplicates allowed).
    QStringList Files() const { return m_files; }
    void SetFiles(const QStringList& files);

    // The dialog form: caption "插入文本", the OK/Cancel panel, no status bar, no minimise button;
    // the files sorted by name fill the list.
    void SetupAsInsertDialog(const QStringList& files, const QString& addFolder);

    // Merges this window's list with the info pop-up showing progress (closed afterwards, also
    // after a failure).
    MergeResult MergeList();

    void SelectEntry(int index);
    int SelectedIndex() const;

    // Updates the enabled states, and clears the preview while nothing is selected.
    void UpdateActions();

    // Shows the entry's path and text; "打开出错。" when it cannot be read.
    void PreviewEntry(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void refillList(int select);
    void moveSelected(int to);
    void clearPreview();
    // Previews the selected entry and updates the actions.
    void showSelection();

    QStringList m_files;
    QString m_startFolder;
    bool m_dialogMode = false;
    bool m_refilling = false;

    // Tests find the controls and actions by objectName.
    QToolBar* ToolBar1 = nullptr;
    TQvListBox* ListBox1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLabel* pnl_title = nullptr;
    QPlainTextEdit* Editor_c = nullptr;
    QWidget* Pnl_btn = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_cancel = nullptr;

    QAction* AAdd = nullptr;
    QAction* ARemove = nullptr;
    QAction* AMoveUp = nullptr;
    QAction* AMoveDown = nullptr;
    QAction* AMoveFirst = nullptr;
    QAction* AMovelast = nullptr;
    QAction* AEmpty = nullptr;
    QAction* ACombineDomaker = nullptr;
    QAction* ACombineText = nullptr;

    void AAddExecute();
    void ARemoveExecute();
    void AMoveUpExecute();
    void AMoveDownExecute();
    void AMoveFirstExecute();
    void AMovelastExecute();
    void AEmptyExecute();
    void ACombineDomakerExecute();
    void ACombineTextExecute();

    TActionCollection m_actions { this };
};

// Asks for a line of text in the skinned prompt, preset with preset; nullopt when cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& prompt, const QString& preset);
