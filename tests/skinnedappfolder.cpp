/*
 * Makes a fresh test folder and copies the top-level files of the installed skin into its
 * skin/Tavio. It then makes that folder the application folder with default settings, and unsets
 * it on destruction.
 */
#include "skinnedappfolder.h"

#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

SkinnedAppFolder::SkinnedAppFolder()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    m_path = MakeTestFolder(QStringLiteral("windows-app"));
    const QString skin = QStringLiteral(TAVIO_APP_DIR) + QStringLiteral("/skin/Tavio");
    QDir().mkpath(m_path + QStringLiteral("/skin/Tavio"));
    for (const QString& name : QDir(skin).entryList(QDir::Files))
        QFile::copy(skin + QLatin1Char('/') + name, m_path + QStringLiteral("/skin/Tavio/") + name);
    SetAppFolder(m_path);
    SetDefaultSettings();
}

SkinnedAppFolder::~SkinnedAppFolder()
{
    SetAppFolder(QString());
}
