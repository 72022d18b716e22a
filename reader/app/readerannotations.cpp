#include "readerannotations.h"

#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "bookdocument.h"
#include "booksession.h"
#include "commentstore.h"
#include "frmcm.h"
#include "messagebox.h"
#include "pageview.h"
#include "settings.h"

#include <QEvent>
#include <QMouseEvent>

TReaderAnnotations::TReaderAnnotations(QWidget* window, TPageView* view, TBookDocument& document)
    : QObject(view)
    , m_view(view)
    , m_session(document.Session())
    , m_page(LoadCommentPictures(GetAppFolder()))
{
    m_editor = new TAnnotationEditor(view, m_page, window);
    // Beside the page box, over the strips that lie on its top edge.
    m_toolbar = new TAnnotationToolBar(
        *m_editor, m_page.Pictures(), view->parentWidget() ? view->parentWidget() : view);
    m_toolbar->hide();
    m_editor->database
        = [this]() -> BookDatabase* { return m_session.db.isOpen() ? &m_session.db : nullptr; };
    m_editor->toolbarHeight = [this] { return ToolBarPlace().height(); };
    m_editor->hostBusy = [this] {
        return m_view->toolMode() != vtNone || m_view->cornerBusy() || m_view->textModeShown()
            || m_view->busy();
    };
    m_editor->showMessage = [this](const QString& text) { Message(text); };
    connect(m_editor, &TAnnotationEditor::toolChanged, this, [this](int kind) {
        m_view->setAnnotationToolActive(kind != ckNone);
        if (kind != ckNone)
            PlaceToolBar();
    });
    connect(m_editor, &TAnnotationEditor::listRequested, this, &TReaderAnnotations::AComments);
    connect(m_editor, &TAnnotationEditor::styleShown, this,
        [this] { m_view->setAnnotationSelected(m_page.Selected() != nullptr); });
    // Hiding or showing the style boxes sizes the bar to its buttons: it stays at the right.
    connect(m_toolbar->TB_Ctrl, &QAction::triggered, this, [this] {
        if (m_toolbar->isVisible())
            PlaceToolBar();
    });
    // A turn by key leaves the pointer where it was: on the cover or a single page, where no tool
    // draws, the bar goes.
    connect(view, &TPageView::pageShown, this, [this](int position) {
        if (m_toolbar->isVisible() && (position < 2 || !m_view->doublePage()))
            m_toolbar->hide();
    });
    view->installEventFilter(this);
    view->nextSpreadPainter = [this](QImage& spread) { PaintNextSpread(spread); };

    // The page set, the tool and the editor belong to the open book's page: what is typed is
    // committed before the page is saved, and nothing of the book stays once it is closed.
    connect(&document, &TBookDocument::bookClosing, this, [this] { CommitAnnotationEditor(); });
    connect(&document, &TBookDocument::bookClosed, this, [this] {
        m_readAhead = {};
        m_page.Free(false);
        m_editor->ResetTool();
        m_editor->PageChanged();
        m_toolbar->hide();
    });
    connect(&document, &TBookDocument::bookOpened, this, [this, &document] {
        m_page.SetExeBookMode(document.ExeBookMode());
        // A book that cannot keep annotations offers no tool: nothing is drawn to be lost.
        m_page.SetReadOnly(!document.Writable());
        m_readOnlySaid = false;
    });
}

void TReaderAnnotations::PaintNextSpread(QImage& spread)
{
    // The page the hand turn uncovers, with its annotations; the shown spread's set stays as it is.
    if (!m_session.db.isOpen() || !m_session.PageRows())
        return;
    try {
        if (!m_session.db.hasTable("Comments"))
            return;
        const qint64 pageId = m_session.GetPageId();
        const int position = m_view->navigator().position();
        const std::vector<TCommentRecord>* records = ReadAheadOf(pageId);
        if (!records) {
            // Kept for the spread's own set once the turn ends on this page.
            m_readAhead = {};
            m_readAhead.pageId = pageId;
            m_readAhead.open = m_session.db.openSerial();
            m_readAhead.stamp = m_session.db.changeStamp();
            try {
                ReadPageCommentRecords(m_session.db, pageId,
                    [this](const TCommentRecord& record) { m_readAhead.records.push_back(record); });
                m_readAhead.whole = true;
            } catch (const BookDbError&) {
                // What was read before the fault is drawn; the spread's set reads the page again.
            }
            records = &m_readAhead.records;
        }
        TAnnotationPage next(m_page.Pictures());
        next.LoadRecords(*records, pageId, position, m_view->zoom(), &spread, true);
        next.Free(false);
    } catch (const std::exception&) {
    }
}

const std::vector<TCommentRecord>* TReaderAnnotations::ReadAheadOf(qint64 pageId)
{
    if (!m_readAhead.whole || m_readAhead.pageId != pageId || !m_session.db.isOpen()
        || m_readAhead.open != m_session.db.openSerial() || m_readAhead.stamp != m_session.db.changeStamp())
        return nullptr;
    return &m_readAhead.records;
}

TReaderAnnotations::~TReaderAnnotations()
{
    // Both work on the page set, which goes with this.
    delete m_toolbar;
    delete m_editor;
}

void TReaderAnnotations::Message(const QString& text)
{
    if (showMessage)
        showMessage(text);
    else
        ::ShowMessage(text);
}

void TReaderAnnotations::LoadPageComments()
{
    if (!m_session.db.isOpen() || !m_session.PageRows() || !m_view->doublePage())
        return;
    qint64 pageId = 0;
    try {
        pageId = m_session.GetPageId();
    } catch (const std::exception&) {
        return;
    }
    m_page.Free(false);
    auto* bitmap = const_cast<QImage*>(&m_view->ShownSpread());
    // A new layout of the view: the tools' pens follow the zoom (the annotations are read anew).
    if (m_page.Zoom() != m_view->zoom())
        m_page.Presets().ScaleCommentStylePens(m_view->zoom());
    bool stored = false;
    try {
        stored = m_session.db.hasTable("Comments");
    } catch (const std::exception&) {
    }
    if (!stored) {
        // A book without the table has no annotations and can keep none: the page shows as it is.
        m_page.Reset(pageId, m_view->navigator().position(), m_view->zoom(), bitmap, false);
        m_editor->PageChanged();
        return;
    }
    const int position = m_view->navigator().position();
    const std::vector<TCommentRecord>* readAhead = nullptr;
    try {
        readAhead = ReadAheadOf(pageId);
    } catch (const BookDbError&) {
    }
    const TCommentLoadResult result = readAhead
        ? m_page.LoadRecords(*readAhead, pageId, position, m_view->zoom(), bitmap, true)
        : m_page.Load(m_session.db, pageId, position, m_view->zoom(), bitmap, true);
    m_readAhead = {};
    m_editor->PageChanged();
    if (!result.ok)
        Message(FromAnsi(TAnnotationPage::LoadErrorText()));
    m_view->update();
}

void TReaderAnnotations::CommitAnnotationEditor()
{
    m_editor->HideCommentMemo();
}

void TReaderAnnotations::SaveAnnotations()
{
    if (!m_session.db.isOpen() || m_page.Controls().IsEmpty())
        return;
    if (!m_page.Save(m_session.db))
        Message(FromAnsi(TAnnotationPage::SaveErrorText()));
}

void TReaderAnnotations::FreeAnnotationControls()
{
    // The spread is rendered anew before it shows again, and the outgoing spread keeps its
    // annotations in the page-turn pictures: nothing to put back.
    m_page.Free(false);
    m_editor->PageChanged();
}

void TReaderAnnotations::ResetAnnotationTool()
{
    m_editor->ResetTool();
}

void TReaderAnnotations::AComments()
{
    if (!m_session.db.isOpen())
        return;
    CommitAnnotationEditor();
    SaveAnnotations();
    const TCommentControl* sel = m_page.Selected();
    BookDatabase& db = m_session.db;
    auto pageNumberOf = [&db](qint64 pageId) -> std::optional<int> {
        const BookValue v = db.scalar(
            "select pagenumber from pages where id = :id", { { "id", BookValue::fromInt(pageId) } });
        if (v.isNull())
            return std::nullopt;
        return v.asInt();
    };
    const qint64 selectedId = sel ? sel->Id() : 0;
    TFrm_cm dialog(db, pageNumberOf, m_view->navigator().CurrentRowPageNumber(), selectedId, m_view->window(),
        &m_page.Pictures(), m_editor, m_page.CanEdit());
    int page = -1;
    qint64 id = 0;
    connect(&dialog, &TFrm_cm::visitRequested, this, [&page, &id](int p, qint64 commentId) {
        page = p;
        id = commentId;
    });
    dialog.exec();
    // The text written in the list for the selected annotation, kept before any other page shows.
    TCommentControl* edited = m_page.Selected();
    const std::optional<AnsiString> text = dialog.EditedText();
    if (text && edited && selectedId != 0 && edited->Id() == selectedId && m_page.CanEdit()) {
        edited->Erase();
        edited->Comment().SetContext(*text);
        edited->Paint();
        if (!m_page.SaveComment(db, *edited))
            Message(FromAnsi(TAnnotationPage::SaveErrorText()));
        else if (dialog.EditedTextLostCharacters())
            Message(TAnnotationPage::LostCharactersText());
        m_view->update();
    }
    if (page < 0)
        return;
    m_view->ShowPage(page);
    if (id != 0)
        m_editor->SelectStored(id);
}

QRect TReaderAnnotations::ToolBarPlace() const
{
    // At the top of the page box, its right edge at the right page-edge strip; a box narrower than
    // the bar takes it in rows.
    const QRect box = m_toolbar->parentWidget() == m_view ? m_view->rect() : m_view->geometry();
    const QSize size = m_toolbar->SizeForWidth(box.width());
    return QRect(box.right() + 1 - size.width(), box.top(), size.width(), size.height());
}

void TReaderAnnotations::PlaceToolBar()
{
    m_toolbar->setGeometry(ToolBarPlace());
    m_toolbar->show();
    m_toolbar->raise();
}

QString TReaderAnnotations::ReadOnlyText()
{
    return QStringLiteral("这本书是只读的，不能保存批注。");
}

void TReaderAnnotations::WatchStrip(QWidget* strip)
{
    strip->setMouseTracking(true);
    strip->installEventFilter(this);
}

bool TReaderAnnotations::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        // The tool bar comes when the pointer enters the top strip over the right third of the page.
        auto* from = static_cast<QWidget*>(watched);
        const QPoint p
            = from->mapTo(m_view->window(), static_cast<QMouseEvent*>(event)->position().toPoint());
        ShowToolBarFor(m_view->mapFrom(m_view->window(), p));
    }
    return QObject::eventFilter(watched, event);
}

void TReaderAnnotations::ShowToolBarFor(QPoint p)
{
    const int strip = ToolBarPlace().height();
    if (p.y() < strip) {
        if (p.x() <= m_view->width() * 2 / 3 || !m_view->doublePage() || (readingAloud && readingAloud()))
            return;
        if (m_page.CanEdit()) {
            PlaceToolBar();
        } else if (m_page.ReadOnly() && !m_readOnlySaid && m_view->bookOpen()
            && m_view->navigator().position() >= 2) {
            m_readOnlySaid = true;
            Message(ReadOnlyText());
        }
    } else if (m_toolbar->isVisible() && m_editor->CurrentTool() == ckNone) {
        m_toolbar->hide();
    }
}
