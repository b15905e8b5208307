/*
 * Decides by scheme and host whether an address may be opened; hostLoopback adds the exception
 * that lets the authorisation page use plain http. Nothing is resolved: the host is judged by its
 * text alone.
 */
#include "core/rules/url_sicuro.h"

#include <QStringList>

namespace {

bool conHost(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

bool hostLoopback(const QString& host)
{
    const QString h = host.toLower();
    // QUrl::host() gives an IPv6 address without its brackets, hence the bare form.
    if (h == QLatin1String("localhost") || h == QLatin1String("::1"))
        return true;
    const QStringList parti = h.split(QLatin1Char('.'));
    if (parti.size() != 4 || parti.first() != QLatin1String("127"))
        return false;
    for (const QString& p : parti) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || n < 0 || n > 255)
            return false;
    }
    return true;
}

bool urlWebSicuro(const QUrl& url)
{
    const QString schema = url.scheme().toLower();
    return conHost(url) && (schema == QLatin1String("https") || schema == QLatin1String("http"));
}

bool urlAutorizzazioneSicuro(const QUrl& url)
{
    if (!conHost(url))
        return false;
    const QString schema = url.scheme().toLower();
    if (schema == QLatin1String("https"))
        return true;
    return schema == QLatin1String("http") && hostLoopback(url.host());
}
