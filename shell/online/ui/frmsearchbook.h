#pragma once

#include "actioncollection.h"
#include "onlinepages.h"
#include "searchmodel.h"
#include "skintemplates.h"

#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQvComboBox;
class TSearchBookthread;
class TSearchChapterThread;

// The search dialog: finds books by title on the book service and previews a book's chapters.
// The found books belong to the dialog and go with it; the caller copies the one it adopts
// (SelectedBookCopy). Closing the dialog ends both workers first.
class TFrm_searchBook : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // Each search and preview takes the settings as source gives them when it starts.
    TFrm_searchBook(const OnlineSettingsSource& source, QWidget* parent = nullptr);
    TFrm_searchBook(const TOnlineBookSettings& settings, QWidget* parent = nullptr);
    ~TFrm_searchBook() override;

    // The main window's search history and text; a text that is not empty is searched at once.
    void StartWith(const QStringList& history, const QString& text);
    QStringList History() const;
    QString SearchText() const;
    // A new book with the Keyword, Title and Url of the selected row; null without a selection.
    std::unique_ptr<TSearchObj> SelectedBookCopy() const;
    // The text of status panel 0 (search) or 1 (chapter preview).
    QString StatusText(int panel) const;

    void ASearchbookExecute();
    void ASearchChapterExecute();
    void AEngineExecute();

    TSearchBookthread* SearchThread() const { return m_search.get(); }
    TSearchChapterThread* PreviewThread() const { return m_preview.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tests find the controls and actions by objectName.
    TQvComboBox* cmb_Search = nullptr;
    QToolButton* spd_search = nullptr;
    QToolButton* spd_chapter = nullptr;
    QToolButton* spd_engine = nullptr;
    QTreeWidget* LV_S = nullptr;
    QTreeWidget* LV_C = nullptr;
    QLabel* pnl_book = nullptr;
    QLabel* SBar[3] = {};
    QPushButton* btn_ok = nullptr;
    QPushButton* Button3 = nullptr;
    TActionCollection m_actions { this };
    QAction* ASearchbook = nullptr;
    QAction* ASearchChapter = nullptr;
    QAction* AEngine = nullptr;

    void StartBookSearch();
    void BookSearchDone();
    void AddFoundBook(const AnsiString& title, const AnsiString& url);
    void StartChapterPreview(TSearchObj* book);
    void ChapterPreviewDone();
    void AddPreviewChapter(TSearchObj* book, const AnsiString& title, const AnsiString& url);
    void StopSearch();
    void StopPreview();
    void ClearPreview();
    void ClearBooks();
    void InsertHistory(const QString& text);
    TSearchObj* SelectedBook() const;
    void UpdateOk();

    OnlineSettingsSource m_source;
    TSearchEngines m_engines;
    std::vector<std::unique_ptr<TSearchObj>> m_books; // the rows of LV_S
    std::unique_ptr<TSearchBookthread> m_search;
    std::unique_ptr<TSearchChapterThread> m_preview;
};

// Runs the dialog modally on the main window's history and text, which take the dialog's back
// afterwards. The chosen book, copied, when the user pressed "下载" with a row selected.
std::unique_ptr<TSearchObj> ShowSearchBookDialog(
    const OnlineSettingsSource& source, QStringList& history, QString& text, QWidget* parent = nullptr);
