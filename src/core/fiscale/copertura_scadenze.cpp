#include "core/fiscale/copertura_scadenze.h"

#include "core/fiscale/giorni_fiscali.h"
#include "core/money.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

constexpr double kSogliaDisponibile = Money::kMatchTolerance;
constexpr double kCompensazione = 1.00;
constexpr qint64 kFinestraGiorni = 45;
constexpr qint64 kFinestraMatch = 20;
const QString kCategoriaAltro = QStringLiteral("altro");
const QString kCategoriaInps = QStringLiteral("inps");

struct RigaPagamento
{
    QString categoria;
    QDateTime istante; // the form's own date, for the same-form match of phase 3
    QDate data;
    std::optional<QString> fuori;
    double residuo = 0;
    std::optional<int> anno; // the line's reference year
    double usato = 0;
    double aScadenze = 0; // of `usato`, what went to deadlines

    double disponibile() const { return residuo - usato; }
    void prendi(double quota)
    {
        usato += quota;
        aScadenze += quota;
    }
};

// The year a deadline of the list belongs to; none without a year for the list.
std::optional<int> annoDella(const Scadenza& s, std::optional<int> anno)
{
    if (!anno)
        return std::nullopt;
    return s.annoPrecedente ? *anno - 1 : *anno;
}

bool stessoAnno(const RigaPagamento& r, const Scadenza& s, std::optional<int> anno)
{
    const std::optional<int> dellaScadenza = annoDella(s, anno);
    return !r.anno || !dellaScadenza || *r.anno == *dellaScadenza;
}

// A line of a year the list does not belong to.
bool altroAnno(const RigaPagamento& r, std::optional<int> anno)
{
    return r.anno && anno && *r.anno != *anno;
}

qint64 distanzaGiorni(const QDate& a, const QDate& b)
{
    return std::llabs(a.daysTo(b));
}

QList<RigaPagamento> righePagamento(const QList<F24Pagamento>& pagati)
{
    QList<RigaPagamento> righe;
    for (const F24Pagamento& f : pagati) {
        const QDate giorno = GiorniFiscali::dataLocale(f.data);
        if (f.tributi.isEmpty()) {
            righe.append(RigaPagamento{kCategoriaAltro, f.data, giorno, std::nullopt, f.totale, std::nullopt});
            continue;
        }
        for (const TributoF24& t : f.tributi)
            righe.append(RigaPagamento{t.categoria(), f.data, giorno, t.etichettaFuoriCalendario(), t.importo,
                                       annoDiRiferimento(t)});
    }
    return righe;
}

bool categoriaCompatibile(const RigaPagamento& r, const QString& categoria)
{
    return r.categoria == kCategoriaAltro || r.categoria == categoria;
}

// The contributions share a tax deadline carries beside its tax (the separate INPS scheme), else 0.
double quotaInpsDi(const Scadenza& s)
{
    if (s.tipo != TipoScadenza::imposta || !s.importo || !(*s.importo > 0))
        return 0;
    const double inps = s.quotaInps.value_or(0);
    return inps > kSogliaDisponibile ? std::min(inps, *s.importo) : 0;
}

bool compatibile(const RigaPagamento& r, const Scadenza& s, std::optional<int> anno)
{
    return stessoAnno(r, s, anno) && (categoriaCompatibile(r, CoperturaScadenze::categoriaDi(s)) ||
                                      (r.categoria == kCategoriaInps && quotaInpsDi(s) > 0));
}

bool utilizzabile(const RigaPagamento& r, const Scadenza& s, std::optional<int> anno)
{
    return !r.fuori && r.disponibile() > kSogliaDisponibile && distanzaGiorni(r.data, s.data) <= kFinestraGiorni &&
           stessoAnno(r, s, anno);
}

// One share of a deadline: the category of the lines that pay it first, what is left and what was taken.
struct Quota
{
    QString categoria;
    double resta = 0;
    double preso = 0;
};

// Positions of the rows ordered by `chiave`, equal keys in row order.
template <typename Chiave> QList<qsizetype> righeOrdinate(const QList<RigaPagamento>& righe, Chiave chiave)
{
    QList<qsizetype> ordine(righe.size());
    std::iota(ordine.begin(), ordine.end(), 0);
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](qsizetype a, qsizetype b) { return chiave(righe[a]) < chiave(righe[b]); });
    return ordine;
}

// Sums the amounts of entries with the same key, each group where its key first appears.
template <typename Voce, typename Uguale>
void raggruppaPerChiave(const QList<Voce>& voci, QList<Voce>& gruppi, Uguale uguale)
{
    for (const Voce& v : voci) {
        auto it = std::find_if(gruppi.begin(), gruppi.end(), [&](const Voce& g) { return uguale(g, v); });
        if (it == gruppi.end())
            gruppi.append(v);
        else
            it->importo += v.importo;
    }
}

// Adds what a leftover row gives a deadline, splitting it over the deadline's two shares by what each still
// lacks: a contributions line pays the contributions first, a tax line the tax first.
void aggiungiAllaScadenza(CoperturaScadenze& out, qsizetype i, double presa, const QString& categoria)
{
    const Scadenza& s = out.scadenze[i];
    const double inps = quotaInpsDi(s);
    const double coperto = out.coperto[i].value_or(0);
    const double mancaInps = std::max(inps - out.copertoInps[i], 0.0);
    const double mancaAltro = std::max(*s.importo - inps - (coperto - out.copertoInps[i]), 0.0);
    double aInps = 0;
    if (categoria == kCategoriaInps)
        aInps = std::min(presa, mancaInps);
    else if (categoria == kCategoriaAltro)
        aInps = mancaInps + mancaAltro > 0 ? presa * mancaInps / (mancaInps + mancaAltro) : 0;
    else
        aInps = std::max(presa - mancaAltro, 0.0);
    out.copertoInps[i] += std::min(aInps, mancaInps);
    out.coperto[i] = coperto + presa;
}

// The categories of the deadlines' lines: their own, and "inps" where they carry a contributions share.
QStringList categorieDi(const QList<Scadenza>& scadenze)
{
    QStringList out;
    for (const Scadenza& s : scadenze) {
        out << CoperturaScadenze::categoriaDi(s);
        if (quotaInpsDi(s) > 0)
            out << kCategoriaInps;
    }
    return out;
}

} // namespace

std::optional<int> annoDiRiferimento(const TributoF24& t)
{
    if (!t.anno)
        return std::nullopt;
    bool numero = false;
    const int anno = t.anno->trimmed().toInt(&numero);
    return numero && anno >= 1900 && anno <= 2999 ? std::optional<int>(anno) : std::nullopt;
}

QString CoperturaScadenze::categoriaDi(const Scadenza& s)
{
    switch (s.tipo) {
    case TipoScadenza::inpsFissa:
    case TipoScadenza::inpsVariabile:
        return QStringLiteral("inps");
    case TipoScadenza::iva:
        return QStringLiteral("iva");
    case TipoScadenza::imposta:
        break;
    }
    return QStringLiteral("imposta");
}

double CoperturaScadenze::totaleCoperto() const
{
    double somma = 0;
    for (const std::optional<double>& c : coperto)
        somma += c.value_or(0);
    return somma;
}

double CoperturaScadenze::totalePagato() const
{
    return versato;
}

double CoperturaScadenze::copertoPerCategoria(const QString& categoria) const
{
    double somma = 0;
    for (qsizetype i = 0; i < scadenze.size() && i < coperto.size(); ++i) {
        const double inps = copertoInps.value(i);
        if (categoriaDi(scadenze[i]) == categoria)
            somma += coperto[i].value_or(0) - inps;
        else if (categoria == kCategoriaInps)
            somma += inps;
    }
    return somma;
}

qsizetype f24MatchIndice(const Scadenza& scadenza, const QList<F24Pagamento>& f24)
{
    for (qsizetype i = 0; i < f24.size(); ++i) {
        if (distanzaGiorni(GiorniFiscali::dataLocale(f24[i].data), scadenza.data) <= kFinestraMatch)
            return i;
    }
    return -1;
}

std::optional<F24Pagamento> f24Match(const Scadenza& scadenza, const QList<F24Pagamento>& f24)
{
    const qsizetype i = f24MatchIndice(scadenza, f24);
    return i < 0 ? std::nullopt : std::optional<F24Pagamento>(f24[i]);
}

CoperturaScadenze abbinaF24AlleScadenze(const QList<F24Pagamento>& pagati, const QList<Scadenza>& scadenze,
                                        std::optional<int> anno)
{
    CoperturaScadenze out;
    out.scadenze = scadenze;
    out.coperto.resize(scadenze.size());
    out.compensataIl.resize(scadenze.size());
    out.copertoInps.resize(scadenze.size());
    QList<RigaPagamento> righe = righePagamento(pagati);
    const auto conImporto = [&](qsizetype i) { return scadenze[i].importo.value_or(0) > 0; };
    const auto residuoDi = [&](qsizetype i) { return *scadenze[i].importo - out.coperto[i].value_or(0); };

    // Deadlines with an amount take from the nearest rows: their own category first, then forms without lines.
    // One that carries a contributions share takes it from INPS lines, and a form without lines in proportion.
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        if (!conImporto(i))
            continue;
        const Scadenza& s = scadenze[i];
        const QList<qsizetype> vicine = righeOrdinate(righe, [&](const RigaPagamento& r) {
            return distanzaGiorni(r.data, s.data);
        });
        const double inps = quotaInpsDi(s);
        const QString categoria = CoperturaScadenze::categoriaDi(s);
        Quota quote[2] = {{categoria, *s.importo - inps}, {kCategoriaInps, inps}};
        for (Quota& q : quote) {
            for (qsizetype k : vicine) {
                if (q.resta <= kSogliaDisponibile)
                    break;
                RigaPagamento& r = righe[k];
                if (r.categoria != q.categoria || !utilizzabile(r, s, anno))
                    continue;
                const double presa = std::min(r.disponibile(), q.resta);
                r.prendi(presa);
                q.preso += presa;
                q.resta -= presa;
            }
        }
        for (qsizetype k : vicine) {
            const double resta = quote[0].resta + quote[1].resta;
            if (resta <= kSogliaDisponibile)
                break;
            RigaPagamento& r = righe[k];
            if (r.categoria != kCategoriaAltro || !utilizzabile(r, s, anno))
                continue;
            const double presa = std::min(r.disponibile(), resta);
            r.prendi(presa);
            const double perInps = presa * (quote[1].resta / resta);
            quote[1].preso += perInps;
            quote[1].resta -= perInps;
            quote[0].preso += presa - perInps;
            quote[0].resta -= presa - perInps;
        }
        // Tax lines paid for the whole deadline still pay it whole, as they always did.
        for (qsizetype k : vicine) {
            if (quote[1].resta <= kSogliaDisponibile)
                break;
            RigaPagamento& r = righe[k];
            if (r.categoria != categoria || !utilizzabile(r, s, anno))
                continue;
            const double presa = std::min(r.disponibile(), quote[1].resta);
            r.prendi(presa);
            quote[1].preso += presa;
            quote[1].resta -= presa;
        }
        out.coperto[i] = quote[0].preso + quote[1].preso;
        out.copertoInps[i] = quote[1].preso;
    }

    // Deadlines without an amount take what is still free on the form dated near them.
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        if (conImporto(i))
            continue;
        const qsizetype m = f24MatchIndice(scadenze[i], pagati);
        if (m < 0)
            continue;
        double daPrendere = pagati[m].totale;
        double preso = 0;
        for (RigaPagamento& r : righe) {
            if (daPrendere <= kSogliaDisponibile)
                break;
            if (r.istante != pagati[m].data || r.disponibile() <= kSogliaDisponibile ||
                !stessoAnno(r, scadenze[i], anno))
                continue;
            const double quota = std::min(r.disponibile(), daPrendere);
            r.prendi(quota);
            preso += quota;
            daPrendere -= quota;
        }
        out.coperto[i] = preso;
    }

    // Leftovers, earliest first: out-of-calendar codes, lines of another year, what goes on to the next open
    // deadlines of the same year and kind (a credit carried, or what a payment paid beyond its deadline),
    // payments again on a covered deadline, and what matches nothing.
    QList<CoperturaScadenze::Eccedenza> eccedenze;
    QList<CoperturaScadenze::FuoriCalendario> fuori;
    QList<CoperturaScadenze::SuScadenzaPagata> suPagate;
    for (qsizetype k : righeOrdinate(righe, [](const RigaPagamento& r) { return r.data; })) {
        RigaPagamento& r = righe[k];
        double libero = r.disponibile();
        if (libero <= kSogliaDisponibile)
            continue;
        if (r.fuori) {
            fuori.append({r.data, libero, *r.fuori});
            r.usato += libero;
            continue;
        }
        if (altroAnno(r, anno)) {
            auto it = std::find_if(out.altriAnni.begin(), out.altriAnni.end(),
                                   [&](const CoperturaScadenze::AltroAnno& a) { return a.anno == *r.anno; });
            if (it == out.altriAnni.end())
                out.altriAnni.append({*r.anno, libero});
            else
                it->importo += libero;
            r.usato += libero;
            continue;
        }
        bool saldata = false;
        while (libero > kSogliaDisponibile && !saldata) {
            qsizetype aperta = -1;
            for (qsizetype i = 0; i < scadenze.size() && aperta < 0; ++i) {
                if (conImporto(i) && scadenze[i].data > r.data && compatibile(r, scadenze[i], anno) &&
                    residuoDi(i) > kSogliaDisponibile)
                    aperta = i;
            }
            if (aperta < 0)
                break;
            const double residuo = residuoDi(aperta);
            // Within a euro the credit settles it, and the difference stays unallocated.
            saldata = std::abs(libero - residuo) <= kCompensazione;
            const double presa = saldata ? residuo : std::min(libero, residuo);
            r.prendi(presa);
            aggiungiAllaScadenza(out, aperta, presa, r.categoria);
            if (saldata || presa >= residuo)
                out.compensataIl[aperta] = r.data;
            libero -= presa;
        }
        if (saldata || libero <= kSogliaDisponibile)
            continue;
        qsizetype pagata = -1;
        qint64 migliore = 0;
        for (qsizetype i = 0; i < scadenze.size(); ++i) {
            if (!conImporto(i) || !compatibile(r, scadenze[i], anno) || residuoDi(i) > kSogliaDisponibile)
                continue;
            const qint64 d = distanzaGiorni(r.data, scadenze[i].data);
            if (d <= kFinestraGiorni && (pagata < 0 || d < migliore)) {
                pagata = i;
                migliore = d;
            }
        }
        if (pagata >= 0) {
            suPagate.append({r.data, libero, pagata});
            r.usato += libero;
        } else {
            eccedenze.append({r.data, libero});
        }
    }

    // What the year paid beyond the deadlines counts by the categories the list has deadlines for.
    const QStringList categorie = categorieDi(scadenze);
    for (const RigaPagamento& r : righe) {
        out.versato += r.residuo;
        if (r.fuori || altroAnno(r, anno))
            continue;
        // To the last crumb: with the allocations it adds up to what the lines paid.
        const double avanzo = r.residuo - r.aScadenze;
        if (!(avanzo > 0))
            continue;
        if (r.categoria == kCategoriaAltro)
            out.avanzoSenzaCategoria += avanzo;
        else if (!categorie.contains(r.categoria))
            continue;
        else if (r.categoria == kCategoriaInps)
            out.avanzoContributi += avanzo;
        else
            out.avanzoImposte += avanzo;
    }

    for (const RigaPagamento& r : righe) {
        if (r.disponibile() > kSogliaDisponibile)
            out.nonAbbinato += r.disponibile();
    }

    // One entry per date (and label, or deadline); the rows were already walked by date.
    raggruppaPerChiave(eccedenze, out.eccedenze, [](const auto& a, const auto& b) { return a.data == b.data; });
    raggruppaPerChiave(fuori, out.fuoriCalendario,
                       [](const auto& a, const auto& b) { return a.data == b.data && a.nome == b.nome; });
    raggruppaPerChiave(suPagate, out.suScadenzePagate,
                       [](const auto& a, const auto& b) { return a.data == b.data && a.scadenza == b.scadenza; });
    return out;
}

FondoCoperto FondoCoperto::calcola(const QList<F24Pagamento>& pagati, const std::optional<CoperturaScadenze>& copertura,
                                   const QList<Versamento>& versamenti, std::optional<int> anno)
{
    FondoCoperto r;
    // The categories of the fund's deadlines: a VAT form is not paid from the fund of the income taxes.
    const QStringList categorie = copertura ? categorieDi(copertura->scadenze) : QStringList();
    const auto delFondo = [&](const QString& categoria) { return !copertura || categorie.contains(categoria); };

    // What left the fund, by category: every paid line of its deadlines' kinds, whatever its year.
    double uscitoImposte = 0;
    double uscitoContributi = 0;
    double uscitoAltro = 0;
    double annoImposte = 0;
    double annoContributi = 0;
    double annoAltro = 0;
    for (const F24Pagamento& f : pagati) {
        double righe = 0;
        for (const TributoF24& t : f.tributi) {
            righe += t.importo;
            const QString categoria = t.categoria();
            if (t.etichettaFuoriCalendario() || !delFondo(categoria))
                continue;
            const std::optional<int> suo = annoDiRiferimento(t);
            const bool dellAnno = !anno || !suo || *suo == *anno;
            if (categoria == kCategoriaInps) {
                uscitoContributi += t.importo;
                annoContributi += dellAnno ? t.importo : 0;
            } else {
                uscitoImposte += t.importo;
                annoImposte += dellAnno ? t.importo : 0;
            }
        }
        if (!(righe > kSogliaDisponibile)) {
            uscitoAltro += f.totale;
            annoAltro += f.totale;
        }
    }
    if (copertura) {
        // The year's share by category as the deadlines took it, and what it paid beyond them.
        r.f24Contributi = copertura->copertoPerCategoria(kCategoriaInps) + copertura->avanzoContributi;
        r.f24Imposte = copertura->copertoPerCategoria(QStringLiteral("imposta")) +
                       copertura->copertoPerCategoria(QStringLiteral("iva")) + copertura->avanzoImposte;
        annoAltro = copertura->avanzoSenzaCategoria;
    } else {
        r.f24Contributi = annoContributi;
        r.f24Imposte = annoImposte;
    }
    // A credit settling a deadline within a euro counts it whole: never more than the year's lines paid.
    double oltre = r.f24Imposte + r.f24Contributi + annoAltro - (annoImposte + annoContributi + uscitoAltro);
    for (double* voce : {&r.f24Imposte, &r.f24Contributi, &annoAltro}) {
        const double via = std::clamp(oltre, 0.0, *voce);
        *voce -= via;
        oltre -= via;
    }
    r.pagatoF24 = uscitoImposte + uscitoContributi + uscitoAltro;
    r.pagatoAnno = r.f24Imposte + r.f24Contributi + annoAltro;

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
    // Each category's forms are drawn from its own savings, then from those without a destination, then
    // from the other category's: what is left is the savings beyond every paid form.
    const auto preleva = [](double& daPagare, double& da) {
        const double presa = std::min(std::max(da, 0.0), daPagare);
        da -= presa;
        daPagare -= presa;
    };
    double restoImposte = uscitoImposte;
    double restoContributi = uscitoContributi;
    double restoAltro = uscitoAltro;
    preleva(restoImposte, salvImposte);
    preleva(restoContributi, salvContributi);
    preleva(restoAltro, salvGenerico);
    preleva(restoImposte, salvGenerico);
    preleva(restoContributi, salvGenerico);
    preleva(restoImposte, salvContributi);
    preleva(restoContributi, salvImposte);
    preleva(restoAltro, salvImposte);
    preleva(restoAltro, salvContributi);
    r.imposte = r.f24Imposte + std::max(salvImposte, 0.0);
    r.contributi = r.f24Contributi + std::max(salvContributi, 0.0);
    r.senzaDestinazione = annoAltro + std::max(salvGenerico, 0.0);
    return r;
}
