#pragma once

// The dictionary site of the tests, served by the HTTP fixture on 127.0.0.1.

#include "httpfixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Answers every look-up with a page far larger than any window, so scrolling has room. While
// *dead holds, every connection is cut without an answer, as a dead site does.
void ServeDictionaryPages(HttpFixtureServer& site, std::shared_ptr<const bool> dead = {});

// "127.0.0.1:<port>", what a host setting holds.
QString DictionaryHostSetting(const HttpFixtureServer& site);

// The look-ups the site was asked for, as sent; the browser's own favicon requests left out.
QList<QByteArray> DictionaryTargets(const HttpFixtureServer& site);
