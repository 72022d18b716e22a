#include "dictionarysite.h"

namespace {

const QLatin1String kFavicon("/favicon.ico");

} // namespace

void ServeDictionaryPages(HttpFixtureServer& site, std::shared_ptr<const bool> dead)
{
    site.setHandler([dead](const HttpFixtureServer::Request& request) {
        HttpFixtureServer::Route page;
        page.drop = dead && *dead;
        if (request.path == kFavicon) {
            page.status = 404;
            return page;
        }
        page.contentType = "text/html; charset=utf-8";
        page.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                    "<body style=\"margin:0\"><div style=\"width:4000px;height:4000px\">"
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
    for (const QString& target : site.requests())
        if (target != kFavicon)
            targets.append(target.toLatin1());
    return targets;
}
