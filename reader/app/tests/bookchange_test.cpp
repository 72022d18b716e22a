// Every feature of the reader window follows the book it is given. For each panel or mode left
// open on one book and each road to another (the open dialog, a second start handing its book
// over, the shell's recent list starting the reader, closing and opening again at the last-read
// page), the other book's entries and annotations show and answer the mouse, nothing of the first
// book is left, no error shows, and Esc closes the reader.
#include "annotationeditor.h"
#include "annotationtoolbar.h"
#include "clicks.h"
#include "commentstore.h"
#include "frmcm.h"
#include "frmsearch.h"
#include "handoff.h"
#include "indexpanel.h"
#include "makerbooks.h"
#include "messagebox.h"
#include "musicui.h"
#include "pageview.h"
#include "programstart.h"
#include "programtable.h"
#include "readerannotations.h"
#include "readerlayout.h"
#include "readerpanels.h"
#include "settings.h"
#include "singleinstance.h"
#include "textmodeeditor.h"
#include "viewlayout.h"

#include "bookmarkribbon.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kChildMs = 60000; // a sanitizer build starts slowly

enum class Panel {
    Contents,
    Bookmarks,
    Search,
    AnnotationTool,
    AnnotationList,
    Music,
    TextMode,
    SinglePage,
    Zoom
};
enum class Road { OpenDialog, SecondStart, RecentList, Reopening };

const char* PanelName(Panel panel)
{
    switch (panel) {
    case Panel::Contents:
        return "contents";
    case Panel::Bookmarks:
        return "bookmarks";
    case Panel::Search:
        return "search";
    case Panel::AnnotationTool:
        return "annotation tool";
    case Panel::AnnotationList:
        return "annotation list";
    case Panel::Music:
        return "music panel";
    case Panel::TextMode:
        return "text mode";
    case Panel::SinglePage:
        return "single page";
    case Panel::Zoom:
        return "zoom 150%";
    }
    return "";
}

const char* RoadName(Road road)
{
    switch (road) {
    case Road::OpenDialog:
        return "open dialog";
    case Road::SecondStart:
        return "second start";
    case Road::RecentList:
        return "recent list";
    case Road::Reopening:
        return "reopening";
    }
    return "";
}

// One of the two books, made by the maker: every text it holds carries its mark, 甲 or 乙.
struct TestBook
{
    QString mark;
    int lastRead; // the body page it was left at
    int bookmarkPage;
};

const TestBook kFirst { QStringLiteral("甲"), 2, 3 };
const TestBook kSecond { QStringLiteral("乙"), 3, 5 };

// The stored highlight of each book, on its last-read spread, in book units.
const QRect kHighlight(260, 100, 100, 18);

QByteArray G(const QString& text)
{
    return ToAnsi(text);
}

// Pages 200 x 300 with a 20 px gutter, small enough for a zoom of 150% on the test screen.
void SmallPages(TTavioSet& settings)
{
    settings.MakerPW = 200;
    settings.MakerPH = 300;
    settings.MakerPr = 20;
    settings.MakerPx = 16;
    settings.MakerPy = 20;
    settings.Makerfontsize = 10;
}

// Three chapters "第N章　甲之N" of the book's own sentences, made into a book by the maker, with a
// bookmark, a song and the page it was left at.
QString MakeTestBook(const QString& folder, const TestBook& book)
{
    const QString material = folder + u'/' + book.mark + QStringLiteral("书.txt");
    QString text = book.mark + QStringLiteral("书\r\n\r\n");
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += QStringLiteral("第%1章　%2之%1\r\n").arg(chapter).arg(book.mark);
        for (int paragraph = 0; paragraph < 6; ++paragraph)
            text += QStringLiteral("　　%1说：山高水长，%1见之，%1乐之。春来江水绿如蓝。\r\n").arg(book.mark);
    }
    WriteTestFile(material, text.toUtf8());
    QString error;
    const QString path = MakeMakerBookFrom(folder, material, &error, SmallPages);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    BookDatabase db;
    EXPECT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    db.execute("update books set LastReadPage = " + QByteArray::number(book.lastRead));
    db.execute(
        "update pages set BkMarkCaption = :c where pagenumber = " + QByteArray::number(book.bookmarkPage),
        { { "c", BookValue::fromText(G(book.mark + QStringLiteral("书签"))) } });
    BookQuery medias(db, "select * from Medias");
    medias.open();
    medias.append();
    medias.setText("url", "C:\\m\\song.mp3");
    medias.setText("caption", G(book.mark + QStringLiteral("之歌")));
    medias.setBytes("media", QByteArray(4096, 'x'));
    medias.post();
    return path;
}

// The highlight with the book's text on the page the book opens at.
void StoreHighlight(const QString& path, const TestBook& book)
{
    qint64 pageId = 0;
    {
        ScopedDialogAnswers answers;
        TFrm_main window(path, false);
        ASSERT_TRUE(window.FormCreate());
        pageId = window.Session().GetPageId();
        window.close();
    }
    ClearPendingQuit();
    BookDatabase db;
    ASSERT_EQ(db.open(path, BookKey::Book), BookOpenResult::Ok);
    db.execute("update books set LastReadPage = " + QByteArray::number(book.lastRead));
    TCommentRecord r = HighlightRecord(pageId, kHighlight, qRgb(0, 0, 255));
    r.context = G(book.mark + QStringLiteral("批注"));
    WriteCommentRecord(db, r);
}

// A click at local of target reaches it: nothing is drawn over it there.
bool Reaches(QWidget* target, QPoint local)
{
    if (!target->isVisible())
        return false;
    const QWidget* hit = target->window()->childAt(target->mapTo(target->window(), local));
    return hit == target || target->isAncestorOf(hit);
}

bool Mentions(const QString& text, const TestBook& book)
{
    return text.contains(book.mark);
}

// The titles of the table of contents' entries, as their pages hold them.
QStringList EntryTitles(const TIndexPanel& panel)
{
    QStringList titles;
    for (int row = 0; row < panel.lst_index->count(); ++row)
        if (const Tpagereco* page = panel.pageAt(row))
            titles << FromAnsi(page->indextitle);
    return titles;
}

QString ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int k = 0; k < list->count(); ++k)
        texts << list->item(k)->text();
    return texts.join(u'|');
}

// The pages the search dialog finds the word on, searched for with its button.
int Find(TFrm_search& search, const QString& word)
{
    search.cmb_search->setEditText(word);
    ClickControl(search.Btn_find);
    RunEventsUntil([&] { return !search.searching(); });
    return int(search.results().size());
}

class BookChangeTest : public testing::TestWithParam<std::tuple<Panel, Road>>
{
protected:
    // The two books are made once; each case reads copies of them.
    static void SetUpTestSuite()
    {
        s_app = MakeTestFolder(QStringLiteral("maker-app"));
        ASSERT_TRUE(SetUpMakerAppFolder(s_app));
        // The shell starts the reader of the application folder; the ribbons come from its styles.
        QFile::link(QStringLiteral(TAVIO_READER_EXE), s_app + QStringLiteral("/Tavio"));
        QDir().mkpath(s_app + QStringLiteral("/BkMark"));
        const QDir styles(QFileInfo(QStringLiteral(TAVIO_READER_EXE)).path() + QStringLiteral("/BkMark"));
        for (const QString& name : styles.entryList(QDir::Files))
            QFile::copy(styles.filePath(name), s_app + QStringLiteral("/BkMark/") + name);
        const QString folder = MakeTestFolder(QStringLiteral("made-books"));
        SetQuietReaderSettings();
        s_first = MakeTestBook(folder, kFirst);
        s_second = MakeTestBook(folder, kSecond);
        StoreHighlight(s_first, kFirst);
        StoreHighlight(s_second, kSecond);
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_second.isEmpty());
        SetAppFolder(s_app);
        SetQuietReaderSettings();
        const QString folder = MakeTestFolder(QStringLiteral("books"));
        first = folder + u'/' + QFileInfo(s_first).fileName();
        second = folder + u'/' + QFileInfo(s_second).fileName();
        ASSERT_TRUE(QFile::copy(s_first, first));
        ASSERT_TRUE(QFile::copy(s_second, second));
        ClearPendingQuit();
    }
    void TearDown() override
    {
        window.reset();
        ClearPendingQuit();
    }

    TPageView* View() { return FindNamed<TPageView>(window.get(), "PB"); }

    void StartWindow(const QString& book)
    {
        window = std::make_unique<TFrm_main>(book, false);
        ASSERT_TRUE(window->FormCreate());
        ActivateWindow(*window);
    }

    // The panel or mode opened with the mouse or its key, showing the book's own.
    void OpenPanel(Panel panel, const TestBook& book)
    {
        TFrm_main& w = *window;
        switch (panel) {
        case Panel::Contents: {
            PressKey(w, Qt::Key_P);
            auto* index = static_cast<TIndexPanel*>(FindNamed<QWidget>(&w, "pnl_index"));
            ASSERT_TRUE(index->isVisible());
            EXPECT_EQ(EntryTitles(*index).filter(book.mark).size(), 3)
                << EntryTitles(*index).join(u' ').toStdString();
            break;
        }
        case Panel::Bookmarks: {
            PressKey(w, Qt::Key_K);
            auto* list = FindNamed<QListWidget>(&w, "lst_bkmark");
            ASSERT_TRUE(list->isVisible());
            EXPECT_EQ(ListTexts(list), book.mark + QStringLiteral("书签"));
            break;
        }
        case Panel::Search:
            WithModal<TFrm_search>(
                w, Qt::Key_F, [&](TFrm_search& search) { EXPECT_GT(Find(search, book.mark), 0); });
            break;
        case Panel::AnnotationTool: {
            TPageView* view = View();
            QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
            QTest::mouseMove(&w, view->mapTo(&w, QPoint(view->width() - 20, 5)));
            TAnnotationToolBar* toolbar = w.Annotations()->ToolBar();
            ASSERT_TRUE(toolbar->isVisible());
            ASSERT_TRUE(ClickActionButton(toolbar, w.Annotations()->Editor()->Action("ACmHighlight")));
            EXPECT_EQ(w.Annotations()->Editor()->CurrentTool(), ckHighlight);
            break;
        }
        case Panel::AnnotationList:
            WithModal<TFrm_cm>(w, Qt::Key_C, [&](TFrm_cm& list) {
                ASSERT_EQ(list.TV_A->topLevelItemCount(), 1);
                EXPECT_TRUE(Mentions(list.TV_A->topLevelItem(0)->child(0)->text(0), book));
            });
            break;
        case Panel::Music: {
            ASSERT_TRUE(RaiseBottomBar(w));
            ASSERT_TRUE(ClickControl(FindNamed<QWidget>(&w, "hotbtn_media")));
            auto* media = FindNamed<QWidget>(&w, "pnl_media");
            EXPECT_TRUE(media->isVisible());
            break;
        }
        case Panel::TextMode:
            PressKey(w, Qt::Key_T);
            ASSERT_TRUE(View()->textModeShown());
            EXPECT_TRUE(Mentions(View()->TextEditor()->toPlainText(), book));
            break;
        case Panel::SinglePage:
            PressKey(w, Qt::Key_Return);
            ASSERT_FALSE(w.DoublePage());
            break;
        case Panel::Zoom: {
            // "]" until the book is drawn at about 150%.
            for (int k = 0; k < 8 && w.Zoom() < 1.45; ++k)
                PressKey(w, Qt::Key_BracketRight);
            EXPECT_NEAR(w.Zoom(), 1.5, 0.1);
            break;
        }
        }
    }

    // To the second book by the road.
    void TakeRoad(Road road)
    {
        switch (road) {
        case Road::OpenDialog: {
            // The page menu of a right click on the page; where the pages are covered (the single
            // page, the text view) the tray menu's item does the same.
            answers->PresetFileName(second);
            const QPoint onPage(View()->width() * 3 / 4, View()->height() * 3 / 4);
            // With a tool in hand, the right click offers only to put the tool down.
            const auto pageMenuOffersOpening = [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return false;
                for (const QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("打开书..."))
                        return true;
                menu->close();
                return false;
            };
            if (window->DoublePage() && Reaches(View(), onPage) && RightClickControlAt(View(), onPage)
                && pageMenuOffersOpening()) {
                ASSERT_TRUE(ClickMenuItem(QStringLiteral("打开书...")));
            } else {
                window->findChild<QAction*>(QStringLiteral("AOpenbookfromDialog"))->trigger();
            }
            break;
        }
        case Road::SecondStart:
        case Road::RecentList: {
            // As a started reader does, this process holds the single-instance lock: a second reader
            // hands its book over and ends.
            SingleInstanceLock lock(kProgramReader);
            ASSERT_TRUE(lock.tryLock());
            QProcess child;
            if (road == Road::SecondStart) {
                child.setProcessEnvironment(ChildEnvironment());
                child.start(QStringLiteral(TAVIO_READER_EXE), { second });
            } else {
                // The shell's recent list starts the reader of the application folder on the entry.
                AddRecentFile(ToAnsi(second));
                qputenv("ASAN_OPTIONS", "detect_leaks=0");
                EXPECT_GT(RunProgram(kProgramReader, QStringList { FromAnsi(TavioSet.Recentfile[0]) }), 32);
            }
            EXPECT_TRUE(RunEventsUntil([&] { return window->BookPath() == second; }, kChildMs));
            if (road == Road::SecondStart) {
                EXPECT_TRUE(child.waitForFinished(kChildMs));
                EXPECT_EQ(child.exitCode(), 0);
            }
            break;
        }
        case Road::Reopening:
            CloseWithEsc();
            window.reset();
            ClearPendingQuit();
            StartWindow(second);
            break;
        }
        QApplication::processEvents();
        window->ApplicationEvents1ActionUpdate();
    }

    static QProcessEnvironment ChildEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return env;
    }

    // The second book's annotation on its page, and nothing of the first book's.
    void ExpectSecondBooksAnnotation()
    {
        TFrm_main& w = *window;
        ASSERT_TRUE(w.DoublePage());
        const TCommentControls& controls = w.Annotations()->Page().Controls();
        ASSERT_EQ(controls.Count(), 1) << "the annotations of the page shown";
        EXPECT_EQ(FromAnsi(controls.Snapshot().front()->Comment().Context()), QStringLiteral("乙批注"));
        const double z = View()->zoom();
        const QPoint centre(int(kHighlight.center().x() * z), int(kHighlight.center().y() * z));
        // The pointer comes to the pages, which sinks a risen bottom bar; a panel over the page is
        // put away as a reader does it, with a click on the caption strip.
        MovePointerOver(View(), QPointF(View()->width() * 3 / 4, View()->height() / 2));
        if (!Reaches(View(), centre)) {
            ASSERT_TRUE(ClickControl(FindNamed<QWidget>(&w, "PB_caption")));
        }
        ASSERT_TRUE(ClickControlAt(View(), centre));
        const TCommentControl* selected = w.Annotations()->Page().Selected();
        ASSERT_NE(selected, nullptr) << "the annotation answers the mouse";
        EXPECT_EQ(FromAnsi(selected->Comment().Context()), QStringLiteral("乙批注"));
        // Let go again, so that the keys turn pages.
        ClickControlAt(View(), QPoint(View()->width() * 3 / 4, View()->height() / 2));
    }

    QSize BookSize()
    {
        const TBookRecord& record = window->Session().BookRecord();
        return BookSizeOf(record.PageWidth, record.PageHeight, record.PageRoll);
    }

    // The table of contents lists the second book's chapters, and nothing of the first book.
    void ExpectSecondBooksEntries(const TIndexPanel& panel)
    {
        const QStringList titles = EntryTitles(panel);
        EXPECT_EQ(titles.filter(kSecond.mark).size(), 3) << titles.join(u' ').toStdString();
        EXPECT_TRUE(titles.filter(kFirst.mark).isEmpty()) << titles.join(u' ').toStdString();
    }

    // A list panel left open shows the second book's entries.
    void ExpectOpenListFollowed()
    {
        if (auto* index = FindNamed<QWidget>(window.get(), "pnl_index"); index->isVisible()) {
            ExpectSecondBooksEntries(*static_cast<TIndexPanel*>(index));
        }
        if (auto* list = FindNamed<QListWidget>(window.get(), "lst_bkmark"); list->isVisible()) {
            EXPECT_EQ(ListTexts(list), QStringLiteral("乙书签"));
        }
    }

    // The panel or mode after the road: what it shows is the second book's.
    void ExpectPanelFollowed(Panel panel)
    {
        TFrm_main& w = *window;
        TPageView* view = View();
        switch (panel) {
        case Panel::Contents: {
            auto* panelWidget = static_cast<TIndexPanel*>(FindNamed<QWidget>(&w, "pnl_index"));
            if (!panelWidget->isVisible())
                PressKey(w, Qt::Key_P);
            ASSERT_TRUE(panelWidget->isVisible());
            ExpectSecondBooksEntries(*panelWidget);
            // The last chapter's entry goes to its heading.
            const int last = panelWidget->lst_index->count() - 1;
            const QString heading = FromAnsi(panelWidget->pageAt(last)->indextitle);
            ASSERT_TRUE(DoubleClickRow(panelWidget->lst_index, last));
            EXPECT_TRUE(FromAnsi(view->ShownText()).contains(heading)) << heading.toStdString();
            break;
        }
        case Panel::Bookmarks: {
            auto* list = FindNamed<QListWidget>(&w, "lst_bkmark");
            if (!list->isVisible())
                PressKey(w, Qt::Key_K);
            ASSERT_TRUE(list->isVisible());
            EXPECT_EQ(ListTexts(list), QStringLiteral("乙书签"));
            ASSERT_TRUE(DoubleClickRow(list, 0));
            EXPECT_TRUE(FindNamed<QWidget>(&w, "PB_Bkmark")->isVisible())
                << "the bookmarked page with its ribbon";
            break;
        }
        case Panel::Search:
            WithModal<TFrm_search>(w, Qt::Key_F, [&](TFrm_search& search) {
                EXPECT_EQ(search.ListBox1->count(), 0) << "no results of the first book";
                EXPECT_EQ(Find(search, kFirst.mark), 0);
                EXPECT_GT(Find(search, kSecond.mark), 0);
            });
            break;
        case Panel::AnnotationTool:
            EXPECT_EQ(w.Annotations()->Editor()->CurrentTool(), ckNone);
            break;
        case Panel::AnnotationList:
            WithModal<TFrm_cm>(w, Qt::Key_C, [&](TFrm_cm& list) {
                ASSERT_EQ(list.TV_A->topLevelItemCount(), 1);
                ASSERT_EQ(list.TV_A->topLevelItem(0)->childCount(), 1);
                EXPECT_EQ(list.TV_A->topLevelItem(0)->child(0)->text(0), QStringLiteral("乙批注"));
            });
            break;
        case Panel::Music: {
            auto* music = w.findChild<TMusicUi*>();
            ASSERT_NE(music, nullptr);
            const QString title = music->pnl_media()->lab_MTitle->text();
            EXPECT_FALSE(Mentions(title, kFirst)) << title.toStdString();
            for (const TMediaReco& item : music->PlayList())
                EXPECT_EQ(FromAnsi(item.Caption), QStringLiteral("乙之歌"));
            break;
        }
        case Panel::TextMode:
            if (view->textModeShown()) {
                EXPECT_FALSE(Mentions(view->TextEditor()->toPlainText(), kFirst));
            }
            break;
        case Panel::SinglePage:
            break;
        case Panel::Zoom:
            EXPECT_DOUBLE_EQ(w.Zoom(), CalcBookZoom(TavioSet.PagePercent, w.WorkArea().size(), BookSize()));
            EXPECT_NEAR(w.Zoom(), 1.5, 0.1);
            break;
        }
    }

    void CloseWithEsc()
    {
        for (int k = 0; k < 4 && window->isVisible(); ++k) {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            PressKey(*window, Qt::Key_Escape);
        }
        EXPECT_FALSE(window->isVisible()) << "Esc closes the reader";
        EXPECT_FALSE(window->BookOpen());
    }

    static QString s_app;
    static QString s_first;
    static QString s_second;
    QString first;
    QString second;
    std::unique_ptr<ScopedDialogAnswers> answers = std::make_unique<ScopedDialogAnswers>();
    std::unique_ptr<TFrm_main> window;
};

QString BookChangeTest::s_app;
QString BookChangeTest::s_first;
QString BookChangeTest::s_second;

} // namespace

TEST_P(BookChangeTest, theOtherBooksEntriesAndAnnotationsShowAndAnswerTheMouse)
{
    const auto [panel, road] = GetParam();
    StartWindow(first);
    ASSERT_TRUE(Mentions(FromAnsi(View()->ShownText()), kFirst));
    OpenPanel(panel, kFirst);
    TakeRoad(road);
    ASSERT_EQ(window->BookPath(), second);

    // The spread shows the second book where it was left, its annotation in hand.
    if (!window->DoublePage())
        PressKey(*window, Qt::Key_Escape);
    if (View()->textModeShown())
        PressKey(*window, Qt::Key_T);
    const QString shown = FromAnsi(View()->ShownText());
    EXPECT_EQ(View()->navigator().CurrentRowPageNumber(), kSecond.lastRead);
    EXPECT_TRUE(Mentions(shown, kSecond)) << shown.toStdString();
    EXPECT_FALSE(Mentions(shown, kFirst));
    ExpectOpenListFollowed();
    {
        SCOPED_TRACE("the annotation");
        ExpectSecondBooksAnnotation();
    }
    {
        SCOPED_TRACE("the panel");
        ExpectPanelFollowed(panel);
    }

    CloseWithEsc();
    EXPECT_EQ(answers->MessageTexts(), QStringList()) << "no message on the way";
}

INSTANTIATE_TEST_SUITE_P(PanelsAndRoads, BookChangeTest,
    testing::Combine(
        testing::Values(Panel::Contents, Panel::Bookmarks, Panel::Search, Panel::AnnotationTool,
            Panel::AnnotationList, Panel::Music, Panel::TextMode, Panel::SinglePage, Panel::Zoom),
        testing::Values(Road::OpenDialog, Road::SecondStart, Road::RecentList, Road::Reopening)),
    [](const testing::TestParamInfo<std::tuple<Panel, Road>>& param) {
        QString name = QString::fromLatin1(PanelName(std::get<0>(param.param))) + u'_'
            + QString::fromLatin1(RoadName(std::get<1>(param.param)));
        name.replace(u' ', u'_').remove(u'%');
        return name.toStdString();
    });
