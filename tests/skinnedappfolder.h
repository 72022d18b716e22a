#pragma once

#include <QString>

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
