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
    // What lines of another reference year paid beyond that year's deadlines in the list.
    struct AltroAnno
    {
        int anno = 0;
        double importo = 0;
        friend bool operator==(const AltroAnno&, const AltroAnno&) = default;
    };

    QList<Scadenza> scadenze;
    QList<std::optional<double>> coperto;     // one per deadline; none: nothing was matched to it
    QList<std::optional<QDate>> compensataIl; // one per deadline: the date of the payment whose credit settled it
    // One per deadline: the part of `coperto` that pays a tax deadline's contributions share (`quotaInps`).
    QList<double> copertoInps;
    QList<Eccedenza> eccedenze;
    QList<FuoriCalendario> fuoriCalendario;
    QList<SuScadenzaPagata> suScadenzePagate;
    QList<AltroAnno> altriAnni; // by year, in the order first met
    double nonAbbinato = 0;
    // What the year's lines (of the deadlines' year, or without one) paid beyond the deadlines, by the
    // lines' category; only categories the list has deadlines for, out-of-calendar codes left out.
    double avanzoImposte = 0; // "imposta" and "iva" lines
    double avanzoContributi = 0;
    double avanzoSenzaCategoria = 0; // forms without lines
    double versato = 0;              // every line, and the total of each form without lines: one sum

    double totaleCoperto() const;
    // What the forms' lines paid, offset credits included: `versato`.
    double totalePagato() const;
    // A tax deadline's contributions share counts under "inps".
    double copertoPerCategoria(const QString& categoria) const;

    // "inps", "iva" or "imposta".
    static QString categoriaDi(const Scadenza& s);
};

// Spreads the lines of the paid forms over the sorted deadlines, by category and nearness. With `anno`,
// the year of the deadlines, a line of a reference year covers only the deadlines of that year (the
// previous year's rows take the lines of `anno` - 1); a line without a readable year covers any.
// What a line pays beyond its deadline goes on to the next open deadlines of its year and kind.
CoperturaScadenze abbinaF24AlleScadenze(const QList<F24Pagamento>& pagati, const QList<Scadenza>& scadenze,
                                        std::optional<int> anno = std::nullopt);

// The reference year of a line, when it reads as one.
std::optional<int> annoDiRiferimento(const TributoF24& t);

// The first form, in list order, dated at most 20 days from the deadline either side.
std::optional<F24Pagamento> f24Match(const Scadenza& scadenza, const QList<F24Pagamento>& f24);
// The same, as a position in the list (-1 when none).
qsizetype f24MatchIndice(const Scadenza& scadenza, const QList<F24Pagamento>& f24);

// What the tax fund provides for in a year, per destination of the savings. Only the lines of the
// year's own reference year cover it; every paid F24 is money that left the fund: it is drawn first
// from the savings meant for its category, then from those without a destination, then from the
// other category's, so the total is never more than the year's F24 plus the savings beyond all of them.
struct FondoCoperto
{
    double pagatoF24 = 0;  // what the year's forms paid for the fund's deadlines, whatever their year
    double pagatoAnno = 0; // of it, what pays the year itself
    double f24Imposte = 0; // taxes and VAT of the year
    double f24Contributi = 0;
    double imposte = 0; // F24 for taxes + the tax savings left
    double contributi = 0;
    double senzaDestinazione = 0;

    double totale() const { return imposte + contributi + senzaDestinazione; }

    // `pagati` are the paid forms of `anno`; `copertura` their allocation to the year's deadlines, when there
    // are any (computed with the same year).
    static FondoCoperto calcola(const QList<F24Pagamento>& pagati, const std::optional<CoperturaScadenze>& copertura,
                                const QList<Versamento>& versamenti, std::optional<int> anno = std::nullopt);
};
