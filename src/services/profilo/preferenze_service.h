#pragma once

#include <QString>
#include <QCoroTask>

#include <optional>

// The user's preferences, users/{uid}/meta/preferenze: the activity a new
// invoice starts on. Signed out, nothing is read or written.
class PreferenzeService
{
public:
    static PreferenzeService& instance();

    QCoro::Task<std::optional<QString>> attivitaDefault();
    QCoro::Task<> setAttivitaDefault(QString id);

private:
    PreferenzeService() = default;
};
