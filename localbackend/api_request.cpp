/*
 * Reads parameters out of a query kept percent-encoded, and builds replies whose body is either
 * their own or shared.
 */
#include "localbackend/api_request.h"

#include "localbackend/answer_body.h"

QStringList ApiRequest::queryValues(const QString& key) const
{
    QStringList out;
    for (const auto& [k, v] : query.queryItems(QUrl::FullyEncoded)) {
        if (QUrl::fromPercentEncoding(k.toUtf8()) == key) {
            QString value = v;
            // Must come before the percent-decoding: `a+b%2Bc` gives `a b+c`, while the other
            // order would turn the encoded plus into a space as well.
            value.replace(u'+', u' ');
            out << QUrl::fromPercentEncoding(value.toUtf8());
        }
    }
    return out;
}

std::optional<QString> ApiRequest::queryValue(const QString& key) const
{
    const QStringList values = queryValues(key);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

ApiReply ApiReply::json(const QByteArray& body, int status)
{
    ApiReply r;
    r.status = status;
    r.body = body;
    return r;
}

ApiReply ApiReply::json(std::shared_ptr<const AnswerBody> body)
{
    ApiReply r;
    r.sharedBody = std::move(body);
    return r;
}

qsizetype ApiReply::bodySize() const
{
    return sharedBody ? sharedBody->size : body.size();
}
