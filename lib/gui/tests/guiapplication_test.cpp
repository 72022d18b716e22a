/*
 * Tests the program's application object in two situations. In the first, a timer handler throws
 * on each of three runs, and the test checks that each failure becomes one recorded message while
 * the event loop keeps going. In the second, SIGTERM or SIGHUP is raised while the program is
 * idle, busy, in a modal dialog or in a menu. The test checks that the callback given to
 * WatchTerminateSignals runs exactly once, not while the work or modal loop is still under way,
 * and that SessionEnding is set afterwards. ScopedDialogAnswers captures the message boxes, so
 * none is actually shown.
 */
#include "guiapplication.h"

#include "frminfo.h"
#include "messagebox.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>
#include <stdexcept>

// Driven by a timer: Qt's own mouse and key dispatch keeps copies of the event that an exception
// passing through it never frees, which the leak checker would report. The guard is the same.
TEST(TavioApplication, ErrorEscapingAnEventHandlerEndsThatActionWithAMessageAndTheProgramGoesOn)
{
    // The throws are only turned into messages by TavioApplication, so under any other application
    // object the test stops here.
    ASSERT_NE(dynamic_cast<TavioApplication*>(qApp), nullptr)
        << "widget tests run under the programs' application";
    // Records the message each failure produces and answers it, so no box waits for a user.
    ScopedDialogAnswers answers;
    QTimer timer;
    int runs = 0;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        // The timer stops on the third run, but that run still throws, so exactly three failures
        // and three messages are expected.
        if (++runs == 3)
            timer.stop();
        throw std::runtime_error("the book cannot be read");
    });
    timer.start(1);
    // qWaitFor keeps the event loop running for up to 10 seconds, so reaching three runs proves
    // the loop survived each exception.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 3; }, 10000)) << "the timer goes on after each failure";
    ASSERT_EQ(answers.Messages().size(), 3);
    // The expected text is a fixed message, not the exception's own text.
    EXPECT_EQ(answers.Messages().front().text, QStringLiteral("操作出错，没有完成。"));
}

namespace {

// What the close road saw when it ran.
struct CloseRun
{
    // Counts how often the close callback ran; each case expects one.
    int runs = 0;
    // Holds a copy of the working flag at the moment the callback ran.
    bool duringTheWork = false;
    bool dialogStillOpen = false;
};

TavioApplication& App()
{
    // The static_cast assumes qApp is a TavioApplication, as the first test asserts.
    return *static_cast<TavioApplication*>(qApp);
}

} // namespace

TEST(TavioApplication, TerminateSignalClosesFromTheEventLoopOnceTheWorkUnderWayIsDone)
{
    // Each value is a kind of activity the signal can arrive during.
    enum class Under { Nothing, WorkThatPumpsEvents, BusyScope, ModalDialog, PopupMenu };
    struct Case
    {
        const char* name;
        int signal;
        Under under;
    };
    const Case cases[] = {
        { "SIGTERM, idle", SIGTERM, Under::Nothing },
        { "SIGHUP, idle", SIGHUP, Under::Nothing },
        { "SIGTERM during a write that lets events run", SIGTERM, Under::WorkThatPumpsEvents },
        { "SIGTERM during long work under the pop-up", SIGTERM, Under::BusyScope },
        { "SIGHUP while a modal dialog is open", SIGHUP, Under::ModalDialog },
        { "SIGTERM while a menu is open", SIGTERM, Under::PopupMenu },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        CloseRun seen;
        bool working = false;
        QPointer<QDialog> dialog;
        // Registered anew for each case, with that case's window and its local flags captured by
        // reference.
        App().WatchTerminateSignals(&window, [&] {
            ++seen.runs;
            seen.duringTheWork = working;
            seen.dialogStillOpen = dialog != nullptr && dialog->isVisible();
        });
        bool handlerDone = false;
        // A zero-delay timer makes the signal arrive from inside the running event loop rather
        // than from the test body.
        QTimer::singleShot(0, &window, [&] {
            switch (c.under) {
            case Under::Nothing:
                ::raise(c.signal);
                break;
            case Under::WorkThatPumpsEvents:
            case Under::BusyScope: {
                // With optional, only the BusyScope case holds a MainThreadBusyScope, and both
                // cases otherwise follow the same path.
                std::optional<MainThreadBusyScope> busy;
                if (c.under == Under::BusyScope)
                    busy.emplace();
                working = true;
                ::raise(c.signal);
                QElapsedTimer writing;
                writing.start();
                // For 300 ms the loop runs events but no user input, like a write that keeps
                // repainting. The close must wait until working is false again.
                while (writing.elapsed() < 300)
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
                working = false;
                break;
            }
            case Under::ModalDialog: {
                QDialog box(&window);
                dialog = &box;
                // Raised from a timer owned by the box, so the signal arrives while exec is in the
                // dialog's own loop.
                QTimer::singleShot(0, &box, [&] { ::raise(c.signal); });
                box.exec();
                break;
            }
            case Under::PopupMenu: {
                QMenu menu(&window);
                menu.addAction(QStringLiteral("一"));
                QTimer::singleShot(0, &menu, [&] { ::raise(c.signal); });
                menu.exec(window.mapToGlobal(QPoint(10, 10)));
                break;
            }
            }
            handlerDone = true;
        });
        // Both conditions are needed: the handler must have returned and the callback must have
        // run, whichever comes last.
        EXPECT_TRUE(QTest::qWaitFor([&] { return handlerDone && seen.runs > 0; }, 10000));
        EXPECT_EQ(seen.runs, 1);
        EXPECT_FALSE(seen.duringTheWork);
        EXPECT_FALSE(seen.dialogStillOpen);
        // SessionEnding is read from the class, not from the window or callback.
        EXPECT_TRUE(TavioApplication::SessionEnding());
    }
}
