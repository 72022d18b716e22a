#pragma once

// TFrm_search ("查找"): finds a word in every page of the open book and lists the pages; a
// result shows its page and the dialog stays. Made once and kept, so the words typed and the
// last results stay for the next time.

#include "booksearch.h"
#include "skintemplates.h"

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

class TFrm_search : public TFrm_SkinDlgTemp
{
public:
    TFrm_search(QWidget* parent, TBookSession& session);

    void Btn_findClick();
    void ListBox1DblClick();
    bool searching() const { return m_searching; }
    const QList<TSearchResult>& results() const { return m_results; }
    // Shows the page with this page number (ShowPage).
    std::function<void(int pageNumber)> onGoto;

    QComboBox* cmb_search = nullptr;
    QPushButton* Btn_find = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QMenu* pop_goto = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBookSession& m_session;
    QList<TSearchResult> m_results;
    bool m_searching = false;
};
