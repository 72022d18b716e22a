#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    // CTest lists the tests by running the program without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    g_home = nullptr;
    return result;
}
