// Every window of every program as it first comes up, offscreen, at its own default size: centred
// on the available screen area, and no control drawn over another. A new window joins the table.

#include "bookdatabase.h"
#include "frmcm.h"
#include "frmcovertemplate.h"
#include "frminput.h"
#include "frminputtext.h"
#include "frmlogo.h"
#include "frmmusic.h"
#include "ncskinform.h"
#include "settings.h"
#include "skinnedappfolder.h"
#include "testsupport.h"

// reader
#include "frmbookinfo.h"
#include "frmcheckspeech.h"
#include "frmpintuset.h"
#include "readerclock.h"
#include "readerdialogs.h"

// maker
#include "findwindow.h"
#include "fonttextdialog.h"
#include "icover2.h"
#include "makeindexdialog.h"
#include "makersetdialog.h"
#include "mmain.h"
#include "pagelist.h"
#include "picturepreview.h"
#include "queryopen.h"

// shell
#include "frmsearchbook.h"
#include "frmselectfolder.h"

// tools
#include "cutmain.h"
#include "frmreadtool.h"
#include "icombinetext.h"
#include "idict.h"
#include "tmain.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

// One row of the table: program and window name the row in the test's name, make builds a new
// window each time it runs, and bringUp, when set, replaces show().
struct WindowCase
{
    const char* program;
    const char* window;
    std::function<std::unique_ptr<QWidget>()> make;
    // How the program brings it up; empty: show().
    std::function<void(QWidget*)> bringUp = {};
};

// Make<T>(a, b) captures a and b by value and builds a new T from them on each call, returned as a
// QWidget owner; Make<T>() uses the default constructor.
template <typename T, typename... Args> std::function<std::unique_ptr<QWidget>()> Make(Args... args)
{
    return [args...] { return std::unique_ptr<QWidget>(std::make_unique<T>(args...)); };
}

const TPageList& EmptyPageList()
{
    // Lives until the program ends, longer than any window built on it.
    static const TPageList list;
    return list;
}

// Windows that place themselves by a rule of their own are not in the table: the reader's book
// window (sized to the open book), the magnifier (follows the mouse), the jigsaw (maximised over
// the reader) and the info pop-up.
const std::vector<WindowCase>& WindowCases()
{
    // Built once on the first call; rows whose constructor needs arguments spell out their own
    // lambda.
    static const std::vector<WindowCase> cases = {
        { "common", "Tfrm_input", Make<Tfrm_input>() },
        { "common", "TFrm_CoverTemplate", Make<TFrm_CoverTemplate>() },
        { "common", "TFrm_Music",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_Music>(nullptr)); } },
        { "common", "TFrm_slogo", Make<TFrm_slogo>() },
        { "Tavio", "TFrm_ExportTxt", Make<TFrm_ExportTxt>() },
        { "Tavio", "TFrm_prompt",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_prompt>(QStringLiteral("提示"))); } },
        { "Tavio", "TFrm_BookInfo", Make<TFrm_BookInfo>() },
        { "Tavio", "TFrm_CheckSpeech",
            [] {
                return std::unique_ptr<QWidget>(
                    std::make_unique<TFrm_CheckSpeech>(0, QStringList(), true, nullptr));
            } },
        { "Tavio", "TFrm_pintuset", Make<TFrm_pintuset>() },
        { "Tavio", "Tfrm_inputText", Make<Tfrm_inputText>() },
        { "Tavio", "TFrm_cm",
            [] {
                static BookDatabase noBook; // not open: the list comes up empty
                return std::unique_ptr<QWidget>(std::make_unique<TFrm_cm>(
                    noBook, [](qint64) { return std::optional<int>(); }, 0, 0));
            } },
        { "Tavio", "TFrm_Clockprompt", Make<TFrm_Clockprompt>(),
            [](QWidget* w) { static_cast<TFrm_Clockprompt*>(w)->ShowPrompt(QStringLiteral("该休息了")); } },
        { "Bindra", "TFrm_makermain", Make<TFrm_makermain>() },
        { "Bindra", "TFrm_makeindex", Make<TFrm_makeindex>() },
        { "Bindra", "TFrm_set", Make<TFrm_set>() },
        { "Bindra", "Tfrm_preview", Make<Tfrm_preview>() },
        { "Bindra", "TFrm_find",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_find>(EmptyPageList())); } },
        { "Bindra", "TFrm_Fonttext", Make<TFrm_Fonttext>() },
        { "Bindra", "TFrm_query",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_query>(QStringLiteral("报告"))); } },
        { "Bindra", "TFrm_cover2",
            [] {
                // Built on the current application folder, which during the suite is the skinned
                // one.
                return std::unique_ptr<QWidget>(std::make_unique<TFrm_cover2>(GetAppFolder(), QString()));
            } },
        { "Pembry", "TFrm_SelectFolder", Make<TFrm_SelectFolder>() },
        { "Pembry", "TFrm_searchBook",
            [] {
                return std::unique_ptr<QWidget>(std::make_unique<TFrm_searchBook>(TOnlineBookSettings()));
            } },
        { "Glenta", "TFrm_Textermain", Make<TFrm_Textermain>() },
        { "Glenta", "Tfrm_Insertquery", Make<Tfrm_Insertquery>() },
        { "Glenta", "TFrm_inputSpace", Make<TFrm_inputSpace>() },
        { "Plaito", "Tfrm_Combinermain", Make<Tfrm_Combinermain>() },
        { "Vocami", "TFrm_Dicter",
            [] { return std::unique_ptr<QWidget>(std::make_unique<TFrm_Dicter>(DictionaryHosts())); } },
        { "Sorvik", "TFrm_ReadTool", Make<TFrm_ReadTool>() },
        { "Snipra", "TForm1", Make<TForm1>() },
    };
    return cases;
}

// What a person clicks or reads; the parts inside a composite control (a spin box's edit, a
// combo box's edit, a list's header and scroll bars) belong to it and are not counted apart.
bool IsControl(const QWidget* w)
{
    // Checked first: QScrollBar derives from QAbstractSlider and would otherwise count as a
    // control.
    if (qobject_cast<const QHeaderView*>(w) || qobject_cast<const QScrollBar*>(w))
        return false;
    // Labels count as well, so text drawn under a button fails just as a button under a button
    // does.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QLabel*>(w);
}

bool InsideComposite(const QWidget* w, const QWidget* window)
{
    // Walks from w's parent up to, but not including, the window: a line edit inside a spin box or
    // combo box has such a parent and is left out.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QTabBar*>(p))
            return true;
    }
    return false;
}

// The part of w that shows: its rectangle in window coordinates, cut by every parent's.
QRect ShownRect(const QWidget* w, const QWidget* window)
{
    // A 100x20 button at (90,0) inside a 150-wide group box at (0,0) keeps 60x20; the last cut
    // drops anything beyond the window itself.
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return shown & window->rect();
}

QString Name(const QWidget* w)
{
    const QString name = w->objectName();
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text().left(12);
    // Gives, for example, QPushButton okButton "OK": the class, then the object name and text when
    // set; label text is cut to 12 characters.
    return QString::fromLatin1(w->metaObject()->className())
        + (name.isEmpty() ? QString() : QLatin1Char(' ') + name)
        + (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"'));
}

QStringList Overlaps(const QWidget* window)
{
    std::vector<std::pair<const QWidget*, QRect>> shown;
    // Collects each visible control not inside a composite, with the part of it that shows; fully
    // hidden ones are dropped.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether w would show when the window does, so a control hidden itself
        // or under a hidden parent is skipped.
        if (!IsControl(w) || !w->isVisibleTo(window) || InsideComposite(w, window))
            continue;
        const QRect r = ShownRect(w, window);
        if (!r.isEmpty())
            shown.emplace_back(w, r);
    }
    QStringList found;
    // Each unordered pair once, j after i.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget* a = shown[i].first;
            const QWidget* b = shown[j].first;
            // A control and one nested inside it always overlap, so such pairs are not reported.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Rectangles 10x10 at (0,0) and 10x10 at (5,5) share 5x5 at (5,5), reported with both
            // names.
            const QRect both = shown[i].second & shown[j].second;
            if (!both.isEmpty())
                found << Name(a) + QStringLiteral(" and ") + Name(b) + QStringLiteral(" share ")
                        + QStringLiteral("%1x%2 at (%3,%4)")
                              .arg(both.width())
                              .arg(both.height())
                              .arg(both.x())
                              .arg(both.y());
        }
    }
    return found;
}

// All rows share one SkinnedAppFolder, made when the suite starts and removed when it ends.
class WindowLayout : public SkinnedAppTest<WindowCase>
{
};

TEST_P(WindowLayout, comesUpCentredWithNoControlOverAnother)
{
    const WindowCase& c = GetParam();
    std::unique_ptr<QWidget> window = c.make();
    if (c.bringUp)
        c.bringUp(window.get());
    else
        window->show();
    // Lets the show and its layout run before the geometry is read.
    QApplication::processEvents();
    // The available area of the screen the window is on, without panels.
    const QRect area = window->screen()->availableGeometry();
    // The frame, not the client area, is what gets centred.
    const QRect frame = window->frameGeometry();
    const QPoint expected = CentredPlace(frame.size(), area);
    // Up to two pixels off in x and y together pass: (1,1) passes, while (2,1), with length 3,
    // fails.
    EXPECT_LE((frame.topLeft() - expected).manhattanLength(), 2)
        << c.program << " " << c.window << " at (" << frame.x() << "," << frame.y() << ") size "
        << frame.width() << "x" << frame.height() << ", centred would be (" << expected.x() << ","
        << expected.y() << ")";
    // All overlapping pairs are listed in one failure message.
    const QStringList overlaps = Overlaps(window.get());
    EXPECT_TRUE(overlaps.isEmpty()) << c.program << " " << c.window << ":\n"
                                    << overlaps.join(QLatin1Char('\n')).toStdString();
    // Hidden before the unique_ptr destroys it at the end of the case.
    window->hide();
}

// Each row is named program_window, for example Tavio_TFrm_BookInfo; the table holds each pair
// once, as test names must be distinct.
INSTANTIATE_TEST_SUITE_P(EveryProgram, WindowLayout, ::testing::ValuesIn(WindowCases()),
    [](const ::testing::TestParamInfo<WindowCase>& row) {
        return std::string(row.param.program) + "_" + row.param.window;
    });

} // namespace
