#pragma once

// The dictionary site of the tests, served by the HTTP fixture on 127.0.0.1.

#include "httpfixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// How the site's pages take the window's call to scroll them.
enum class PageScroll {
    Prompt,
    // The page's scrollTo first asks the site for a page that answers after about two seconds, so
    // the window's scroll call stays unanswered that long; ScrollsStarted counts these calls.
    Slow,
};

// Answers every look-up with a page far larger than any window, so scrolling has room. While
// *dead holds, every connection is cut without an answer, as a dead site does.
void ServeDictionaryPages(
    HttpFixtureServer& site, std::shared_ptr<const bool> dead = {}, PageScroll scroll = PageScroll::Prompt);

// "127.0.0.1:<port>", what a host setting holds.
QString DictionaryHostSetting(const HttpFixtureServer& site);

// The look-ups the site was asked for, as sent; the browser's own favicon requests and the slow
// pages' scroll requests left out.
QList<QByteArray> DictionaryTargets(const HttpFixtureServer& site);

// How many scroll calls have reached slow pages of the site; each is still unanswered for a while.
int ScrollsStarted(const HttpFixtureServer& site);
