#pragma once

#include "ansistring.h"
#include "makercovers.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TFrm_Music;
struct BookWriteInput;
struct ProjectData;

// Step 3 "3. 设定书籍 ": the book's fields (category, title, writer, maker, summary) and, behind
// "更多设置 >>", the groups "书籍更多", "书页" (page header, page numbers, ruled lines, paper and
// wallpaper) and "背景音乐". The controls carry the object names of the book's columns.
class TStepBook : public QWidget
{
    Q_OBJECT
public:
    explicit TStepBook(QWidget* parent = nullptr);

    QString Title() const;
    void SetTitle(const QString& title);
    void FocusTitle();
    FrontCoverTexts CoverTexts() const;
    // Takes over the texts the cover template dialog was given.
    void SetCoverTexts(const QString& title, const QString& writer, const QString& maker);
    AnsiString Summary() const;
    void SetSummary(const QString& summary);
    // A comic shows no page header.
    void ApplyBookType(bool novel);

    void FillInput(BookWriteInput& input) const;
    void FillProject(ProjectData& data) const;
    void StoreSettings() const;

    void SetDefaultPaper();
    void ShowPaperPreview(const QString& file);
    // The music dialog once "设定..." made it; null before.
    TFrm_Music* MusicDialog() const { return m_music; }
    // Empties the music list (a new project).
    void ClearMusic();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPagesGroup();
    // Runs load now when the step shows, else once it is shown: decoding the previews of a step
    // not yet opened held up the window's start.
    void whenShown(std::function<void()> load);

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
    QCheckBox* chk_NotUseWallpaper = nullptr;
    QLineEdit* Edt_paper = nullptr;
    QLineEdit* edt_wallpaper = nullptr;
    QLabel* img_paper = nullptr;
    QLabel* Img_wallpaper = nullptr;
    QListWidget* lst_m = nullptr;
    TFrm_Music* m_music = nullptr; // created once on first use, kept until the window goes
    std::vector<std::function<void()>> m_pendingPreviews;
};
