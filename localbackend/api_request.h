#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <memory>
#include <optional>

class AnswerRoom;
struct AnswerBody;

// One HTTP request as the API handlers see it, free of the server's types so
// that handlers can be driven directly.
struct ApiRequest
{
    QByteArray method;   // "GET", "POST", ...
    QString encodedPath; // percent-encoding kept: %2F must stay apart from "/"
    QUrlQuery query;
    QByteArray contentType;
    QByteArray authorization;
    QByteArray host;   // the Host header, as sent
    QByteArray origin; // the Origin header browsers add; empty for other clients
    QByteArray body;
    QString clientAddress{}; // the peer's address, empty when driven directly

    // Decoded values of a query parameter, in order (repeated parameters included).
    QStringList queryValues(const QString& key) const;
    std::optional<QString> queryValue(const QString& key) const;
};

// What a handler answers.
struct ApiReply
{
    int status = 200;
    QByteArray contentType = "application/json; charset=UTF-8";
    QByteArray body;
    // In place of `body` when set: a query's answer, shared with the answer cache
    // and with the clients it is being sent to.
    std::shared_ptr<const AnswerBody> sharedBody{};
    // Any further header lines, name and value.
    QList<QPair<QByteArray, QByteArray>> headers{};
    // The body's place in the answer budget, when it was counted while made:
    // let go with the last copy of the reply, or by the sender once it is out.
    std::shared_ptr<AnswerRoom> room{};

    static ApiReply json(const QByteArray& body, int status = 200);
    static ApiReply json(std::shared_ptr<const AnswerBody> body);
    qsizetype bodySize() const;
};
