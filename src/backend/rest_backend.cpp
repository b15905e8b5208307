#include "backend/rest_backend.h"

#include "backend/rest_auth.h"
#include "backend/rest_loads.h"
#include "backend/rest_shared.h"

namespace {

bool touchesOne(QStringView read, QStringView written)
{
    qsizetype readSegments = 1;
    qsizetype i = 0;
    qsizetype j = 0;
    while (true) {
        const qsizetype readEnd = read.indexOf(u'/', i);
        const QStringView r = read.mid(i, readEnd < 0 ? -1 : readEnd - i);
        const qsizetype writtenEnd = written.indexOf(u'/', j);
        const QStringView w = written.mid(j, writtenEnd < 0 ? -1 : writtenEnd - j);
        if (r != u"*" && r != w)
            return false;
        if (readEnd < 0) {
            // A collection holds everything below it; a document is only itself.
            const bool collection = readSegments % 2 == 1;
            return collection ? writtenEnd >= 0 : writtenEnd < 0;
        }
        if (writtenEnd < 0)
            return false;
        i = readEnd + 1;
        j = writtenEnd + 1;
        ++readSegments;
    }
}

} // namespace

RestBackend::RestBackend() : m_auth(new RestAuth(this)) {}

RestBackend& RestBackend::instance()
{
    // Never disposed: services and live lists may outlive any owner.
    static RestBackend* backend = new RestBackend();
    return *backend;
}

QCoro::Task<> RestBackend::init()
{
    return m_auth->restore();
}

void RestBackend::notifyChanged(const QStringList& paths, const QList<RestWritten>& documents)
{
    // Copies held of what was written are brought up to date first: what reads again reads them.
    Q_EMIT documentsWritten(paths, documents);
    // Before anyone hears of it, so a load the news starts reads afresh.
    RestLoads::forget(paths);
    RestShared::forget(paths);
    Q_EMIT changes(paths);
}

void RestBackend::notifyReloadAll(const QStringList& written)
{
    // No paths would tell the holders that anything may have changed.
    if (!written.isEmpty())
        Q_EMIT documentsWritten(written, {});
    RestLoads::forget({});
    RestShared::forget({});
    Q_EMIT changes({});
}

bool RestBackend::touches(const QStringList& reads, const QStringList& written)
{
    if (written.isEmpty())
        return true;
    for (const QString& w : written) {
        for (const QString& r : reads) {
            if (touchesOne(r, w))
                return true;
        }
    }
    return false;
}
