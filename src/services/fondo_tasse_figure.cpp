#include "services/fondo_tasse_figure.h"

#include "core/fiscale/copertura_scadenze.h"
#include "services/salvadanaio_service.h"

#include <algorithm>

namespace {

double fondoSommaRighe(const F24Pagamento& f)
{
    double s = 0;
    for (const TributoF24& t : f.tributi)
        s += t.importo;
    return s;
}

} // namespace

FondoTasseFigure FondoTasseFigure::calcola(const IngressiFondoTasse& in, const QList<F24Pagamento>& f24,
                                           const QList<Versamento>& versamenti, const QDate& oggi)
{
    FondoTasseFigure r;
    QList<F24Pagamento> pagati;
    for (const F24Pagamento& f : f24) {
        if (f.pagato)
            pagati.append(f);
    }
    r.accantonato = SalvadanaioService::totale(versamenti);
    QList<Scadenza> considerate;
    for (const Scadenza& s : in.scadenze) {
        if (!s.annoPrecedente)
            considerate.append(s);
    }
    double f24Imposte = 0;
    double f24Contributi = 0;
    if (!considerate.isEmpty()) {
        const CoperturaScadenze c = abbinaF24AlleScadenze(pagati, considerate);
        r.pagatoF24 = c.totaleCoperto();
        for (qsizetype i = 0; i < considerate.size(); ++i) {
            const Scadenza& s = considerate[i];
            const double residuo = s.importo ? *s.importo - c.coperto.value(i).value_or(0) : 0;
            if (!s.importo || !(residuo > 0.01) || s.data < oggi)
                continue;
            if (!r.prossima || s.data < r.prossima->data)
                r.prossima = Prossima{s.titolo, s.data, residuo};
        }
        f24Contributi = c.copertoPerCategoria(QStringLiteral("inps"));
        f24Imposte = c.copertoPerCategoria(QStringLiteral("imposta")) + c.copertoPerCategoria(QStringLiteral("iva"));
    } else {
        for (const F24Pagamento& f : pagati) {
            const double righe = fondoSommaRighe(f);
            r.pagatoF24 += righe > 0.01 ? righe : f.totale;
            for (const TributoF24& t : f.tributi) {
                const QString cat = t.categoria();
                if (cat == u"inps")
                    f24Contributi += t.importo;
                else
                    f24Imposte += t.importo;
            }
        }
        if (in.prossimaTitolo && in.prossimaData)
            r.prossima = Prossima{*in.prossimaTitolo, *in.prossimaData, in.prossimoImporto.value_or(0)};
    }
    r.sistemato = r.accantonato + r.pagatoF24;
    r.progresso = in.dovuto > 0 ? std::clamp(r.sistemato / in.dovuto, 0.0, 1.0) : 0;
    r.mancante = std::max(in.dovuto - r.sistemato, 0.0);
    r.coperto = in.dovuto > 0 && r.sistemato >= in.dovuto;

    double salvImposte = 0;
    double salvContributi = 0;
    double salvGenerico = 0;
    for (const Versamento& v : versamenti) {
        switch (v.destinazioneEffettiva()) {
        case DestinazioneVersamento::imposte:
            salvImposte += v.importo;
            break;
        case DestinazioneVersamento::contributi:
            salvContributi += v.importo;
            break;
        case DestinazioneVersamento::generico:
            salvGenerico += v.importo;
            break;
        }
    }
    r.perImposte = salvImposte + f24Imposte;
    r.perContributi = salvContributi + f24Contributi;
    r.senzaDestinazione = salvGenerico + std::max(r.pagatoF24 - f24Imposte - f24Contributi, 0.0);
    r.dovutoContributi = in.dovutoContributi.value_or(0);
    r.dovutoImposte = in.dovutoImposte.value_or(in.dovuto - r.dovutoContributi);
    r.mostraQuote = r.dovutoContributi > 0;
    r.mostraCoperti = r.perImposte + r.perContributi > 0;
    return r;
}
