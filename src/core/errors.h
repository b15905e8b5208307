#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The base of every error the application throws. `message` is what the
// error carries; `toString` is its text form ("Type(message)").
class BrivanaError : public std::exception
{
public:
    explicit BrivanaError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    virtual QString typeName() const { return QStringLiteral("BrivanaError"); }
    virtual QString toString() const { return typeName() + u'(' + m_message + u')'; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Text that was meant to be JSON and is not, or a value JSON cannot hold.
class JsonError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("FormatException"); }
};

// The text form of whatever was thrown, for messages and logs.
QString errorText(const std::exception& e);
QString errorText(std::exception_ptr e);
