/*
 * Builds local date-times from plain numbers, at ten o'clock unless told otherwise.
 */
#pragma once

#include "support/service_test.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

inline QDateTime alle(int anno, int mese, int giorno, int ora = 10, int minuto = 0)
{
    return QDateTime(QDate(anno, mese, giorno), QTime(ora, minuto));
}
