#pragma once

#include "core/live_stream.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

class RestDocSnapshot;

// One message of a chat as the screen shows it.
struct DmMessage
{
    QString id;
    QString senderUid;
    QString text;
    QDateTime createdAt;

    // Throws BrivanaError when a field has the wrong type.
    static DmMessage fromDoc(const QString& id, const ValueMap& data);
};

// The chat between a client and their accountant: brivana_dm/{dmId} and its messages.
class DmService
{
public:
    static DmService& instance();

    QCoro::Task<> sendMessage(QString dmId, QString text);
    // The newest 200 messages, newest first; a malformed one is left out with a log line.
    std::unique_ptr<LiveStream<QList<DmMessage>>> watchMessages(QString dmId);
    // Adds the user's id to `readBy` of the newest 50 messages that lack it, one write each.
    QCoro::Task<> markAllAsRead(QString dmId);
    // The signed-in user's id, empty when nobody is signed in.
    static QString uidCorrente();

private:
    DmService() = default;
};
