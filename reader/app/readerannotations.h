#pragma once

// The annotations of the reader window: the page set over the shown spread, the mouse handling
// over the page box, the tool bar at the top of the page, and the list of the book's annotations.
// The window forwards its session hooks here.

#include "annotationpage.h"
#include "bookdatabase.h"

#include <QObject>
#include <QRect>

#include <memory>

class TAnnotationEditor;
class TAnnotationToolBar;
class TBookDocument;
class TBookSession;
class TPageView;
class QWidget;

class TReaderAnnotations : public QObject
{
    Q_OBJECT
public:
    // window: owns the actions (their keys work with the focus anywhere in it). In an EXE book
    // (a temporary copy) the annotations are shown but not changed.
    TReaderAnnotations(QWidget* window, TPageView* view, TBookDocument& document);
    ~TReaderAnnotations() override;

    TAnnotationPage& Page() { return m_page; }
    TAnnotationEditor* Editor() const { return m_editor; }
    TAnnotationToolBar* ToolBar() const { return m_toolbar; }

    // The session hooks.
    void LoadPageComments(); // the spread was rendered: its annotations from the book
    void CommitAnnotationEditor();
    void SaveAnnotations(); // a failed save says so and keeps the change for the next save
    void FreeAnnotationControls();
    void ResetAnnotationTool();
    // AComments: the page saved (and kept), the list, then the chosen page.
    void AComments();

    // "这本书是只读的，不能保存批注。": said once per book, when the tools are first reached for.
    static QString ReadOnlyText();

    // A widget over the top of the page box whose mouse moves count as the page's (the caption strip).
    void WatchStrip(QWidget* strip);

    // Messages go here; by default a message box.
    std::function<void(const QString&)> showMessage;
    // While the book is read aloud the tool bar does not come: the page belongs to the reading.
    std::function<bool()> readingAloud;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Message(const QString& text);
    QRect ToolBarPlace() const; // in the bar's parent
    void PlaceToolBar();
    void PaintNextSpread(QImage& spread);
    // The records of pageId as PaintNextSpread read them, while the book has not changed since.
    const std::vector<TCommentRecord>* ReadAheadOf(qint64 pageId);
    void ShowToolBarFor(QPoint viewPoint);

    TPageView* m_view;
    TBookSession& m_session;
    TAnnotationPage m_page;
    TAnnotationEditor* m_editor;
    TAnnotationToolBar* m_toolbar;
    int m_shownPageNumber = 0;
    bool m_readOnlySaid = false;
    // What the turn's pictures of the incoming spread read of its annotations, for the spread's
    // own set once the turn ends: a turn reads them once. Dropped at every use of the set.
    struct ReadAhead
    {
        bool whole = false; // read to the end without a fault
        qint64 pageId = 0;
        quint64 open = 0; // BookDatabase::openSerial
        BookDatabase::ChangeStamp stamp; // taken before the read
        std::vector<TCommentRecord> records;
    };
    ReadAhead m_readAhead;
};
