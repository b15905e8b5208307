#pragma once

#include "core/live_stream.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// One notice the backend left for the user.
struct NotificaItem
{
    QString id;
    QString titolo;
    QString corpo;
    QString tipo;
    bool letta = false;
    std::optional<QDateTime> createdAt;

    static NotificaItem fromMap(const QString& id, const ValueMap& data);
};

// users/{uid}/notifiche: read, counted and marked read here, written by the backend.
class NotificheService
{
public:
    static NotificheService& instance();

    // The 100 newest, newest first; empty signed out or on a failed read.
    std::unique_ptr<LiveStream<QList<NotificaItem>>> watch();
    // All unread; 0 signed out or on a failed read.
    std::unique_ptr<LiveStream<int>> countNonLette();
    QCoro::Task<> segnaLetta(QString id);
    // Every unread one, one write at a time; a failure stops the rest.
    QCoro::Task<> segnaTutteLette();

    // "99+" from 100 on.
    static QString etichettaConteggio(int n);

private:
    NotificheService() = default;
};
