#pragma once

// "我的批注": every annotation of the open book under a node per page, with its text, writer and
// date; "转到该页" / "转到该批注" (Enter, or a double click on an annotation) asks the reader to show
// that page through visitRequested and closes. Texts from the book are shown as plain text.
//
// The text of the annotation selected on the reader's page can be written in the details editor
// (its node's caption follows); the reader takes it over when the dialog closes (EditedText).
// Every other annotation's text is shown read-only, so nothing typed is dropped. The hidden style
// panel Panel1 shows the chosen annotation's style and sends its boxes to the reader's style
// actions (the page's selection and the current tool's preset).

#include "ansistring.h"
#include "skintemplates.h"

#include <QIcon>
#include <QtGlobal>

#include <array>

#include <functional>
#include <optional>

class BookDatabase;
class QComboBox;
class QMenu;
class TAnnotationEditor;
class TColorCombo;
class TCommentControl;
struct TCommentPictures;
class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;

class TFrm_cm : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    // pageNumberOf: the page number of a page id (none when no page has it); shownPage: the page
    // number on screen; selectedId: the annotation selected there (0: none). Book errors are caught:
    // the tree then holds what was read.
    // pictures: the tree's icons (a page, each kind); styleTarget: where the style boxes act (none:
    // they act nowhere); editSelected: the selected annotation's text may be written here (the
    // page can be changed).
    TFrm_cm(BookDatabase& db, std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage,
        qint64 selectedId, QWidget* parent = nullptr, const TCommentPictures* pictures = nullptr,
        TAnnotationEditor* styleTarget = nullptr, bool editSelected = true);

    // The text written for the annotation selected on the page; none when it was not changed.
    std::optional<AnsiString> EditedText() const { return m_editedText; }
    // The edited text had characters GBK cannot hold, which EditedText carries as "?".
    bool EditedTextLostCharacters() const { return m_editedLostCharacters; }

    QTreeWidget* TV_A;
    QTabWidget* PageControl1;
    QTextEdit* editor;
    QLabel* lab_writer;
    QLabel* lab_date;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QLineEdit* Edit1;
    QPushButton* Button5;
    QAction* ASkipto;
    QMenu* Pop_editor; // "剪切", "复制", "粘贴", "全选" on the details editor
    QWidget* Panel1; // hidden
    TColorCombo* ColorCmb;
    TColorCombo* ColorCmb_Pen;
    QComboBox* Cmb_LineSize;
    QComboBox* Cmb_LineStyle;
    QComboBox* Cmb_CmAlpha;
    bool loadFailed = false;

    // Node data roles.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kPageRole = Qt::UserRole + 1; // -1: no page of the book has the id
    static constexpr int kKindRole = Qt::UserRole + 2;
    static constexpr int kPageIdRole = Qt::UserRole + 3;

signals:
    // Show page pageNumber; commentId is the annotation to select there (0: the page node).
    void visitRequested(int pageNumber, qint64 commentId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage, qint64 selectedId);
    void BuildStylePanel(QWidget* parent);
    void ShowDetails(QTreeWidgetItem* item);
    void ShowStyle(const TCommentControl* shown);
    void EditorChange();
    void Skipto();

    BookDatabase& m_db;
    TAnnotationEditor* m_styleTarget;
    qint64 m_selectedId;
    bool m_editSelected;
    std::optional<AnsiString> m_editedText;
    bool m_editedLostCharacters = false;
    bool m_showing = false; // the editor is being filled: its changes are not the user's
    QIcon m_pageIcon;
    std::array<QIcon, 8> m_kindIcons;
};
