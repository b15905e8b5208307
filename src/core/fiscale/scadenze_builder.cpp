/*
 * Turns a year's estimate into dated deadline rows, with one public builder per regime and no
 * state kept between calls. Each builder first adds the two tax payments, then the contribution
 * rows the scheme calls for (companies have none), and sorts last. The taxes and contributions
 * arrive already computed; here they are only split into instalments and worded. An amount that
 * cannot be estimated travels as an empty optional, which is distinct from a known 0, so the
 * helpers below take care not to turn one into the other. Dates go through giorno(), which keeps
 * them on working days.
 */
#include "core/fiscale/scadenze_builder.h"

#include "core/fiscale/giorni_fiscali.h"
#include "core/fiscale/societa_engine.h"
#include "core/fiscale/tax_engine.h"
#include "core/italian_format.h"
#include "core/money.h"

#include <algorithm>

namespace {

constexpr double kImportoPresente = Money::kZeroTolerance;

// An amount at or below the tolerance, negative ones included, becomes "no amount" rather than a
// zero.
std::optional<double> importoSePresente(double importo)
{
    return importo > kImportoPresente ? std::optional<double>(importo) : std::nullopt;
}

// One missing share counts as 0, but two missing shares stay missing: none + 400 is 400, while
// none + none must not read as a payment of 0.
std::optional<double> sommaQuote(std::optional<double> a, std::optional<double> b)
{
    if (!a && !b)
        return std::nullopt;
    return a.value_or(0) + b.value_or(0);
}

Scadenza nuovaScadenza(QDate data, QString titolo, QString sottotitolo, std::optional<double> importo,
                       TipoScadenza tipo)
{
    Scadenza s;
    s.data = data;
    s.titolo = std::move(titolo);
    s.sottotitolo = std::move(sottotitolo);
    s.importo = importo;
    s.tipo = tipo;
    return s;
}

// The share of the variable contributions each of the two tax payments carries: the separate scheme
// advances its configured share twice and leaves the rest to next year's balance, craftsmen and traders
// advance half each; a fund bills its own.
std::optional<double> quotaContributi(double inps, double fisso, CassaInps cassa, const RatesConfig& rates)
{
    // The fixed part has its own instalments, so it is taken off here to avoid billing it twice:
    // 5000 of contributions with 4200 fixed leaves 800. The floor matters when the income is zero
    // or negative, because contributiInps then returns 0 while fissoAnnuo still returns the full
    // fixed amount.
    const double variabile = std::max(inps - fisso, 0.0);
    // Written as a negation so that a NaN also ends up with no share.
    if (!(variabile > 0) || cassa == CassaInps::cassaProfessionale)
        return std::nullopt;
    // With 5000 variable and a configured share of 0.4, the separate scheme puts 2000 on each
    // payment; a trader's 5000 puts 2500 on each.
    return variabile * (cassa == CassaInps::gestioneSeparata ? rates.quotaAccontoSeparata : 0.5);
}

// The subtitle mentions INPS exactly when the row's amount includes a contribution share, so both
// must be given the same quotaInps.
QString conStimaInps(const QString& base, const std::optional<double>& quotaInps)
{
    return quotaInps ? base + QStringLiteral(" + INPS (stima)") : base;
}

} // namespace

QDate ScadenzeBuilder::giorno(int anno, int mese, int giorno)
{
    return GiorniFiscali::slitta(QDate(anno, mese, giorno));
}

// The sort is stable: rows due on the same day keep the order in which they were appended, so a
// tax payment stays ahead of a contribution.
void ScadenzeBuilder::ordina(QList<Scadenza>& scadenze)
{
    std::stable_sort(scadenze.begin(), scadenze.end(),
                     [](const Scadenza& a, const Scadenza& b) { return a.data < b.data; });
}

QString ScadenzeBuilder::euro(double importo)
{
    return ItalianFormat::numero(importo, 2) + QStringLiteral(" €");
}

// Keeps what precedes the first bracket: "ABC (Cassa di esempio)" gives "ABC". A name without a
// bracket, or one that opens with it, is returned whole, so the result is not emptied by the cut.
QString ScadenzeBuilder::soloSigla(const QString& nome)
{
    const qsizetype aperta = nome.indexOf(u'(');
    return aperta > 0 ? nome.left(aperta).trimmed() : nome;
}

// `cassa` chooses which rows appear, while the fixed amount follows the scheme inside the profile
// when there is one. The two have to agree: artigiani here with a separate-scheme profile would
// give instalments of 0.
QList<Scadenza> ScadenzeBuilder::build(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                       const RatesConfig& rates, const std::optional<EsitoFiscale>& esito)
{
    const bool artCom = cassa == CassaInps::artigiani || cassa == CassaInps::commercianti;
    const bool iscrittoCassa = cassa == CassaInps::cassaProfessionale;
    // Without a profile the fixed instalments can still be worked out, since fissoAnnuo reads only
    // the scheme and the reduction flag; the coefficient of 1.0 has no effect on them.
    const ProfiloCalcolo base = profilo.value_or(
        ProfiloCalcolo(1.0, false, cassa, false, false, std::nullopt, std::nullopt, std::nullopt, 0));
    const double fisso = TaxEngine::fissoAnnuo(base, rates);
    const double rata = artCom ? fisso / 4 : 0;
    const std::optional<double> quotaInps = esito ? quotaContributi(esito->inps, fisso, cassa, rates) : std::nullopt;
    const QString sottotitolo = conStimaInps(QStringLiteral("imposta sostitutiva"), quotaInps);

    QList<Scadenza> out;
    // With an estimate the amount is present even when the tax is 0, unlike in buildOrdinario,
    // where a zero tax share is dropped. The two shares are also stored apart from their sum, so
    // the row can be broken down again.
    Scadenza saldo = nuovaScadenza(giorno(anno, rates.saldoMese, rates.saldoGiorno),
                                   QStringLiteral("Saldo %1 + 1° acconto %2").arg(anno - 1).arg(anno), sottotitolo,
                                   esito ? sommaQuote(esito->acconto1, quotaInps) : std::nullopt,
                                   TipoScadenza::imposta);
    saldo.quotaImposta = esito ? std::optional<double>(esito->acconto1) : std::nullopt;
    saldo.quotaInps = quotaInps;
    out.append(saldo);

    Scadenza secondo = nuovaScadenza(giorno(anno, rates.acconto2Mese, rates.acconto2Giorno),
                                     QStringLiteral("2° acconto"), sottotitolo,
                                     esito ? sommaQuote(esito->acconto2, quotaInps) : std::nullopt,
                                     TipoScadenza::imposta);
    secondo.quotaImposta = esito ? std::optional<double>(esito->acconto2) : std::nullopt;
    secondo.quotaInps = quotaInps;
    out.append(secondo);

    // Five fixed rows fall in this calendar: the previous year's fourth instalment, due this year
    // and left without an amount, and this year's four, the last of which is due in anno + 1. Both
    // fourth instalments use the same configured month and day. A fixed amount of 4400 gives four
    // rows of 1100.
    if (artCom) {
        Scadenza quartaPrima = nuovaScadenza(giorno(anno, rates.inpsR4Mese, rates.inpsR4Giorno),
                                             QStringLiteral("INPS fissa — 4ª rata %1").arg(anno - 1),
                                             QStringLiteral("saldo del contributo minimale dell'anno precedente"),
                                             std::nullopt, TipoScadenza::inpsFissa);
        // Tells this row apart from the year's own fourth instalment, which has the same type.
        quartaPrima.annoPrecedente = true;
        out.append(quartaPrima);
        const QString minimale = QStringLiteral("contributo minimale, non dipende dagli incassi");
        const std::array<QDate, 4> date{giorno(anno, rates.inpsR1Mese, rates.inpsR1Giorno),
                                        giorno(anno, rates.inpsR2Mese, rates.inpsR2Giorno),
                                        giorno(anno, rates.inpsR3Mese, rates.inpsR3Giorno),
                                        giorno(anno + 1, rates.inpsR4Mese, rates.inpsR4Giorno)};
        for (int i = 0; i < 4; ++i)
            out.append(nuovaScadenza(date[i], QStringLiteral("INPS fissa — %1ª rata").arg(i + 1), minimale, rata,
                                     TipoScadenza::inpsFissa));
    }

    // Without an estimate the income is passed as 0, which keeps rigaContributoCassa from claiming
    // that it is below the fund's allowance.
    if (iscrittoCassa)
        out.append(scadenzeCassaProfessionale(anno, esito ? std::optional<double>(esito->inps) : std::nullopt, profilo,
                                              rates, esito ? esito->redditoLordo : 0));
    ordina(out);
    return out;
}

QList<Scadenza> ScadenzeBuilder::rateFisseInps(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                               const RatesConfig& rates)
{
    if (cassa != CassaInps::artigiani && cassa != CassaInps::commercianti)
        return {};
    // Reuses the flat-rate calendar and keeps only its fixed rows, so both regimes share the same
    // instalments and dates. Calling it without an estimate is enough, because these rows depend
    // on the rates and the profile alone. A change to the type of those rows in build() would make
    // them vanish here.
    QList<Scadenza> rate = build(anno, profilo, cassa, rates);
    rate.removeIf([](const Scadenza& s) { return s.tipo != TipoScadenza::inpsFissa; });
    return rate;
}

QList<Scadenza> ScadenzeBuilder::buildOrdinario(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                                const EsitoOrdinario& esito, const RatesConfig& rates)
{
    const double fisso = profilo ? TaxEngine::fissoAnnuo(*profilo, rates) : 0;
    const std::optional<double> quotaInps = quotaContributi(esito.inps, fisso, cassa, rates);
    const double impostaAnno = esito.irpef + esito.addizionali;
    const QString sottotitolo = conStimaInps(QStringLiteral("IRPEF e addizionali"), quotaInps);

    QList<Scadenza> out;
    // A tax share of zero becomes missing, so the row shows the contributions alone, or no amount
    // when those are missing too.
    const std::optional<double> primaQuota = importoSePresente(rates.quotaPrimoAcconto * impostaAnno);
    Scadenza saldo = nuovaScadenza(giorno(anno, rates.saldoMese, rates.saldoGiorno),
                                   QStringLiteral("Saldo %1 + 1° acconto IRPEF %2").arg(anno - 1).arg(anno),
                                   sottotitolo, sommaQuote(primaQuota, quotaInps), TipoScadenza::imposta);
    saldo.quotaImposta = primaQuota;
    saldo.quotaInps = quotaInps;
    out.append(saldo);

    // The complement of the first share, so the two always add up to the year's tax: with a share
    // of 0.4, a tax of 1000 splits into 400 and 600.
    const std::optional<double> secondaQuota = importoSePresente((1 - rates.quotaPrimoAcconto) * impostaAnno);
    Scadenza secondo = nuovaScadenza(giorno(anno, rates.acconto2Mese, rates.acconto2Giorno),
                                     QStringLiteral("2° acconto IRPEF"), sottotitolo,
                                     sommaQuote(secondaQuota, quotaInps), TipoScadenza::imposta);
    secondo.quotaImposta = secondaQuota;
    secondo.quotaInps = quotaInps;
    out.append(secondo);

    out.append(rateFisseInps(anno, profilo, cassa, rates));
    if (cassa == CassaInps::cassaProfessionale)
        out.append(scadenzeCassaProfessionale(anno, esito.inps, profilo, rates, esito.reddito));
    ordina(out);
    return out;
}

QList<Scadenza> ScadenzeBuilder::buildSocieta(int anno, const EsitoSocieta& esito, const RatesConfig& rates)
{
    // Absolute values, so negative revenue still counts as data. This case is told apart from a
    // loss because both have zero tax: no data asks for the accounts, while a loss says nothing is
    // due.
    const bool senzaDati = std::abs(esito.ricavi) <= kImportoPresente && std::abs(esito.costi) <= kImportoPresente;
    // Breaking even, within the tolerance, counts as a loss here.
    const bool perdita = !senzaDati && esito.utileAnteImposte <= kImportoPresente;
    const double imposte = esito.ires + esito.irap;
    const auto sottotitolo = [&](const QString& stima) {
        if (senzaDati)
            return QStringLiteral("Serve il bilancio dell'anno, o le fatture, per la stima");
        if (perdita)
            return QStringLiteral("Nessun acconto dovuto: l'anno chiude in perdita");
        return stima;
    };
    // Rounded rather than truncated, since 0.24 * 100 in floating point need not be exactly 24.
    const QString aliquotaIres = QString::number(qRound(SocietaEngine::aliquotaIres * 100));

    QList<Scadenza> out;
    Scadenza saldo = nuovaScadenza(giorno(anno, rates.saldoMese, rates.saldoGiorno),
                                   QStringLiteral("Saldo %1 + 1° acconto IRES/IRAP %2").arg(anno - 1).arg(anno),
                                   sottotitolo(QStringLiteral("IRES ") + aliquotaIres +
                                               QStringLiteral("% e IRAP (stima)")),
                                   importoSePresente(rates.quotaPrimoAcconto * imposte), TipoScadenza::imposta);
    saldo.nienteDaVersare = perdita;
    out.append(saldo);
    Scadenza secondo = nuovaScadenza(giorno(anno, rates.acconto2Mese, rates.acconto2Giorno),
                                     QStringLiteral("2° acconto IRES/IRAP"),
                                     sottotitolo(QStringLiteral("IRES e IRAP (stima)")),
                                     importoSePresente((1 - rates.quotaPrimoAcconto) * imposte), TipoScadenza::imposta);
    secondo.nienteDaVersare = perdita;
    out.append(secondo);
    ordina(out);
    return out;
}

QList<Scadenza> ScadenzeBuilder::scadenzeCassaProfessionale(int anno, std::optional<double> importo,
                                                            const std::optional<ProfiloCalcolo>& profilo,
                                                            const RatesConfig& rates, double reddito)
{
    const std::optional<CassaProfessionale> cassa = rates.cassaProfessionale(profilo ? profilo->cassaProfessionaleId()
                                                                                     : std::nullopt);
    QList<Scadenza> out{rigaContributoCassa(anno, importo, profilo, cassa, reddito)};
    // A fund with no declaration date has 0 as month or day and gets no filing row.
    if (cassa && cassa->dichiarazioneMese > 0 && cassa->dichiarazioneGiorno > 0) {
        Scadenza d = nuovaScadenza(giorno(anno, cassa->dichiarazioneMese, cassa->dichiarazioneGiorno),
                                   cassa->dichiarazioneNome + QStringLiteral(" — ") + soloSigla(cassa->nome),
                                   QStringLiteral(
                                       "dichiara il reddito alla cassa: senza, il contributo non viene calcolato"),
                                   std::nullopt, TipoScadenza::inpsVariabile);
        // This row is a filing, not a payment: the flag explains why it has no amount.
        d.nienteDaVersare = true;
        out.append(d);
    }
    return out;
}

Scadenza ScadenzeBuilder::rigaContributoCassa(int anno, std::optional<double> importo,
                                              const std::optional<ProfiloCalcolo>& profilo,
                                              const std::optional<CassaProfessionale>& cassa, double reddito)
{
    // With no fund chosen there is no configured due date, so the row falls back to 31 October,
    // moved to a working day if needed.
    if (!cassa)
        return nuovaScadenza(giorno(anno, 10, 31), QStringLiteral("Contributi cassa professionale"),
                             QStringLiteral("Scegli la tua cassa nel Profilo per avere la stima"), std::nullopt,
                             TipoScadenza::inpsVariabile);
    const std::optional<double> stima = importo ? importoSePresente(*importo) : std::nullopt;
    const double franchigia = cassa->franchigiaPer(profilo ? profilo->eta() : std::nullopt);
    const QDate data = giorno(anno, cassa->scadenzaMese, cassa->scadenzaGiorno);
    // Income exists but yields no contribution, and the fund has an allowance: the row carries an
    // explicit 0.0 and the flag, meaning "known to be nothing". This must come before the notes
    // below, which would otherwise ask for revenue that is already there.
    if (!stima && franchigia > 0 && reddito > 0) {
        Scadenza s = nuovaScadenza(data, QStringLiteral("Contributi ") + soloSigla(cassa->nome),
                                   QStringLiteral("sotto la franchigia di ") + euro(franchigia) +
                                       QStringLiteral(" già coperta dal contributo fisso di iscrizione"),
                                   0.0, TipoScadenza::inpsVariabile);
        s.nienteDaVersare = true;
        return s;
    }
    QString nota;
    if (!stima)
        nota = QStringLiteral("Serve il fatturato dell'anno per la stima");
    else if (cassa->rateizzazioni.isEmpty())
        nota = QStringLiteral("stima sul reddito dell'anno, di norma rateizzabile");
    else if (cassa->rateizzazioni.size() == 1)
        nota = QStringLiteral("stima sul reddito dell'anno, rateizzabile ") + cassa->rateizzazioni.first();
    else
        nota = QStringLiteral("stima sul reddito dell'anno, rateizzabile in %1 modi").arg(cassa->rateizzazioni.size());
    return nuovaScadenza(data, QStringLiteral("Contributi ") + cassa->nome, nota, stima, TipoScadenza::inpsVariabile);
}
