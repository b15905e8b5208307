/*
 * Builds the year's picture of tax deadlines and answers questions about it for tiles, summary and
 * PDF rows. The calculation picks revenue and costs, has the engine of the taxpayer's regime
 * estimate the taxes, adds VAT settlements, sorts everything by date and lets the paid forms cover
 * the result. The deadlines, their VAT periods and the coverage are parallel lists joined by
 * position, so none may be reordered alone. The query methods only read these lists, and need the
 * calculation to have filled them.
 */
#include "core/fiscale/quadro_scadenze.h"

#include "core/euro_format.h"
#include "core/fiscale/iva_engine.h"
#include "core/fiscale/ordinario_engine.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/fiscale/societa_engine.h"
#include "core/fiscale/tax_engine.h"
#include "core/rules/ricavi_forfettario.h"

#include <algorithm>

namespace {

QString quadroTitoloIva(const PeriodoIva& p)
{
    // The advance's label already says "Acconto IVA", so a prefix would repeat it. `codiceTributo`
    // searches these titles, so a change of wording here can change the code it returns.
    if (p.acconto)
        return p.etichetta;
    if (p.saldoAnnuale)
        return QStringLiteral("IVA ") + p.etichetta + QStringLiteral(" (saldo annuale)");
    return QStringLiteral("IVA ") + p.etichetta;
}

} // namespace

QuadroScadenze QuadroScadenze::calcola(const IngressiScadenze& in, const RatesConfig& rates, const QDateTime& oggi)
{
    QuadroScadenze q;
    q.oggi = oggi;
    q.anno = oggi.date().year();
    const int y = q.anno;
    const QDate giorno = oggi.date();

    q.regime = in.profilo ? in.profilo->tipo : TipoSoggetto::forfettario;
    const CassaInps cassa = in.profilo ? in.profilo->cassa : CassaInps::gestioneSeparata;
    const std::optional<ProfiloCalcolo> calcolo = in.profilo
                                                      ? std::optional<ProfiloCalcolo>(in.profilo->toCalcolo(giorno))
                                                      : std::nullopt;

    const Bilancio* bilancio = nullptr;
    for (const Bilancio& b : in.bilanci) {
        // The balance's year is text, hence the trim and the string comparison; the first match
        // wins. The pointer refers into `in.bilanci` and must not outlive it.
        if (b.anno.trimmed() == QString::number(y)) {
            bilancio = &b;
            break;
        }
    }
    double emesso = 0;
    double ricevuto = 0;
    // Dates are not checked here, so `in.fatture` has to hold only the year's invoices; earlier
    // ones arrive in `in.fatturePrecedenti`.
    for (const FatturaDoc& f : in.fatture)
        (f.emessa ? emesso : ricevuto) += f.imponibile;
    const bool ricaviDaBilancio = bilancio && bilancio->ricavi.value_or(0) > 0;
    q.ricavi = ricaviDaBilancio ? *bilancio->ricavi : emesso;
    // Revenue and costs fall back separately: a balance with revenue of 80000 and no costs still
    // takes its costs from the received invoices. `fonte` names the source of the revenue only.
    q.costi = bilancio && bilancio->costi.value_or(0) > 0 ? *bilancio->costi : ricevuto;
    q.fonte = (ricaviDaBilancio ? QStringLiteral("bilancio ") : QStringLiteral("fatture ")) + QString::number(y);
    q.datiMancanti = q.regime != TipoSoggetto::forfettario && !(q.ricavi > 0);

    QList<Scadenza> scadenze;
    switch (q.regime) {
    case TipoSoggetto::societa:
        scadenze = ScadenzeBuilder::buildSocieta(y, SocietaEngine::calcola(q.ricavi, q.costi), rates);
        break;
    case TipoSoggetto::ordinario: {
        // Without a profile the estimate runs on a default one, while the builder below still
        // receives the empty optional.
        const EsitoOrdinario esito = OrdinarioEngine::calcola(calcolo.value_or(ProfiloCalcolo::predefinito()), rates,
                                                              q.ricavi, q.costi);
        scadenze = ScadenzeBuilder::buildOrdinario(y, calcolo, cassa, esito, rates);
        break;
    }
    case TipoSoggetto::forfettario: {
        const ProfiloCalcolo base = calcolo.value_or(ProfiloFiscale::predefinito().toCalcolo(giorno));
        // This regime is estimated on the result of `ricaviForfettario`, which is given the
        // receipts too, and not on `q.ricavi`.
        const EsitoFiscale esito = TaxEngine(rates).calcola(base, ricaviForfettario(in.incassi, in.fatture, y));
        scadenze = ScadenzeBuilder::build(y, calcolo, cassa, rates, esito);
        break;
    }
    }
    // One slot per deadline, empty for those that are not VAT. Whatever is appended to `scadenze`
    // from here on needs its counterpart appended here.
    QList<std::optional<PeriodoIva>> periodi(scadenze.size());

    if (q.regime != TipoSoggetto::forfettario && in.profilo && in.profilo->periodicitaIva) {
        q.periodicita = in.profilo->periodicitaIva;
        QList<MovIva> movimenti;
        movimenti.reserve(in.fatture.size() + in.fatturePrecedenti.size());
        for (const FatturaDoc& f : in.fatture)
            movimenti.append(f.mov());
        for (const FatturaDoc& f : in.fatturePrecedenti)
            movimenti.append(f.mov());
        const QList<PeriodoIva> liquidazioni = IvaEngine::calcola(y, movimenti, q.periodicita,
                                                                  in.profilo->ivaTrimestralePerOpzione);
        for (const PeriodoIva& p : liquidazioni) {
            const double importo = p.daVersare + p.interessi;
            // Periods with nothing to pay and no credit, such as equal debit and credit, are left
            // out; the annual balance is kept regardless.
            if (!(importo > 0) && !(p.creditoResiduo > 0) && !p.saldoAnnuale)
                continue;
            Scadenza s;
            s.data = p.scadenza;
            s.titolo = quadroTitoloIva(p);
            s.sottotitolo = ivaSub(p);
            // The annual balance stays without an amount, so it adds nothing to the estimate and
            // is not listed among the open deadlines.
            if (!p.saldoAnnuale)
                s.importo = importo;
            s.tipo = TipoScadenza::iva;
            scadenze.append(s);
            periodi.append(p);
        }
    }

    // Same-date deadlines keep the order they were added in.
    QList<qsizetype> ordine(scadenze.size());
    for (qsizetype i = 0; i < ordine.size(); ++i)
        ordine[i] = i;
    // Positions are sorted instead of the deadlines themselves, so that the same order can be
    // applied to both lists and each VAT period stays with its deadline.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](qsizetype a, qsizetype b) { return scadenze[a].data < scadenze[b].data; });
    q.scadenze.reserve(ordine.size());
    q.periodi.reserve(ordine.size());
    for (qsizetype i : ordine) {
        q.scadenze.append(scadenze[i]);
        q.periodi.append(periodi[i]);
    }

    for (const F24Pagamento& f : in.f24) {
        if (f.pagato)
            q.pagati.append(f);
    }
    // The coverage refers to deadlines by position, so it must be computed on the sorted list.
    q.copertura = abbinaF24AlleScadenze(q.pagati, q.scadenze, q.anno);

    // Reads the sorted deadlines, the paid forms, the coverage and `oggi`, so all of them must be
    // set by now.
    q.riassumi();

    q.daPagare = in.daPagare;
    std::stable_sort(q.daPagare.begin(), q.daPagare.end(),
                     [](const F24Pagamento& a, const F24Pagamento& b) { return a.data < b.data; });
    return q;
}

void QuadroScadenze::riassumi()
{
    // Everything is reset first, so a repeated call does not add to old sums; -1 means that no
    // such deadline exists.
    stimato = 0;
    pagatoTotale = 0;
    arretrata = -1;
    prossima = -1;
    double coperti = 0;
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        if (scadenze[i].importo)
            stimato += *scadenze[i].importo;
        coperti += coperto(i);
    }
    for (const F24Pagamento& f : pagati)
        pagatoTotale += f.totale;
    residuoTotale = std::max(stimato - coperti, 0.0);

    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        const Scadenza& s = scadenze[i];
        if (!s.importo || !(*s.importo - coperto(i) > 0.01))
            continue;
        // The list is in date order, so the first open deadline with negative days is the oldest
        // overdue one and the first of the others is the next. One due today counts as next.
        if (s.giorniMancanti(oggi.date()) < 0) {
            if (arretrata < 0)
                arretrata = i;
        } else if (prossima < 0) {
            prossima = i;
        }
    }
}

double QuadroScadenze::coperto(qsizetype i) const
{
    // A position outside the list and a deadline with no match both read as 0, so callers need no
    // check of their own.
    return i >= 0 && i < copertura.coperto.size() ? copertura.coperto[i].value_or(0) : 0;
}

double QuadroScadenze::residuo(qsizetype i) const
{
    // Unlike `coperto`, this indexes the list directly, so `i` must be a valid position.
    const Scadenza& s = scadenze[i];
    return s.importo ? *s.importo - coperto(i) : 0;
}

bool QuadroScadenze::haImporti() const
{
    return std::any_of(scadenze.begin(), scadenze.end(), [](const Scadenza& s) { return s.importo && *s.importo > 0; });
}

TileScadenza QuadroScadenze::tile(qsizetype i) const
{
    const Scadenza& s = scadenze[i];
    const QDate giorno = oggi.date();
    TileScadenza t;
    const qint64 giorni = s.giorniMancanti(giorno);
    t.coperto = coperto(i);
    const bool haImporto = s.importo && *s.importo > 0;
    t.residuo = haImporto ? *s.importo - t.coperto : 0;
    t.match = f24Match(s, pagati);
    // Deadlines with a positive amount are judged by coverage: 500 with 200 covered leaves 300 and
    // is partial. Those without an amount count as paid when a paid form lies near their date. An
    // amount of exactly 0 is neither paid nor partial.
    t.pagata = haImporto ? t.residuo <= 0.01 : (!s.importo && t.match.has_value());
    t.parziale = haImporto && t.coperto > 0.01 && t.residuo > 0.01;
    const std::optional<PeriodoIva>& p = periodi[i];
    t.creditoIva = p && !p->saldoAnnuale && !(p->daVersare + p->interessi > 0.01);

    // The order of the tests matters: an overdue deadline that is partly paid shows "acconto", not
    // "scaduta", because coverage is looked at before the date.
    if (t.pagata) {
        t.stato = QStringLiteral("pagata");
        t.colore = ColoreScadenza::verde;
    } else if (t.parziale) {
        t.stato = QStringLiteral("acconto");
        t.colore = ColoreScadenza::viola;
    } else if (s.passata(giorno)) {
        t.stato = QStringLiteral("scaduta");
        t.colore = ColoreScadenza::rosso;
    } else if (giorni == 0) {
        t.stato = QStringLiteral("oggi");
        t.colore = ColoreScadenza::ambra;
    } else {
        t.stato = QStringLiteral("tra ") + QString::number(giorni) + QStringLiteral(" giorni");
        // A deadline 12 days away is amber, one 45 days away is pink.
        t.colore = giorni <= 30 ? ColoreScadenza::ambra : ColoreScadenza::rosa;
    }
    // "Nothing to pay" takes precedence over a VAT credit, and both replace the state only in this
    // text; `stato` and `colore` keep what was chosen above.
    t.destra = s.nienteDaVersare ? QStringLiteral("niente da versare")
                                 : (t.creditoIva ? QStringLiteral("a credito") : t.stato);
    t.destraVerde = s.nienteDaVersare || t.creditoIva;
    t.bordoVerde = t.pagata || s.nienteDaVersare;
    return t;
}

ProspettoAnno QuadroScadenze::prospetto() const
{
    ProspettoAnno p;
    p.inps = copertura.copertoPerCategoria(QStringLiteral("inps"));
    p.imposte = copertura.copertoPerCategoria(QStringLiteral("imposta")) +
                copertura.copertoPerCategoria(QStringLiteral("iva"));
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        if (scadenze[i].annoPrecedente)
            p.saldoAnnoScorso += coperto(i);
    }
    for (const CoperturaScadenze::FuoriCalendario& f : copertura.fuoriCalendario) {
        // Payments with the same name are merged in the order first met: 10 and 16 under one name
        // become a single group of 26.
        auto it = std::find_if(p.fuoriCalendario.begin(), p.fuoriCalendario.end(),
                               [&](const ProspettoAnno::Gruppo& g) { return g.etichetta.compare(f.nome) == 0; });
        if (it == p.fuoriCalendario.end()) {
            p.fuoriCalendario.append({f.nome, f.importo});
        } else {
            it->importo += f.importo;
        }
    }
    for (const CoperturaScadenze::AltroAnno& a : copertura.altriAnni)
        p.altriAnni.append({QStringLiteral("Versato per il ") + QString::number(a.anno), a.importo});
    // Capitalised only after the grouping, which compares with the raw names; done earlier, a
    // second payment of the same name would no longer find its group.
    for (ProspettoAnno::Gruppo& g : p.fuoriCalendario) {
        if (!g.etichetta.isEmpty())
            g.etichetta[0] = g.etichetta[0].toUpper();
    }
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        if (scadenze[i].importo && residuo(i) > 0.01) {
            // `aperte` holds positions in `scadenze`, not copies, so it is valid only for this
            // list and order.
            p.aperte.append(i);
            p.daPagare += residuo(i);
        }
    }
    return p;
}

QList<F24Riga> QuadroScadenze::righePdf() const
{
    QList<F24Riga> out;
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        const Scadenza& s = scadenze[i];
        // Deadlines without a positive amount get no row, which leaves out the annual VAT balance
        // and periods in credit.
        if (!s.importo || !(*s.importo > 0))
            continue;
        out.append(F24Riga{QDateTime(s.data, QTime(0, 0)), s.titolo, codiceTributo(s), *s.importo, coperto(i)});
    }
    return out;
}

QString QuadroScadenze::codiceTributo(const Scadenza& s)
{
    // Apart from the type, the title's wording is all that tells the codes apart, so titles and
    // the words searched here have to change together.
    const QString t = s.titolo.toLower();
    const auto ha = [&t](const char* parola) { return t.contains(QString::fromUtf8(parola)); };
    switch (s.tipo) {
    case TipoScadenza::iva:
        if (ha("acconto iva"))
            return QStringLiteral("6013 / 6035");
        if (ha("1°") && ha("trimestre"))
            return QStringLiteral("6031");
        if (ha("2°") && ha("trimestre"))
            return QStringLiteral("6032");
        if (ha("3°") && ha("trimestre"))
            return QStringLiteral("6033");
        // Reached by the fourth quarter, whose title ends in "(saldo annuale)" and matches none of
        // the quarters above. Monthly titles match nothing and get the whole range.
        if (ha("saldo"))
            return QStringLiteral("6099");
        return QStringLiteral("6001-6012");
    case TipoScadenza::inpsFissa:
        return QStringLiteral("INPS");
    case TipoScadenza::inpsVariabile:
        return QStringLiteral("—");
    case TipoScadenza::imposta:
        break;
    }
    // The narrower test comes first in each pair: with the plain "ires" test ahead, a second
    // instalment would get the codes of the first. Titles with neither "ires" nor "irpef" go on to
    // the last three returns.
    if (ha("ires") && ha("2°"))
        return QStringLiteral("2002 / 3813");
    if (ha("ires"))
        return QStringLiteral("2001 / 2003 · IRAP 3800");
    if (ha("irpef") && ha("2°"))
        return QStringLiteral("4034");
    if (ha("irpef"))
        return QStringLiteral("4001 / 4033");
    if (ha("saldo"))
        return QStringLiteral("1792 / 1790");
    if (ha("2°"))
        return QStringLiteral("1791");
    return QStringLiteral("1790");
}

QString QuadroScadenze::ivaSub(const PeriodoIva& p)
{
    // The advance leaves debit and credit at zero, so the breakdown below would say nothing about
    // it.
    if (p.acconto)
        return QStringLiteral("metodo storico, 88% dell'ultimo versamento dell'anno prima (stima)");
    if (p.saldoAnnuale)
        return QStringLiteral("confluisce nel saldo IVA annuale");
    QStringList parti{QStringLiteral("debito ") + euro2(p.ivaDebito), QStringLiteral("credito ") + euro2(p.ivaCredito)};
    // Up to half a cent is left out, since it would show as a zero credit.
    if (p.creditoPrecedente > 0.005)
        parti << QStringLiteral("credito precedente ") + euro2(p.creditoPrecedente);
    if (p.interessi > 0)
        parti << QStringLiteral("magg. 1% ") + euro2(p.interessi);
    return parti.join(QStringLiteral(" · "));
}
