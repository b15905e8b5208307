#include "backend/rest_firestore.h"

#include "backend/backend_settings.h"
#include "backend/firestore_codec.h"
#include "backend/firestore_path.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_http.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <QHash>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using FirestorePath::Kind;

QUrl documentUrl(const QByteArray& encodedPath, const QByteArray& suffix = {})
{
    QByteArray address = BackendSettings::current().documentsRoot().toUtf8();
    if (!encodedPath.isEmpty())
        address += '/' + encodedPath;
    address += suffix;
    return QUrl::fromEncoded(address);
}

QDateTime clientNow()
{
    return Platform::clock().now();
}

QCoro::Task<RestResponse> authorisedSend(RestAuth* auth, QByteArray method, QUrl url, QByteArray body,
                                         std::chrono::milliseconds timeout,
                                         std::function<void(RestResponse&)> onAnswer = {})
{
    RestRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeout = timeout;
    request.onAnswer = std::move(onAnswer);
    request.bearer = co_await auth->getIdToken();
    co_return co_await RestHttp::send(std::move(request));
}

[[noreturn]] void fail(const QByteArray& method, const QString& path, const RestResponse& response)
{
    qWarning().noquote() << "[rest]" << method << path << "failed:" << response.status;
    throw RestFirestoreException(response.status, response.body);
}

QString firestoreOperator(const QString& op)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("=="), QStringLiteral("EQUAL")},
        {QStringLiteral("!="), QStringLiteral("NOT_EQUAL")},
        {QStringLiteral("<"), QStringLiteral("LESS_THAN")},
        {QStringLiteral("<="), QStringLiteral("LESS_THAN_OR_EQUAL")},
        {QStringLiteral(">"), QStringLiteral("GREATER_THAN")},
        {QStringLiteral(">="), QStringLiteral("GREATER_THAN_OR_EQUAL")},
        {QStringLiteral("array-contains"), QStringLiteral("ARRAY_CONTAINS")},
        {QStringLiteral("array-contains-any"), QStringLiteral("ARRAY_CONTAINS_ANY")},
        {QStringLiteral("in"), QStringLiteral("IN")},
        {QStringLiteral("not-in"), QStringLiteral("NOT_IN")},
    };
    const auto it = table.constFind(op);
    if (it == table.constEnd())
        throw RestArgumentError(QStringLiteral("operatore di query sconosciuto: \"%1\"").arg(op));
    return *it;
}

void writeFieldRef(QByteArray& out, const QString& fieldPath)
{
    out.append("{\"fieldPath\":");
    Json::writeString(out, FirestorePath::quoteFieldPath(fieldPath));
    out.append('}');
}

void writeFilter(QByteArray& out, const RestWhere& w, const QDateTime& now)
{
    out.append("{\"fieldFilter\":{\"field\":");
    writeFieldRef(out, w.field);
    out.append(",\"op\":");
    Json::writeString(out, firestoreOperator(w.op));
    out.append(",\"value\":");
    FirestoreCodec::encodeValue(out, w.value, now);
    out.append("}}");
}

QCoro::Task<std::optional<ValueMap>> getDocImpl(RestAuth* auth, QString path)
{
    const QUrl url = documentUrl(FirestorePath::encode(path, Kind::Document));
    auto fields = std::make_shared<ValueMap>();
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    std::function<void(RestResponse&)> read = [fields](RestResponse& r) {
        if (r.status < 400)
            *fields = FirestoreCodec::decodeDocument(std::move(r.body));
    };
    const RestResponse response = co_await authorisedSend(auth, "GET", url, {}, 25s, std::move(read));
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status >= 400)
        fail("GET", path, response);
    std::optional<ValueMap> found(std::move(*fields));
    co_return found;
}

QCoro::Task<> setDocImpl(RestAuth* auth, QString path, ValueMap data, bool merge)
{
    const QByteArray encodedPath = FirestorePath::encode(path, Kind::Document);
    // An empty mask would replace the document with nothing.
    if (merge && data.isEmpty())
        co_return;
    const QByteArray body = FirestoreCodec::encodeWriteBody(data, clientNow());
    const QUrl url = documentUrl(encodedPath, merge ? '?' + RestFirestore::updateMask(data) : QByteArray());
    const RestResponse response = co_await authorisedSend(auth, "PATCH", url, body, 25s);
    if (response.status >= 400)
        fail("PATCH", path, response);
    RestBackend::instance().notifyChanged();
}

QCoro::Task<QString> addDocImpl(RestAuth* auth, QString collectionPath, ValueMap data)
{
    const QUrl url = documentUrl(FirestorePath::encode(collectionPath, Kind::Collection));
    const QByteArray body = FirestoreCodec::encodeWriteBody(data, clientNow());
    const RestResponse response = co_await authorisedSend(auth, "POST", url, body, 25s);
    if (response.status >= 400)
        fail("POST", collectionPath, response);
    const QString id = FirestoreCodec::decodeDocumentId(response.body);
    RestBackend::instance().notifyChanged();
    co_return id;
}

QCoro::Task<> deleteDocImpl(RestAuth* auth, QString path)
{
    const QUrl url = documentUrl(FirestorePath::encode(path, Kind::Document));
    const RestResponse response = co_await authorisedSend(auth, "DELETE", url, {}, 25s);
    if (response.status >= 400 && response.status != 404)
        fail("DELETE", path, response);
    RestBackend::instance().notifyChanged();
}

QCoro::Task<QList<ValueMap>> queryImpl(RestAuth* auth, QString collectionPath, QList<RestWhere> where,
                                       std::optional<QString> orderBy, bool descending, std::optional<int> limit)
{
    const QByteArray encoded = FirestorePath::encode(collectionPath, Kind::Collection);
    const qsizetype slash = encoded.lastIndexOf('/');
    const QByteArray parent = slash < 0 ? QByteArray() : encoded.left(slash);
    const QString collectionId = FirestorePath::lastSegment(collectionPath);
    const QByteArray body = RestFirestore::queryBody(collectionId, where, orderBy, descending, limit);
    const QUrl url = documentUrl(parent, ":runQuery");
    // Read on the network thread: the answer of a year's invoices is large.
    auto rows = std::make_shared<QList<ValueMap>>();
    std::function<void(RestResponse&)> read = [rows](RestResponse& r) {
        if (r.status < 400)
            *rows = FirestoreCodec::decodeQuery(std::move(r.body));
    };
    const RestResponse response = co_await authorisedSend(auth, "POST", url, body, 30s, std::move(read));
    if (response.status >= 400)
        fail("QUERY", collectionPath, response);
    QList<ValueMap> found = std::move(*rows);
    co_return found;
}

} // namespace

QCoro::Task<std::optional<ValueMap>> RestFirestore::getDoc(QString path) const
{
    return getDocImpl(m_auth, std::move(path));
}

QCoro::Task<> RestFirestore::setDoc(QString path, ValueMap data, bool merge) const
{
    return setDocImpl(m_auth, std::move(path), std::move(data), merge);
}

QCoro::Task<QString> RestFirestore::addDoc(QString collectionPath, ValueMap data) const
{
    return addDocImpl(m_auth, std::move(collectionPath), std::move(data));
}

QCoro::Task<> RestFirestore::deleteDoc(QString path) const
{
    return deleteDocImpl(m_auth, std::move(path));
}

QCoro::Task<QList<ValueMap>> RestFirestore::query(QString collectionPath, QList<RestWhere> where,
                                                  std::optional<QString> orderBy, bool descending,
                                                  std::optional<int> limit) const
{
    return queryImpl(m_auth, std::move(collectionPath), std::move(where), std::move(orderBy), descending, limit);
}

QByteArray RestFirestore::queryBody(const QString& collectionId, const QList<RestWhere>& where,
                                    const std::optional<QString>& orderBy, bool descending,
                                    const std::optional<int>& limit)
{
    const QDateTime now = clientNow();
    QByteArray out("{\"structuredQuery\":{\"from\":[{\"collectionId\":");
    Json::writeString(out, collectionId);
    out.append("}]");
    if (where.size() == 1) {
        out.append(",\"where\":");
        writeFilter(out, where.first(), now);
    } else if (where.size() > 1) {
        out.append(",\"where\":{\"compositeFilter\":{\"op\":\"AND\",\"filters\":[");
        for (qsizetype i = 0; i < where.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeFilter(out, where[i], now);
        }
        out.append("]}}");
    }
    if (orderBy) {
        out.append(",\"orderBy\":[{\"field\":");
        writeFieldRef(out, *orderBy);
        out.append(descending ? ",\"direction\":\"DESCENDING\"}]" : ",\"direction\":\"ASCENDING\"}]");
    }
    if (limit) {
        out.append(",\"limit\":");
        out.append(QByteArray::number(*limit));
    }
    out.append("}}");
    return out;
}

QByteArray RestFirestore::updateMask(const ValueMap& data)
{
    QByteArray out;
    for (const auto& entry : data) {
        if (!out.isEmpty())
            out.append('&');
        out.append("updateMask.fieldPaths=");
        out.append(QUrl::toPercentEncoding(FirestorePath::quoteField(entry.first)).replace("%20", "+"));
    }
    return out;
}
