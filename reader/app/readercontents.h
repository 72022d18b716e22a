#pragma once

// The reader's table of contents: the panel pnl_index, the index templates and their style menu,
// the entries' actions, and the text view's "设置为目录标题". The window says where the panel stands
// and includes the actions in its collection.

#include "actioncollection.h"
#include "indextemplates.h"

#include <QObject>
#include <QRect>

#include <functional>

class QAction;
class QWidget;
class TBookDocument;
class TIndexPanel;
class TPageView;
struct Tpagereco;

class TReaderContents : public QObject
{
    Q_OBJECT
public:
    // window: owns the actions (their keys work in it) and is the parent of the panel; none of
    // the three is owned, all outlive this object. The templates are read from "index/" of the
    // application folder.
    TReaderContents(TBookDocument& document, TPageView* view, QWidget* window);

    // "AIndex", "ANewIndex", "ANewIndex2", "AEditIndex", "AGotoIndex", "ADeleteIndex".
    const TActionCollection& Actions() const { return m_actions; }
    QAction* Action(const char* name) const { return m_actions.Action(name); }

    // Where the panel opens, in the window: over the left-hand page, or over the single page.
    std::function<QRect()> panelPlace;

    // "目录": the panel opened on the book's style, or put away.
    void Toggle();
    void Hide();
    // An open panel placed again, after the window was laid out anew.
    void Place();
    // The list's current row while the panel shows, else -1.
    int SelectedRow() const;
    int Count() const;

private:
    // The template n with its header on the panel (the built-in one for n out of range).
    void SetIndexStyle(int n);
    // The open book's own template.
    void SetBookIndexStyle();
    // A choice of the style menu, kept in the book.
    void SelectIndexStyle(int n);
    void AddTocEntry(const QString& proposal, bool renameWhenPresent);
    void EditEntry();
    void DeleteEntry();
    void GotoEntry();
    void SetTitleFromText(const QString& selection);
    QString InputTocTitle(Tpagereco& entry, const QString& proposal);
    void ShowItems();

    TBookDocument& m_document;
    TPageView* m_view;
    TActionCollection m_actions;
    TIndexPanel* pnl_index = nullptr;
    TIndexTemplateList m_indexTemplates;
};
