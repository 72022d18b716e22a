#include "guiapplication.h"

#include "messagebox.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <stdexcept>

// Driven by a timer: Qt's own mouse and key dispatch keeps copies of the event that an exception
// passing through it never frees, which the leak checker would report. The guard is the same.
TEST(TavioApplication, ErrorEscapingAnEventHandlerEndsThatActionWithAMessageAndTheProgramGoesOn)
{
    ASSERT_NE(dynamic_cast<TavioApplication*>(qApp), nullptr)
        << "widget tests run under the programs' application";
    ScopedDialogAnswers answers;
    QTimer timer;
    int runs = 0;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        if (++runs == 3)
            timer.stop();
        throw std::runtime_error("the book cannot be read");
    });
    timer.start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 3; }, 10000)) << "the timer goes on after each failure";
    ASSERT_EQ(answers.Messages().size(), 3);
    EXPECT_EQ(answers.Messages().front().text, QStringLiteral("操作出错，没有完成。"));
}
