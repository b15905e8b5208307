#pragma once

#include "core/models/scadenza_fattura.h"

#include <QColor>
#include <QDate>
#include <QString>

// How the schedule shows where an invoice stands: text, colour and icon.
struct StatoInfo
{
    QString testo;
    QColor colore;
    QString icona;

    static StatoInfo di(const ScadenzaFattura& s, const QDate& oggi);
};
