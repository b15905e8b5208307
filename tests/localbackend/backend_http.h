#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QUrl>

struct HttpResult
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    ValueMap json() const;       // empty when the body is not an object
    ValueList jsonArray() const; // empty when the body is not an array
    QString errorStatus() const; // error.status of a Google error body
    QString errorMessage() const;
};

// A signed-up account.
struct TestUser
{
    QString uid;
    QString email;
    QString password;
    QString idToken;
    QString refreshToken;
};

// Blocking HTTP on loopback for the local backend's tests, through one
// QNetworkAccessManager, and the few calls most tests need.
class BackendHttp
{
public:
    explicit BackendHttp(const QUrl& base, const QString& projectId = QStringLiteral("demo-brivana"));

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // Authorization with the id token (none when empty) and a Content-Type (none when empty).
    static Headers bearer(const QString& idToken, const QByteArray& contentType = "application/json");
    HttpResult send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                    const Headers& headers = {});
    HttpResult json(const QByteArray& method, const QString& pathAndQuery, const Value& body,
                    const QString& idToken = {});

    // /v1/projects/{p}/databases/(default)/documents + "/" + path (or ":op" when path starts with ":")
    QString docs(const QString& path = {}) const;
    QString documentName(const QString& path) const;
    QString functionPath(const QString& name) const;

    HttpResult identity(const QString& method, const Value& body);
    TestUser signUp(const QString& email, const QString& password = QStringLiteral("segreta-1"));
    // A new account with a fresh e-mail address.
    TestUser newUser();

    HttpResult getDoc(const QString& path, const QString& idToken);
    HttpResult patchDoc(const QString& pathAndQuery, const ValueMap& fields, const QString& idToken);
    HttpResult deleteDoc(const QString& pathAndQuery, const QString& idToken);
    HttpResult runQuery(const QString& parent, const ValueMap& structuredQuery, const QString& idToken);
    HttpResult call(const QString& function, const Value& data, const QString& idToken);

    QUrl base() const { return m_base; }

private:
    QNetworkAccessManager m_nam;
    QUrl m_base;
    QString m_project;
    int m_users = 0;
};

// Typed values for building bodies.
namespace Typed {
Value str(const QString& s);
Value integer(qint64 i);
Value real(double d);
Value boolean(bool b);
Value null();
Value timestamp(const QString& iso);
Value array(const ValueList& values);
Value map(const ValueMap& fields);
} // namespace Typed
