#pragma once

#include "ansistring.h"

#include <QFile>
#include <QString>

// A fixture page of tests/fixtures (kept as UTF-8 in the source tree) as the service sends it:
// GBK bytes, with %BASE% replaced by the service's base address.
inline AnsiString FixturePage(const char* name, const QString& base = QStringLiteral("http://books.test"))
{
    QFile file(QStringLiteral(TAVIO_SOURCE_DIR "/shell/online/tests/fixtures/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return AnsiString();
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("%BASE%"), base);
    return ToAnsi(text);
}

// The same page as UTF-8 bytes, its character set named only by a <meta charset> in its head.
inline QByteArray FixturePageUtf8Meta(
    const char* name, const QString& base = QStringLiteral("http://books.test"))
{
    QByteArray page = FromAnsi(FixturePage(name, base)).toUtf8();
    page.replace("<head>", "<head><meta charset=\"utf-8\">");
    return page;
}
