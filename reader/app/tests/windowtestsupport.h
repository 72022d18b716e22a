#pragma once

// Driving the reader's main window in a test: a book of a cover and numbered text pages, the
// window shown with the focus keeper holding the focus, and key presses through the shortcut map.

#include "apptestpictures.h"
#include "bookformat.h"
#include "commentstore.h"
#include "frmmain.h"
#include "readerfixtures.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

// The settings a window test starts from: the defaults, no question on closing, no page-turn
// animation, so that a key shows its page at once, and no speech check at start (the tests have a
// sound output, and a reader with one asks once whether speech works).
inline void SetQuietReaderSettings()
{
    SetDefaultSettings();
    TavioSet.QueryClose = false;
    TavioSet.PageturnEffect = 0;
    TavioSet.PromptCheckSpeech = false;
}

// A window an earlier test closed asked the application to quit, which would end every dialog a
// later test opens at once; one run of the main loop clears that.
inline void ClearPendingQuit()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// A book in folder: a cover picture and textPages text pages "第k页" (pages 460 x 650, gutter 40).
inline QString BookWithTextPages(const QString& folder, const char* name, int textPages)
{
    const QString path = MakeBook(folder, QString::fromLatin1(name));
    std::vector<PageSpec> pages { PageSpec(
        0, 0, false, "", "", 1, EncodePicturePage(Jpeg({ 230, 325 }, QColor(20, 20, 140)))) };
    for (int k = 1; k <= textPages; ++k)
        pages.push_back(PageSpec(
            2, k, false, "", "", 2, EncodeTextPage(Gbk("第") + QByteArray::number(k) + Gbk("页"), true)));
    AddPages(path, pages);
    return path;
}

// An opaque highlight of that colour on the page of pageId, at (book units).
inline TCommentRecord HighlightRecord(qint64 pageId, QRect at, QRgb colour)
{
    TCommentRecord r;
    r.pageId = pageId;
    r.kind = ckHighlight;
    r.left = at.left();
    r.top = at.top();
    r.width = at.width();
    r.height = at.height();
    r.alpha = 100;
    r.color = ColorRefOf(colour);
    return r;
}

// A shown window made the active one, as a click on its frame does (its layout and page stay as
// they are): the focus keeper takes the focus and the action rules are refreshed.
inline void BringWindowToFront(TFrm_main& window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QWidget* keeper = window.findChild<QWidget*>(QStringLiteral("Button1"));
    ASSERT_NE(keeper, nullptr);
    keeper->setFocus();
    QApplication::processEvents();
    window.ApplicationEvents1ActionUpdate();
}

// Shows the window as the settings place it and makes it the active one.
inline void ActivateWindow(TFrm_main& window)
{
    window.ShowAsSet();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BringWindowToFront(window);
}

// A key press where the focus is, with the rules refreshed before and after as the window's
// timer would: a person never presses a key within one timer tick of a mouse move, while a test
// does, and a rule left from a state the mouse already ended (a corner in hand) would eat the key.
inline void PressKey(TFrm_main& window, Qt::Key key)
{
    QApplication::processEvents();
    window.ApplicationEvents1ActionUpdate();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key);
    QApplication::processEvents();
    window.ApplicationEvents1ActionUpdate();
}

// The pointer coming onto the strip of the sunk bottom bar that shows at the foot of the pages,
// as a reader raises it; false when the bar did not rise. The enter event goes to the bar itself:
// routed through the window system, it would go to a menu or window an earlier test left open.
inline bool RaiseBottomBar(TFrm_main& window)
{
    QWidget* bar = FindNamed<QWidget>(&window, "img_Bottombar");
    if (!bar)
        return false;
    QWidget* panel = bar->parentWidget();
    const int shown = panel->height() - bar->y(); // rows of the bar inside the panel
    if (shown <= 0)
        return false;
    const QPointF local(bar->width() / 2, std::min(2, shown - 1));
    QEnterEvent enter(local, bar->mapTo(&window, local), bar->mapToGlobal(local));
    QApplication::sendEvent(bar, &enter);
    QApplication::processEvents();
    return bar->y() + bar->height() <= panel->height();
}

// The pointer moving over a control without a button held.
inline void MovePointerOver(QWidget* control, QPointF local)
{
    QMouseEvent move(
        QEvent::MouseMove, local, control->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    QApplication::processEvents();
}

// A modal dialog that the key opens: inspect runs inside its event loop, then Esc closes it.
template <class Dialog>
inline void WithModal(TFrm_main& window, Qt::Key key, std::function<void(Dialog&)> inspect)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        poll.stop();
        inspect(*dialog);
        // Unless inspect closed it: an Esc the dialog no longer takes would reach the window.
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
        if (dialog->isVisible())
            dialog->close();
    });
    poll.start();
    PressKey(window, key);
    poll.stop();
    EXPECT_TRUE(seen) << "the dialog of the key came";
    // The window system gives the reader the keys back when its dialog closes.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
}
