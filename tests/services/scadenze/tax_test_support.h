#pragma once

#include "support/service_test.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

// users/{uid}/{rest} of the signed-in test user.
inline QString percorsoUtente(const QString& rest)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + rest;
}

inline QDateTime alle(int anno, int mese, int giorno, int ora = 10, int minuto = 0)
{
    return QDateTime(QDate(anno, mese, giorno), QTime(ora, minuto));
}
