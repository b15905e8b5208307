#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/models/incasso.h"
#include "core/models/versamento.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// What the accountant's yearly summary prints, gathered by its service.
struct DatiRiepilogo
{
    int anno = 0;
    QString nome;
    QString rigaAnagrafica;            // empty without a profile
    QList<Incasso> incassi;            // newest first
    std::optional<EsitoFiscale> stima; // flat-rate only
    QString etichettaContributi;
    QList<Versamento> versamenti; // newest first
    QDate oggi;
};

QByteArray impaginaRiepilogoCommercialista(const DatiRiepilogo& d);
