#include "filepermissions.h"
#include "soundserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#ifdef TAVIO_TEST_GUI
#include "guiapplication.h"
using TestApplication = TavioApplication;
#elif defined(TAVIO_TEST_PAINT)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {
QTemporaryDir* g_home = nullptr;

// What a test let go by deleteLater goes before the next test starts, and before the application
// object: a network client among it keeps a thread that delivers events through the application.
class DeferredDeletesAtTestEnd : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void PointUserFoldersAt(const QString& home)
{
    const auto set = [](const char* name, const QString& value) {
        QDir().mkpath(value);
        qputenv(name, value.toLocal8Bit());
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    set("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    set("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
    QFile::setPermissions(
        home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home + QStringLiteral("/Documents"));
}
} // namespace

QString TestHomeFolder()
{
    return g_home->path();
}

int main(int argc, char** argv)
{
    // Before the application object exists, so Qt reads our folders, not the developer's.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavio-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    g_home = &home;
    PointUserFoldersAt(home.path());
    // Listing the tests (CTest does so before it runs them) plays nothing.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    QString soundError;
    // A child that gives up root starts its server once it has (filepermissions.cpp).
    if (!listing && !TestProcessGivesUpRoot()
        && !StartRequestedSoundServer(home.path() + QStringLiteral("/runtime"), &soundError)) {
        fprintf(stderr, "These tests play sound and need a sound server: %s\n", qPrintable(soundError));
        return 2;
    }
    // CTest lists the tests by running the program without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int result = 0;
    {
        TestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletesAtTestEnd);
        result = RUN_ALL_TESTS();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // After the application object: the sounds it owns let go of the server as it goes.
    StopTestSoundServer();
    g_home = nullptr;
    RemoveTestTree(home.path());
    return result;
}
