/*
 * Sends HTTP requests to the local backend, waits for each answer and converts JSON bodies to
 * values and back. The helpers build a path and, where needed, a body; those with a JSON body pass
 * through json(), and all of them end in send(), which does the round trip. signUp() turns the
 * identity answer into the account whose id token the other calls take. Waiting runs a nested
 * event loop, so callers need a Qt application object, and other pending events are handled in the
 * meantime.
 */
#include "backend_http.h"

#include "core/errors.h"
#include "core/json.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

ValueMap HttpResult::json() const
{
    try {
        return Json::parseObject(body);
    } catch (const JsonError&) {
        return {};
    }
}

ValueList HttpResult::jsonArray() const
{
    try {
        return Json::parseArray(body);
    } catch (const JsonError&) {
        return {};
    }
}

QString HttpResult::errorStatus() const
{
    // Each missing step reads as empty, so a successful answer or a body that is not JSON gives an
    // empty string instead of an exception.
    return json().value(u"error").toMap().value(u"status").toString();
}

QString HttpResult::errorMessage() const
{
    return json().value(u"error").toMap().value(u"message").toString();
}

BackendHttp::BackendHttp(const QUrl& base, const QString& projectId) : m_base(base), m_project(projectId) {}

HttpResult BackendHttp::send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body,
                             const Headers& headers)
{
    // Strict parsing does not repair a malformed URL, so callers must pass paths and queries
    // already percent-encoded. The path has to start with a slash, as none is added after the
    // base.
    QNetworkRequest request(QUrl(m_base.toString() + pathAndQuery, QUrl::StrictMode));
    // After 30 seconds without data the request is aborted; finished is still emitted, so the loop
    // below ends.
    request.setTransferTimeout(30000);
    for (const auto& [k, v] : headers)
        request.setRawHeader(k, v);
    // POST and PATCH go out with a body even when it is null, so that they carry a length of zero.
    // For other methods only a null body means none; an empty one that is not null is still sent
    // as a body.
    QNetworkReply* reply = body.isNull() && method != "POST" && method != "PATCH"
                               ? m_nam.sendCustomRequest(request, method)
                               : m_nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult r;
    // Without an HTTP answer the attribute is missing and the status stays 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // An aborted reply is closed and cannot be read, so its body stays empty.
    if (reply->isOpen())
        r.body = reply->readAll();
    reply->deleteLater();
    return r;
}

BackendHttp::Headers BackendHttp::bearer(const QString& idToken, const QByteArray& contentType)
{
    Headers headers;
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    if (!idToken.isEmpty())
        headers.append({"Authorization", "Bearer " + idToken.toLatin1()});
    return headers;
}

HttpResult BackendHttp::json(const QByteArray& method, const QString& pathAndQuery, const Value& body,
                             const QString& idToken)
{
    return send(method, pathAndQuery, Json::write(body), bearer(idToken));
}

QString BackendHttp::docs(const QString& path) const
{
    const QString root = QStringLiteral("/v1/projects/") + m_project + QStringLiteral("/databases/(default)/documents");
    if (path.isEmpty() || path.startsWith(u':'))
        return root + path;
    return root + u'/' + path;
}

QString BackendHttp::documentName(const QString& path) const
{
    // Resource names used inside bodies carry no /v1/ prefix, unlike the request paths from
    // docs().
    return QStringLiteral("projects/") + m_project + QStringLiteral("/databases/(default)/documents/") + path;
}

QString BackendHttp::functionPath(const QString& name) const
{
    return u'/' + m_project + QStringLiteral("/europe-west1/") + name;
}

HttpResult BackendHttp::identity(const QString& method, const Value& body)
{
    return json("POST",
                QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:") + method +
                    QStringLiteral("?key=test-key"),
                body);
}

TestUser BackendHttp::signUp(const QString& email, const QString& password)
{
    const HttpResult r = identity(QStringLiteral("signUp"),
                                  ValueMap{{"email", email}, {"password", password}, {"returnSecureToken", true}});
    const ValueMap m = r.json();
    // Stopping here shows the server's own answer, where an account with an empty token would only
    // fail in later calls.
    if (r.status != 200)
        throw BrivanaError(QStringLiteral("signUp failed: ") + QString::fromUtf8(r.body));
    return TestUser{m.value(u"localId").toString(), email, password, m.value(u"idToken").toString(),
                    m.value(u"refreshToken").toString()};
}

TestUser BackendHttp::newUser()
{
    // The counter keeps addresses apart within one object; the part taken from the object's own
    // address varies them between objects.
    return signUp(QStringLiteral("utente%1.%2@example.com").arg(++m_users).arg(quintptr(this) % 100000));
}

HttpResult BackendHttp::getDoc(const QString& path, const QString& idToken)
{
    // There is no body, hence the empty content type, which leaves that header out.
    return send("GET", docs(path), {}, bearer(idToken, QByteArray()));
}

HttpResult BackendHttp::patchDoc(const QString& pathAndQuery, const ValueMap& fields, const QString& idToken)
{
    return json("PATCH", docs(pathAndQuery), ValueMap{{"fields", fields}}, idToken);
}

HttpResult BackendHttp::deleteDoc(const QString& pathAndQuery, const QString& idToken)
{
    return send("DELETE", docs(pathAndQuery), {}, bearer(idToken, QByteArray()));
}

HttpResult BackendHttp::runQuery(const QString& parent, const ValueMap& structuredQuery, const QString& idToken)
{
    // The operation is glued to the parent without a slash: users/u1 becomes
    // .../documents/users/u1:runQuery, and an empty parent gives .../documents:runQuery.
    const QString path = parent.isEmpty() ? docs(QStringLiteral(":runQuery"))
                                          : docs(parent + QStringLiteral(":runQuery"));
    return json("POST", path, ValueMap{{"structuredQuery", structuredQuery}}, idToken);
}

HttpResult BackendHttp::call(const QString& function, const Value& data, const QString& idToken)
{
    return json("POST", functionPath(function), ValueMap{{"data", data}}, idToken);
}

namespace Typed {
Value str(const QString& s)
{
    return ValueMap{{"stringValue", s}};
}
Value integer(qint64 i)
{
    // Firestore's JSON form carries 64-bit integers as strings, since many JSON readers would pass
    // numbers through a double and lose digits.
    return ValueMap{{"integerValue", QString::number(i)}};
}
Value real(double d)
{
    return ValueMap{{"doubleValue", d}};
}
Value boolean(bool b)
{
    return ValueMap{{"booleanValue", b}};
}
Value null()
{
    return ValueMap{{"nullValue", Value()}};
}
Value timestamp(const QString& iso)
{
    return ValueMap{{"timestampValue", iso}};
}
Value array(const ValueList& values)
{
    return ValueMap{{"arrayValue", ValueMap{{"values", values}}}};
}
Value map(const ValueMap& fields)
{
    return ValueMap{{"mapValue", ValueMap{{"fields", fields}}}};
}
} // namespace Typed
