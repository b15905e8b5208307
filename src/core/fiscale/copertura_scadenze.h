#pragma once

#include "core/fiscale/scadenza.h"
#include "core/models/f24_pagamento.h"
#include "core/models/versamento.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// How the lines of paid F24 forms cover a year's deadlines. Deadlines are named by
// their position in `scadenze`, the list the coverage was computed for.
struct CoperturaScadenze
{
    struct Eccedenza
    {
        QDate data;
        double importo = 0;
        friend bool operator==(const Eccedenza&, const Eccedenza&) = default;
    };
    struct FuoriCalendario
    {
        QDate data;
        double importo = 0;
        QString nome;
        friend bool operator==(const FuoriCalendario&, const FuoriCalendario&) = default;
    };
    struct SuScadenzaPagata
    {
        QDate data;
        double importo = 0;
        qsizetype scadenza = -1; // index into `scadenze`
        friend bool operator==(const SuScadenzaPagata&, const SuScadenzaPagata&) = default;
    };

    QList<Scadenza> scadenze;
    QList<std::optional<double>> coperto; // one per deadline; none: nothing was matched to it
    QList<std::optional<QDate>> compensataIl; // one per deadline: the date of the payment whose credit settled it
    // One per deadline: the part of `coperto` that pays a tax deadline's contributions share (`quotaInps`).
    QList<double> copertoInps;
    QList<Eccedenza> eccedenze;
    QList<FuoriCalendario> fuoriCalendario;
    QList<SuScadenzaPagata> suScadenzePagate;
    double nonAbbinato = 0;

    double totaleCoperto() const;
    double totalePagato() const;
    // A tax deadline's contributions share counts under "inps".
    double copertoPerCategoria(const QString& categoria) const;

    // "inps", "iva" or "imposta".
    static QString categoriaDi(const Scadenza& s);
};

// Spreads the lines of the paid forms over the sorted deadlines, by category and nearness.
CoperturaScadenze abbinaF24AlleScadenze(const QList<F24Pagamento>& pagati, const QList<Scadenza>& scadenze);

// The first form, in list order, dated at most 20 days from the deadline either side.
std::optional<F24Pagamento> f24Match(const Scadenza& scadenza, const QList<F24Pagamento>& f24);
// The same, as a position in the list (-1 when none).
qsizetype f24MatchIndice(const Scadenza& scadenza, const QList<F24Pagamento>& f24);

// What the tax fund provides for in a year, per destination of the savings. A paid F24 is money
// that left the fund: it is drawn first from the savings meant for its category, then from those
// without a destination, so nothing counts once as saved and again as paid.
struct FondoCoperto
{
    double pagatoF24 = 0;
    double f24Imposte = 0;    // taxes and VAT
    double f24Contributi = 0;
    double imposte = 0;       // F24 for taxes + the tax savings beyond them
    double contributi = 0;
    double senzaDestinazione = 0;

    double totale() const { return imposte + contributi + senzaDestinazione; }

    // `pagati` are the paid forms; `copertura` their allocation to the year's deadlines, when there are any.
    static FondoCoperto calcola(const QList<F24Pagamento>& pagati, const std::optional<CoperturaScadenze>& copertura,
                                const QList<Versamento>& versamenti);
};
