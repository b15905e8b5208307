#pragma once

#include "core/errors.h"

// A refusal of a request: the HTTP status, Google's canonical status name
// ("INVALID_ARGUMENT", "PERMISSION_DENIED", ...) and the message. Each API
// family writes it in its own reply shape.
class ApiError : public BrivanaError
{
public:
    ApiError(int httpStatus, QString status, QString message)
        : BrivanaError(std::move(message)), m_httpStatus(httpStatus), m_status(std::move(status))
    {}
    int httpStatus() const { return m_httpStatus; }
    const QString& status() const { return m_status; }
    QString typeName() const override { return QStringLiteral("ApiError"); }

    static ApiError invalidArgument(const QString& message);
    static ApiError permissionDenied();
    static ApiError unauthenticated();
    static ApiError notFound(const QString& message);
    static ApiError alreadyExists(const QString& message);
    static ApiError failedPrecondition(const QString& message);

private:
    int m_httpStatus;
    QString m_status;
};

// {"error":{"code":403,"message":"…","status":"PERMISSION_DENIED"}}: the body
// Google's REST services answer with.
QByteArray googleErrorBody(const ApiError& error);
