#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>

// For as long as it lives: an application folder of the test's own that holds the skin users get,
// as a first start finds it (no settings file yet), and the web engine's sandbox off (it refuses
// to run as root; read when the engine starts).
class SkinnedAppFolder
{
public:
    SkinnedAppFolder();
    ~SkinnedAppFolder();
    SkinnedAppFolder(const SkinnedAppFolder&) = delete;
    SkinnedAppFolder& operator=(const SkinnedAppFolder&) = delete;

    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// A table of cases whose tests share one SkinnedAppFolder, made for the suite.
template <class Case> class SkinnedAppTest : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite() { Folder() = std::make_unique<SkinnedAppFolder>(); }
    static void TearDownTestSuite() { Folder().reset(); }

private:
    static std::unique_ptr<SkinnedAppFolder>& Folder()
    {
        static std::unique_ptr<SkinnedAppFolder> folder;
        return folder;
    }
};
