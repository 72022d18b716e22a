/*
 * Serves the tests' dictionary site through HttpFixtureServer's handler. Every path gets one tall
 * HTML page, except the favicon, which gets 404, and /scrolling, which answers only after a delay.
 * In Slow mode each page wraps window.scrollTo so that it first makes a synchronous request to
 * /scrolling, so a scroll call from the window waits out that delay. DictionaryTargets and
 * ScrollsStarted read the server's request log and keep look-ups apart from these two helper
 * paths.
 */
#include "dictionarysite.h"

namespace {

const QLatin1String kFavicon("/favicon.ico");
const QLatin1String kScrolling("/scrolling");

constexpr int kSlowScrollMs = 2000;

// A synchronous request holds the page's only thread, and with it the answer to the window's call.
const char kSlowScrollScript[] = "<script>"
                                 "const scrollNow = window.scrollTo.bind(window);"
                                 "window.scrollTo = function (x, y) {"
                                 "  const request = new XMLHttpRequest();"
                                 "  request.open('GET', '/scrolling', false);"
                                 "  try { request.send(); } catch (e) {}"
                                 "  scrollNow(x, y);"
                                 "};"
                                 "</script>";

} // namespace

void ServeDictionaryPages(HttpFixtureServer& site, std::shared_ptr<const bool> dead, PageScroll scroll)
{
    site.setHandler([dead, scroll](const HttpFixtureServer::Request& request) {
        HttpFixtureServer::Route page;
        // *dead is read on every request, so setting it later cuts later connections; a null
        // pointer never cuts. It is set before the path checks, so favicon and scroll requests are
        // dropped too.
        page.drop = dead && *dead;
        if (request.path == kFavicon) {
            page.status = 404;
            return page;
        }
        if (request.path == kScrolling) {
            page.delayMs = kSlowScrollMs;
            return page;
        }
        page.contentType = "text/html; charset=utf-8";
        page.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">";
        if (scroll == PageScroll::Slow)
            page.body += kSlowScrollScript;
        page.body += "</head><body style=\"margin:0\"><div style=\"width:4000px;height:4000px\">"
                     "dictionary</div></body></html>";
        return page;
    });
}

QString DictionaryHostSetting(const HttpFixtureServer& site)
{
    return QStringLiteral("127.0.0.1:%1").arg(site.port());
}

QList<QByteArray> DictionaryTargets(const HttpFixtureServer& site)
{
    QList<QByteArray> targets;
    // The log is kept as QString, and paths are already percent-encoded, so Latin-1 gives back the
    // bytes sent.
    for (const QString& target : site.requests())
        if (target != kFavicon && target != kScrolling)
            targets.append(target.toLatin1());
    return targets;
}

int ScrollsStarted(const HttpFixtureServer& site)
{
    return site.count(kScrolling);
}
