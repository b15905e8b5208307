#pragma once

#include "core/errors.h"

#include <optional>

// A failure of an identity or secure-token call, or a missing session ("NO_SESSION").
class RestAuthException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("RestAuthException"); }
};

// A document read or write the store refused: message is the HTTP status, a blank and the body.
class RestFirestoreException : public BrivanaError
{
public:
    RestFirestoreException(int status, const QByteArray& body);
    QString typeName() const override { return QStringLiteral("RestFirestoreException"); }
    int status() const { return m_status; }

private:
    int m_status;
};

// A cloud function answered with an error. message is "name: server message".
class RestFunctionsException : public BrivanaError
{
public:
    RestFunctionsException(QString message, std::optional<QString> code)
        : BrivanaError(std::move(message)), m_code(std::move(code))
    {}
    QString typeName() const override { return QStringLiteral("RestFunctionsException"); }
    // The server's status in lower case with "-" for "_", such as "not-found".
    const std::optional<QString>& code() const { return m_code; }

private:
    std::optional<QString> m_code;
};

// The backend could not be reached: screens show these as "no connection".
class RestConnectionException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
};

class RestTimeoutException : public RestConnectionException
{
public:
    using RestConnectionException::RestConnectionException;
    QString typeName() const override { return QStringLiteral("TimeoutException"); }
};

class RestNetworkException : public RestConnectionException
{
public:
    using RestConnectionException::RestConnectionException;
    QString typeName() const override { return QStringLiteral("NetworkException"); }
};

// The connection dropped after a request that must not be sent twice went
// out, before its answer: the server may or may not have carried it out.
class RestUncertainException : public RestNetworkException
{
public:
    using RestNetworkException::RestNetworkException;
    QString typeName() const override { return QStringLiteral("UncertainOutcomeException"); }
};

// A request the client refuses to send: a path or id that could reach another
// document, an unknown query operator.
class RestArgumentError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("ArgumentError"); }
};
