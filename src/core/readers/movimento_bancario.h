#pragma once

#include <QDateTime>
#include <QString>

// One movement of a bank statement: money received is positive, money paid out negative, never zero.
struct MovimentoBancario
{
    QDateTime data; // local midnight of the booking day
    double importo = 0;
    QString descrizione;
};
