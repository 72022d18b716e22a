#pragma once

// "我的批注": every annotation of the open book under a node per page, with its text, writer and
// date; "转到该页" / "转到该批注" (Enter, or a double click on an annotation) asks the reader to show
// that page through visitRequested and closes. Texts from the book are shown as plain text.

#include "skintemplates.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class BookDatabase;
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
    TFrm_cm(BookDatabase& db, std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage,
        qint64 selectedId, QWidget* parent = nullptr);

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
    bool loadFailed = false;

    // Node data roles.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kPageRole = Qt::UserRole + 1; // -1: no page of the book has the id
    static constexpr int kKindRole = Qt::UserRole + 2;

signals:
    // Show page pageNumber; commentId is the annotation to select there (0: the page node).
    void visitRequested(int pageNumber, qint64 commentId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(std::function<std::optional<int>(qint64)> pageNumberOf, int shownPage, qint64 selectedId);
    void ShowDetails(QTreeWidgetItem* item);
    void Skipto();

    BookDatabase& m_db;
};
