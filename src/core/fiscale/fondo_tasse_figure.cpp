/*
 * Works out the tax fund card: what is set aside and paid against what is due, and which deadline
 * comes next. Paid forms are filtered first, then spread over the deadlines not flagged
 * `annoPrecedente`. That one allocation serves both the search for the next deadline and
 * FondoCoperto, whose total drives progress, shortfall and the covered flag.
 */
#include "core/fiscale/fondo_tasse_figure.h"

#include "core/fiscale/copertura_scadenze.h"

#include <algorithm>

FondoTasseFigure FondoTasseFigure::calcola(const IngressiFondoTasse& in, const QList<F24Pagamento>& f24,
                                           const QList<Versamento>& versamenti, const QDate& oggi)
{
    FondoTasseFigure r;
    QList<F24Pagamento> pagati;
    for (const F24Pagamento& f : f24) {
        if (f.pagato)
            pagati.append(f);
    }
    r.accantonato = Versamento::totale(versamenti);
    QList<Scadenza> considerate;
    for (const Scadenza& s : in.scadenze) {
        if (!s.annoPrecedente)
            considerate.append(s);
    }
    std::optional<CoperturaScadenze> copertura;
    if (!considerate.isEmpty()) {
        copertura = abbinaF24AlleScadenze(pagati, considerate, oggi.year());
        for (qsizetype i = 0; i < considerate.size(); ++i) {
            const Scadenza& s = considerate[i];
            const double residuo = s.importo ? *s.importo - copertura->coperto.value(i).value_or(0) : 0;
            if (!s.importo || !(residuo > 0.01) || s.data < oggi)
                continue;
            // The strict comparison finds the earliest date without needing a sorted list, and
            // keeps the first entry when dates are equal.
            if (!r.prossima || s.data < r.prossima->data)
                r.prossima = Prossima{s.titolo, s.data, residuo};
        }
    } else if (in.prossimaTitolo && in.prossimaData) {
        r.prossima = Prossima{*in.prossimaTitolo, *in.prossimaData, in.prossimoImporto.value_or(0)};
    }
    const FondoCoperto fondo = FondoCoperto::calcola(pagati, copertura, versamenti, oggi.year());
    r.pagatoF24 = fondo.pagatoF24;
    r.sistemato = fondo.totale();
    // With nothing due the ratio is skipped, avoiding a division by zero; 1200 settled of 1000 due
    // is held at 1.
    r.progresso = in.dovuto > 0 ? std::clamp(r.sistemato / in.dovuto, 0.0, 1.0) : 0;
    r.mancante = std::max(in.dovuto - r.sistemato, 0.0);
    r.coperto = in.dovuto > 0 && r.sistemato >= in.dovuto;

    r.perImposte = fondo.imposte;
    r.perContributi = fondo.contributi;
    r.senzaDestinazione = fondo.senzaDestinazione;
    r.dovutoContributi = in.dovutoContributi.value_or(0);
    // Without its own figure the tax share is the rest: 5000 due with 2000 of contributions gives
    // 3000, so the contributions must be set first.
    r.dovutoImposte = in.dovutoImposte.value_or(in.dovuto - r.dovutoContributi);
    r.mostraQuote = r.dovutoContributi > 0;
    r.mostraCoperti = r.perImposte + r.perContributi > 0;
    return r;
}
