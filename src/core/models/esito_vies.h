#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The outcome of one VIES check.
struct EsitoVies
{
    bool valido = false;
    QString denominazione;
    QString paese;
    QString partitaIva;
    QDateTime verificatoIl;
    bool daCache = false;

    // `adesso` stands in for a missing or unreadable verificatoIl.
    static EsitoVies daMappa(const ValueMap& m, const QDateTime& adesso = QDateTime::currentDateTime());
    QString partitaIvaCompleta() const { return paese + partitaIva; }
};

struct StatoVies
{
    QString codice;
    QString nome;
};

// The 27 member states VIES covers, Greece as "EL".
const QList<StatoVies>& statiVies();
bool paeseVies(const QString& codice);
