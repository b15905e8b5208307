#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/fiscale/scadenza.h"
#include "core/models/cassa_inps.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How the revenue so far stands against the regime's limit.
struct PillolaLimite
{
    enum class Livello { superato, vicino, sottoControllo };
    Livello livello = Livello::sottoControllo;
    QString testo;

    static PillolaLimite per(double ricavi, double limite);
};

// The flat-rate dashboard's figures for the revenue so far at a moment of the year.
struct FigureForfettario
{
    EsitoFiscale esito;
    EsitoFiscale esitoProiezione;
    double limite = 0;
    int percentuale = 0;
    bool quotaFissa = false;  // fixed contributions above the revenue
    double frazione = 0;      // of the year gone, as the projection counts it
    double proiezione = 0;    // year-end revenue at this pace
    bool oltreLimite = false; // the projection passes the limit
    double ricaviAttesiResidui = 0;
    double quotaAccantonamento = 0; // the hero's bar, 0 to 1
    PillolaLimite pillola;

    static FigureForfettario calcola(const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi,
                                     const QDateTime& ora);

    QString accantoni() const; // "quota fissa" or "27%"
    QString testoProiezione() const;
    QString testoOltreLimite() const;
    // What the assistant card is told, keys in a fixed order.
    ValueMap contesto(const ProfiloCalcolo& calcolo) const;
};

// Whole days since 1 January at midnight, plus one, over 365; between 0.08 and 1.
double frazioneAnno(const QDateTime& ora);
// Halves away from zero.
qint64 intero(double valore);
// The enum's own name: gestioneSeparata, artigiani, commercianti, cassaProfessionale.
QString nomeCassa(CassaInps cassa);

// The first flat-rate deadline from `oggi` on, this year's list then next year's.
std::optional<Scadenza> prossimaForfettario(const EsitoFiscale& esito, CassaInps cassa, const RatesConfig& rates,
                                            const ProfiloCalcolo& calcolo, const QDate& oggi);
// The same for the ordinary regime.
std::optional<Scadenza> prossimaOrdinario(const EsitoOrdinario& esito, CassaInps cassa, const RatesConfig& rates,
                                          const ProfiloCalcolo& calcolo, const QDate& oggi);
