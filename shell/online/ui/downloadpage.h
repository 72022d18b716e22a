#pragma once

#include "actioncollection.h"
#include "chapterdownload.h"
#include "searchmodel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The shell's download page: the download list of books (LV_S), the chapters of the book that
// downloads (LV_D, with progress) or of another book (LV_C), the chapter viewer and the actions
// on the downloaded text. The page owns its books and its download manager.
class TDownloadPage : public QWidget
{
    Q_OBJECT
public:
    TDownloadPage(const OnlineSettingsSource& source, const QString& appFolder, QWidget* parent = nullptr);
    TDownloadPage(const TOnlineBookSettings& settings, const QString& appFolder, QWidget* parent = nullptr);
    ~TDownloadPage() override;

    // Takes the book chosen in the search dialog: a book of the list with the same address
    // (case-blind) is selected, else the copy is appended; then its download starts.
    void AdoptBook(std::unique_ptr<TSearchObj> chosen, const QString& keyword);
    void StartBookDownload(TSearchObj* book);
    // Stops the selected book when it is the one downloading.
    void StopBookDownload();
    TSearchObj* FindDownloadBook(const AnsiString& url) const;
    TSearchObj* SelectedBook() const;
    QString DownloadedTextPath() const;
    // True when the program may close: asks while chapters are still downloading, then stops them.
    bool ConfirmStopDownloads();

    void BookClicked();
    void ShowChapter(QTreeWidgetItem* row);
    void NextChapter(int step); // +1 "下一章", -1 "上一章"

    TChapterDownloader* Downloader() const { return m_downloader.get(); }
    qsizetype BookCount() const { return qsizetype(m_books.size()); }
    // How the text file is opened with the desktop's default program; tests replace it.
    std::function<bool(const QString& path)> OpenFileWithDesktop;

    // The chapter text, which the chapter viewer dresses with its tools; always set as plain text.
    QTextEdit* SynEdit1 = nullptr;
    // The page's actions by objectName ("ADownload", "AStopDownload", "AOpendownloadbook",
    // "AMakeDownloadBook", "AOpendownloadTxt", "ASaveDownloadtxt"), for the main window's tool bar and the
    // viewer's menu.
    QAction* Action(const char* name) const { return m_actions.Action(name); }

Q_SIGNALS:
    void status(const QString& text);

private:
    // Tests find the lists, buttons and actions by objectName.
    QTreeWidget* LV_S = nullptr;
    QTreeWidget* LV_D = nullptr;
    QTreeWidget* LV_C = nullptr;
    QLabel* pnl_Chapter = nullptr;
    QPushButton* SpeedButton1 = nullptr; // 下一章
    QPushButton* SpeedButton2 = nullptr; // 上一章
    TActionCollection m_actions { this };
    QAction* ADownload = nullptr;
    QAction* AStopDownload = nullptr; // enabled while the selected book downloads
    QAction* AOpendownloadbook = nullptr;
    QAction* AMakeDownloadBook = nullptr;
    QAction* AOpendownloadTxt = nullptr;
    QAction* ASaveDownloadtxt = nullptr;

    QTreeWidgetItem* BookRow(const TSearchObj* book) const;
    QTreeWidgetItem* ChapterRow(const TSearchChapter* chapter) const;
    void SetChapterCaption(int count);
    void ShowBookState(TSearchObj* book);
    void AddDownloadChapter(TSearchObj* book, TSearchChapter* chapter);
    void ShowChapterProgress(TSearchChapter* chapter);
    void ChapterStateChanged(TSearchChapter* chapter);
    void UpdateTextActions();
    void OpenDownloadBook();
    void MakeDownloadBook();
    void OpenDownloadTxt();
    void SaveDownloadTxt();

    QString m_appFolder;
    std::unique_ptr<TChapterDownloader> m_downloader;
    std::vector<std::unique_ptr<TSearchObj>> m_books; // the rows of LV_S
};
