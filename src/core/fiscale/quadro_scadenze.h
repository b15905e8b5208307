#pragma once

#include "core/fiscale/copertura_scadenze.h"
#include "core/fiscale/f24_riga.h"
#include "core/fiscale/periodo_iva.h"
#include "core/fiscale/scadenza.h"
#include "core/models/bilancio.h"
#include "core/models/f24_pagamento.h"
#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"
#include "core/models/profilo_fiscale.h"
#include "core/models/rates_config.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the deadlines screen follows, each list as it last arrived (empty while missing).
struct IngressiScadenze
{
    std::optional<ProfiloFiscale> profilo;
    QList<Incasso> incassi;              // of the year
    QList<FatturaDoc> fatture;           // register of the year
    QList<FatturaDoc> fatturePrecedenti; // register of the year before
    QList<Bilancio> bilanci;
    QList<F24Pagamento> f24; // the year's forms, then the next year's
    QList<F24Pagamento> daPagare;
};

// The colours a deadline's state is drawn in.
enum class ColoreScadenza { verde, ambra, rosso, viola, rosa };

// How one deadline tile reads.
struct TileScadenza
{
    QString stato; // "pagata", "acconto", "scaduta", "oggi", "tra N giorni"
    ColoreScadenza colore = ColoreScadenza::rosa;
    QString destra; // what the right end shows
    bool destraVerde = false;
    bool bordoVerde = false;
    bool pagata = false;
    bool parziale = false;
    bool creditoIva = false;
    double coperto = 0;
    double residuo = 0;
    std::optional<F24Pagamento> match;
};

// The figures of the summary card, "Il conto dell'anno".
struct ProspettoAnno
{
    struct Gruppo
    {
        QString etichetta; // first letter upper-cased
        double importo = 0;
    };
    double inps = 0;
    double imposte = 0;
    double saldoAnnoScorso = 0;
    QList<Gruppo> fuoriCalendario;
    QList<Gruppo> altriAnni; // lines of another reference year, one per year
    QList<qsizetype> aperte; // deadlines with an amount still open, by date
    double daPagare = 0;
};

// One rebuild of the deadlines screen: the regime's estimate and calendar, the
// VAT settlements, the coverage by paid forms and the figures the cards show.
// Pure: everything comes from the inputs, the rates and `oggi`.
struct QuadroScadenze
{
    int anno = 0;
    QDateTime oggi;
    TipoSoggetto regime = TipoSoggetto::forfettario;
    std::optional<PeriodicitaIva> periodicita; // only outside the flat-rate regime

    QList<Scadenza> scadenze;                 // by date
    QList<std::optional<PeriodoIva>> periodi; // one per deadline: its VAT period
    QList<F24Pagamento> pagati;
    CoperturaScadenze copertura;
    QList<F24Pagamento> daPagare; // by date

    double ricavi = 0;
    double costi = 0;
    QString fonte;
    bool datiMancanti = false;

    double stimato = 0;
    double pagatoTotale = 0;
    double residuoTotale = 0;
    qsizetype arretrata = -1;
    qsizetype prossima = -1;

    static QuadroScadenze calcola(const IngressiScadenze& in, const RatesConfig& rates, const QDateTime& oggi);

    // The recap's figures from the deadlines, the coverage and the paid forms.
    void riassumi();
    double coperto(qsizetype i) const;
    double residuo(qsizetype i) const; // 0 without an amount
    bool haImporti() const;            // any deadline above 0: the PDF has something to print
    TileScadenza tile(qsizetype i) const;
    ProspettoAnno prospetto() const;
    QList<F24Riga> righePdf() const;

    static QString codiceTributo(const Scadenza& s);
    static QString ivaSub(const PeriodoIva& p);
};
