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
    double usato = 0;

    double disponibile() const { return residuo - usato; }
};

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
            righe.append(RigaPagamento{kCategoriaAltro, f.data, giorno, std::nullopt, f.totale});
            continue;
        }
        for (const TributoF24& t : f.tributi)
            righe.append(RigaPagamento{t.categoria(), f.data, giorno, t.etichettaFuoriCalendario(), t.importo});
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

bool compatibile(const RigaPagamento& r, const Scadenza& s)
{
    return categoriaCompatibile(r, CoperturaScadenze::categoriaDi(s)) || (r.categoria == kCategoriaInps && quotaInpsDi(s) > 0);
}

bool utilizzabile(const RigaPagamento& r, const Scadenza& s)
{
    return !r.fuori && r.disponibile() > kSogliaDisponibile && distanzaGiorni(r.data, s.data) <= kFinestraGiorni;
}

// One share of a deadline: the category of the lines that pay it first, what is left and what was taken.
struct Quota
{
    QString categoria;
    double resta = 0;
    double preso = 0;
};

// Positions of the rows ordered by `chiave`, equal keys in row order.
template <typename Chiave>
QList<qsizetype> righeOrdinate(const QList<RigaPagamento>& righe, Chiave chiave)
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

} // namespace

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
    double somma = totaleCoperto() + nonAbbinato;
    for (const FuoriCalendario& f : fuoriCalendario)
        somma += f.importo;
    for (const SuScadenzaPagata& s : suScadenzePagate)
        somma += s.importo;
    return somma;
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

CoperturaScadenze abbinaF24AlleScadenze(const QList<F24Pagamento>& pagati, const QList<Scadenza>& scadenze)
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
        const QList<qsizetype> vicine =
            righeOrdinate(righe, [&](const RigaPagamento& r) { return distanzaGiorni(r.data, s.data); });
        const double inps = quotaInpsDi(s);
        const QString categoria = CoperturaScadenze::categoriaDi(s);
        Quota quote[2] = {{categoria, *s.importo - inps}, {kCategoriaInps, inps}};
        for (Quota& q : quote) {
            for (qsizetype k : vicine) {
                if (q.resta <= kSogliaDisponibile)
                    break;
                RigaPagamento& r = righe[k];
                if (r.categoria != q.categoria || !utilizzabile(r, s))
                    continue;
                const double presa = std::min(r.disponibile(), q.resta);
                r.usato += presa;
                q.preso += presa;
                q.resta -= presa;
            }
        }
        for (qsizetype k : vicine) {
            const double resta = quote[0].resta + quote[1].resta;
            if (resta <= kSogliaDisponibile)
                break;
            RigaPagamento& r = righe[k];
            if (r.categoria != kCategoriaAltro || !utilizzabile(r, s))
                continue;
            const double presa = std::min(r.disponibile(), resta);
            r.usato += presa;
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
            if (r.categoria != categoria || !utilizzabile(r, s))
                continue;
            const double presa = std::min(r.disponibile(), quote[1].resta);
            r.usato += presa;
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
            if (r.istante != pagati[m].data || r.disponibile() <= kSogliaDisponibile)
                continue;
            const double quota = std::min(r.disponibile(), daPrendere);
            r.usato += quota;
            preso += quota;
            daPrendere -= quota;
        }
        out.coperto[i] = preso;
    }

    // Leftovers, earliest first: out-of-calendar codes, credits carried to a later deadline,
    // payments again on a covered deadline, and what matches nothing.
    QList<CoperturaScadenze::Eccedenza> eccedenze;
    QList<CoperturaScadenze::FuoriCalendario> fuori;
    QList<CoperturaScadenze::SuScadenzaPagata> suPagate;
    for (qsizetype k : righeOrdinate(righe, [](const RigaPagamento& r) { return r.data; })) {
        RigaPagamento& r = righe[k];
        const double libero = r.disponibile();
        if (libero <= kSogliaDisponibile)
            continue;
        if (r.fuori) {
            fuori.append({r.data, libero, *r.fuori});
            r.usato += libero;
            continue;
        }
        qsizetype aperta = -1;
        for (qsizetype i = 0; i < scadenze.size() && aperta < 0; ++i) {
            if (conImporto(i) && scadenze[i].data > r.data && compatibile(r, scadenze[i])
                && residuoDi(i) > kSogliaDisponibile)
                aperta = i;
        }
        if (aperta >= 0 && std::abs(libero - residuoDi(aperta)) <= kCompensazione) {
            const double residuo = residuoDi(aperta);
            r.usato += residuo;
            // Settled whole: each share gets what it still lacked.
            out.copertoInps[aperta] += std::max(quotaInpsDi(scadenze[aperta]) - out.copertoInps[aperta], 0.0);
            out.coperto[aperta] = out.coperto[aperta].value_or(0) + residuo;
            out.compensataIl[aperta] = r.data;
            continue;
        }
        qsizetype pagata = -1;
        qint64 migliore = 0;
        for (qsizetype i = 0; i < scadenze.size(); ++i) {
            if (!conImporto(i) || !compatibile(r, scadenze[i]) || residuoDi(i) > kSogliaDisponibile)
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
                                   const QList<Versamento>& versamenti)
{
    FondoCoperto r;
    if (copertura) {
        r.pagatoF24 = copertura->totaleCoperto();
        r.f24Contributi = copertura->copertoPerCategoria(kCategoriaInps);
        r.f24Imposte = copertura->copertoPerCategoria(QStringLiteral("imposta")) +
                       copertura->copertoPerCategoria(QStringLiteral("iva"));
    } else {
        for (const F24Pagamento& f : pagati) {
            double righe = 0;
            for (const TributoF24& t : f.tributi) {
                righe += t.importo;
                (t.categoria() == kCategoriaInps ? r.f24Contributi : r.f24Imposte) += t.importo;
            }
            r.pagatoF24 += righe > kSogliaDisponibile ? righe : f.totale;
        }
    }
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
    const double f24Altro = std::max(r.pagatoF24 - r.f24Imposte - r.f24Contributi, 0.0);
    r.imposte = r.f24Imposte + std::max(salvImposte - r.f24Imposte, 0.0);
    r.contributi = r.f24Contributi + std::max(salvContributi - r.f24Contributi, 0.0);
    // What the savings of each category did not pay was paid from the savings without a destination.
    const double pagatoDaGenerico =
        std::max(r.f24Imposte - salvImposte, 0.0) + std::max(r.f24Contributi - salvContributi, 0.0) + f24Altro;
    r.senzaDestinazione = f24Altro + std::max(salvGenerico - pagatoDaGenerico, 0.0);
    return r;
}
