#include "localbackend/storage_api.h"

#include "core/json.h"
#include "localbackend/api_error.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/object_store.h"
#include "localbackend/request_auth.h"
#include "localbackend/rfc3339.h"
#include "localbackend/server_clock.h"

#include <QCryptographicHash>
#include <QUuid>

namespace {

QByteArray metadata(const StoredObject& o)
{
    const QByteArray md5 = QCryptographicHash::hash(o.data, QCryptographicHash::Md5).toBase64();
    const QString file = o.name.mid(o.name.lastIndexOf(u'/') + 1);
    return Json::write(ValueMap{
        {"name", o.name},
        {"bucket", o.bucket},
        {"generation", QString::number(o.generation)},
        {"metageneration", "1"},
        {"contentType", o.contentType},
        {"timeCreated", Rfc3339::format(o.createdMicros)},
        {"updated", Rfc3339::format(o.updatedMicros)},
        {"storageClass", "STANDARD"},
        {"size", QString::number(o.data.size())},
        {"md5Hash", QString::fromLatin1(md5)},
        {"contentEncoding", "identity"},
        {"contentDisposition",
         QString(QStringLiteral("inline; filename*=utf-8''") + QString::fromLatin1(QUrl::toPercentEncoding(file)))},
        {"etag", QString::fromLatin1(md5)},
        {"downloadTokens", o.downloadToken},
    });
}

ApiError objectNotFound()
{
    return ApiError::notFound(QStringLiteral("Not Found."));
}

// A header value as it may be kept and sent back in a head: visible ASCII and
// blanks, no CR, LF or other control character, and short.
bool isSafeHeaderValue(QByteArrayView value)
{
    if (value.size() > StorageApi::maxContentTypeBytes)
        return false;
    for (const char c : value) {
        const auto u = uchar(c);
        if ((u < 0x20 && u != '\t') || u >= 0x7F)
            return false;
    }
    return true;
}

const QString kDefaultContentType = QStringLiteral("application/octet-stream");

} // namespace

StorageApi::StorageApi(ObjectStore& objects, const RequestAuth& auth, ServerClock& clock)
    : m_objects(objects), m_auth(auth), m_clock(clock)
{}

ApiReply StorageApi::handle(const ApiRequest& request)
{
    try {
        return dispatch(request);
    } catch (const ApiError& e) {
        return ApiReply::json(googleErrorBody(e), e.httpStatus());
    }
}

ApiReply StorageApi::dispatch(const ApiRequest& request)
{
    // /v0/b/{bucket}/o  or  /v0/b/{bucket}/o/{name, one encoded segment}
    const QStringList raw = request.encodedPath.split(u'/');
    if (raw.size() < 5 || raw.size() > 6 || raw[1] != QLatin1StringView("v0") || raw[2] != QLatin1StringView("b") ||
        raw[4] != QLatin1StringView("o") || raw[3].isEmpty())
        throw objectNotFound();
    const QString bucket = QUrl::fromPercentEncoding(raw[3].toUtf8());
    const Caller caller = m_auth.caller(request.authorization, true);
    if (raw.size() == 5) {
        if (request.method != "POST")
            throw objectNotFound();
        return upload(caller, bucket, request);
    }
    const QString name = QUrl::fromPercentEncoding(raw[5].toUtf8());
    if (name.isEmpty())
        throw objectNotFound();
    if (request.method == "GET")
        return download(caller, bucket, name, request);
    if (request.method == "DELETE")
        return remove(caller, bucket, name);
    throw objectNotFound();
}

ApiReply StorageApi::upload(const Caller& caller, const QString& bucket, const ApiRequest& request)
{
    const QString type = request.queryValue(QStringLiteral("uploadType")).value_or(QString());
    if (type != QLatin1StringView("media"))
        throw ApiError::invalidArgument(QStringLiteral("Only uploadType=media is supported by this backend."));
    const QString name = request.queryValue(QStringLiteral("name")).value_or(QString());
    if (name.isEmpty())
        throw ApiError::invalidArgument(QStringLiteral("An upload needs the object's name."));
    if (!AccessRules::canAccessObject(caller, name))
        throw ApiError(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Permission denied."));

    // Only blanks around a value are no part of it: a CR or LF there is refused like one inside.
    QByteArray contentType = request.contentType;
    while (contentType.endsWith(' ') || contentType.endsWith('\t'))
        contentType.chop(1);
    while (contentType.startsWith(' ') || contentType.startsWith('\t'))
        contentType.remove(0, 1);
    if (!isSafeHeaderValue(contentType))
        throw ApiError::invalidArgument(QStringLiteral("Invalid Content-Type header value."));

    const auto existing = m_objects.get(bucket, name);
    // The object replaced gives its room back.
    const qint64 kept = m_objects.bytesWithPrefix(QStringLiteral("users/") + *caller + u'/') -
                        (existing ? existing->data.size() : 0);
    if (kept + request.body.size() > m_quota)
        throw ApiError(
            402, QStringLiteral("RESOURCE_EXHAUSTED"),
            QStringLiteral("Quota exceeded: this account keeps %1 bytes and may keep %2.").arg(kept).arg(m_quota));

    const qint64 now = m_clock.nowMicros();
    StoredObject o;
    o.bucket = bucket;
    o.name = name;
    o.contentType = contentType.isEmpty() ? kDefaultContentType : QString::fromLatin1(contentType);
    o.data = request.body;
    o.generation = now;
    o.createdMicros = existing ? existing->createdMicros : now;
    o.updatedMicros = now;
    o.downloadToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_objects.put(o);
    return ApiReply::json(metadata(o));
}

ApiReply StorageApi::download(const Caller& caller, const QString& bucket, const QString& name,
                              const ApiRequest& request)
{
    if (!AccessRules::canAccessObject(caller, name))
        throw ApiError(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Permission denied."));
    const std::optional<StoredObject> o = m_objects.get(bucket, name);
    if (!o)
        throw objectNotFound();
    if (request.queryValue(QStringLiteral("alt")) == QStringLiteral("media")) {
        ApiReply reply;
        // Kept before values were checked on the way in: never into the head.
        const QByteArray type = o->contentType.toLatin1();
        reply.contentType = isSafeHeaderValue(type) && !type.isEmpty() ? type : kDefaultContentType.toLatin1();
        reply.body = o->data;
        return reply;
    }
    return ApiReply::json(metadata(*o));
}

ApiReply StorageApi::remove(const Caller& caller, const QString& bucket, const QString& name)
{
    if (!AccessRules::canAccessObject(caller, name))
        throw ApiError(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Permission denied."));
    if (!m_objects.remove(bucket, name))
        throw objectNotFound();
    ApiReply reply;
    reply.status = 204;
    reply.contentType.clear();
    return reply;
}
