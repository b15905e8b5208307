/*
 * Builds the cash book of one year out of typed movements, collections, invoices and F24 forms,
 * and computes balances, totals and the CSV text from it. Each source is turned into the same kind
 * of row, with a positive amount and a direction flag, and rows outside the year are dropped on
 * the way in. Invoices are handled in two passes, one that weighs dates only and one that builds
 * the rows, and both must read the dates by the same rules. The running balances follow the order
 * of the list they are given, so they belong after the sorting.
 */
#include "core/contabilita/registro_prima_nota.h"

#include "core/bv_importo.h"
#include "core/models/data_ignota.h"
#include "core/models/f24_pagamento.h"
#include "core/models/incasso.h"
#include "core/models/scadenza_fattura.h"

#include <algorithm>
#include <vector>
#include <cmath>

namespace RegistroPrimaNota {

namespace {

QString trattinoPn()
{
    return QStringLiteral(" \u2014 ");
}

bool nellAnnoPn(const QDateTime& data, bool dataNota, int anno)
{
    // Every dateless row carries dataNota false, so the wall-clock year alone decides.
    return dataNota && data.date().year() == anno;
}

void aggiungiNellAnnoPn(QList<MovimentoPrimaNota>& out, MovimentoPrimaNota m, int anno)
{
    if (nellAnnoPn(m.data, m.dataNota, anno))
        out.append(std::move(m));
}

} // namespace

QString gg(const QDateTime& data)
{
    return data.date().toString(QStringLiteral("dd/MM/yyyy"));
}

// The sign of the stored amount becomes the direction: -50 gives importo 50 with `entrata` false,
// and 0 counts as money in. The id prefix keeps rows from different sources apart.
MovimentoPrimaNota daIncasso(const Incasso& i)
{
    MovimentoPrimaNota m;
    m.id = QStringLiteral("inc_") + i.id;
    m.data = i.data;
    m.dataNota = i.dataNota;
    const QString descrizione = i.descrizione.value_or(QString()).trimmed();
    m.descrizione = descrizione.isEmpty() ? QStringLiteral("Incasso ") + FonteIncassoX::etichetta(i.fonte)
                                          : descrizione;
    m.importo = std::fabs(i.importo);
    m.entrata = i.importo >= 0;
    // Only cash collections are tied to an account; the others stay unattributed under the empty
    // id.
    m.contoId = i.fonte == FonteIncasso::contanti ? QStringLiteral("cassa") : QString();
    m.origine = OrigineMovimento::incasso;
    m.riferimentoId = i.id;
    if (i.numeroFattura && !i.numeroFattura->isEmpty())
        m.riferimento = QStringLiteral("Fattura n. ") + *i.numeroFattura;
    return m;
}

QSet<QString> numeriGiaIncassati(const QList<Incasso>& incassi)
{
    QSet<QString> out;
    for (const Incasso& i : incassi) {
        // Trimmed here because componi also trims the invoice's number before looking it up; the
        // two sides must stay alike.
        const QString n = i.numeroFattura.value_or(QString()).trimmed();
        if (!n.isEmpty())
            out.insert(n);
    }
    return out;
}

namespace {

// Which movements of `s` movimentiFattura gives in `anno`, from the dates alone, each read
// as its own type gives the day: kNessuno, kUno (the one of an invoice paid whole) or, for
// an invoice paid in parts, kAcconti and their count in `quanti`.
constexpr qint8 kNessuno = 0;
constexpr qint8 kUno = 1;
constexpr qint8 kAcconti = 2;

// `quanti` is added to, never reset, so one counter can run across several lists. The choice of
// date must mirror movimentiFattura: componi builds a kUno row without checking its year again.
qint8 nellAnnoFatturaPn(const ScadenzaFattura& s, int anno, qsizetype& quanti)
{
    const AccontiVista acconti = s.acconti();
    if (!acconti.isEmpty()) {
        for (const Acconto& a : acconti)
            quanti += !eDataIgnota(a.data) && a.data.date().year() == anno ? 1 : 0;
        // Returned even when no part falls in the year; the second pass then tests each part and
        // gives no row.
        return kAcconti;
    }
    if (!s.pagata)
        return kNessuno;
    // A valid payment date decides alone, even when the document's own date lies in another year;
    // the document date is used only without one.
    const bool dentro = s.dataPagamento && s.dataPagamento->isValid() ? s.dataPagamento->date().year() == anno
                                                                      : s.hasData && s.data.date().year() == anno;
    quanti += dentro ? 1 : 0;
    return dentro ? kUno : kNessuno;
}

// Each movement of `s` given to `dai`, once `serve` has said from its date that it is
// wanted: one left out of the year costs no text. The texts are made once per invoice
// and each movement is made in place, not copied from a first one.
template <typename Serve, typename Dai>
void movimentiFattura(const ScadenzaFattura& s, bool emessa, Serve serve, Dai dai)
{
    QList<Acconto> acconti;
    if (!s.acconti().isEmpty()) {
        // A copy is ordered, because the invoice is const and the position in this order goes into
        // the row's id and part number.
        acconti = s.acconti();
        Acconto::ordina(acconti);
    } else if (!s.pagata) {
        return;
    }
    QString descrizione;
    std::optional<QString> riferimento;
    bool testi = false;
    // Runs at the first row that is really wanted and does nothing after that, so an invoice with
    // no wanted part builds no strings.
    const auto faiTesti = [&] {
        if (testi)
            return;
        testi = true;
        // The number is trimmed only for this test: a blank one leaves the description as the bare
        // counterparty, while the text itself uses the number as stored.
        const bool conNumero = s.numero() && !QStringView(*s.numero()).trimmed().isEmpty();
        if (conNumero)
            descrizione = (emessa ? QStringLiteral("Fattura n. ") : QStringLiteral("Fornitore n. ")) + *s.numero() +
                          trattinoPn() + s.controparte();
        else
            descrizione = s.controparte();
        if (s.numero())
            riferimento = QStringLiteral("n. ") + *s.numero();
    };
    const auto movimento = [&](QString id, const QDateTime& data, bool dataNota, double importo) {
        MovimentoPrimaNota m;
        m.id = std::move(id);
        m.data = data;
        m.dataNota = dataNota;
        m.importo = std::fabs(importo);
        // TD04 is the credit note type of Italian electronic invoices, and it turns the direction
        // round: an issued one is money out, a received one money in. The document type decides
        // this, not the list the invoice came from.
        m.entrata = s.tipoDocumento().startsWith(u"TD04") ? !emessa : emessa;
        m.origine = emessa ? OrigineMovimento::fatturaEmessa : OrigineMovimento::fatturaRicevuta;
        m.riferimentoId = s.id();
        return m;
    };
    if (!acconti.isEmpty()) {
        const bool numerati = acconti.size() >= 2;
        for (qsizetype k = 0; k < acconti.size(); ++k) {
            const Acconto& a = acconti.at(k);
            const bool dataNota = !eDataIgnota(a.data);
            // Skipping leaves `k` counting, so a part has the same id and number whichever year is
            // asked for. If only the second of three parts is wanted, it is still "(acconto 2)"
            // with an id ending in "_1".
            if (!serve(a.data, dataNota))
                continue;
            faiTesti();
            MovimentoPrimaNota m = movimento(QStringLiteral("fat_") + s.id() + u'_' + QString::number(k), a.data,
                                             dataNota, a.importo);
            if (numerati)
                m.descrizione = descrizione + QStringLiteral(" (acconto ") + QString::number(k + 1) + u')';
            else
                m.descrizione = descrizione;
            // Copied, not moved, because the following parts need the same texts; the single row
            // further down is their last user and may move them.
            m.riferimento = riferimento;
            dai(std::move(m));
        }
        return;
    }
    const bool pagamento = s.dataPagamento && s.dataPagamento->isValid();
    // Same order of choice as nellAnnoFatturaPn: the valid payment date, else the document's date,
    // which counts as known only with `hasData`.
    const QDateTime data = pagamento ? *s.dataPagamento : s.data.toDateTime();
    const bool dataNota = pagamento || s.hasData;
    if (!serve(data, dataNota))
        return;
    faiTesti();
    MovimentoPrimaNota m = movimento(QStringLiteral("fat_") + s.id(), data, dataNota, s.totale);
    m.descrizione = std::move(descrizione);
    m.riferimento = std::move(riferimento);
    dai(std::move(m));
}

} // namespace

// Accepts every date, so dateless rows and rows of all years come out too; componi does its own
// filtering.
QList<MovimentoPrimaNota> daFattura(const ScadenzaFattura& s, bool emessa)
{
    QList<MovimentoPrimaNota> out;
    movimentiFattura(
        s, emessa, [](const QDateTime&, bool) { return true; },
        [&out](MovimentoPrimaNota&& m) { out.append(std::move(m)); });
    return out;
}

std::optional<MovimentoPrimaNota> daF24(const F24Pagamento& f)
{
    if (!f.pagato)
        return std::nullopt;
    MovimentoPrimaNota m;
    m.id = QStringLiteral("f24_") + f.id;
    m.data = f.data;
    m.dataNota = f.dataNota;
    m.descrizione = QStringLiteral("F24") + trattinoPn() + QStringLiteral("imposte e contributi");
    m.importo = std::fabs(f.totale);
    // A tax payment is always money out, so the sign of the stored total is dropped.
    m.entrata = false;
    m.origine = OrigineMovimento::f24;
    m.riferimentoId = f.id;
    m.riferimento = QStringLiteral("F24 del ") + gg(f.data);
    return m;
}

QList<MovimentoPrimaNota> componi(int anno, const QList<MovimentoPrimaNota>& manuali, const QList<Incasso>& incassi,
                                  const QList<ScadenzaFattura>& emesse, const QList<ScadenzaFattura>& noteCredito,
                                  const QList<ScadenzaFattura>& passive, const QList<F24Pagamento>& f24)
{
    // Taken from all the collections passed in, before any year filter, so a collection dated in
    // another year also holds back its invoice's row.
    const QSet<QString> giaIncassati = numeriGiaIncassati(incassi);
    // An issued invoice with a collection of its own shows as that collection.
    const auto incassata = [&giaIncassati](const ScadenzaFattura& s) {
        if (!s.numero() || giaIncassati.isEmpty())
            return false;
        const QString numero = s.numero()->trimmed();
        return !numero.isEmpty() && giaIncassati.contains(numero);
    };
    // Counted first, from the dates alone: the register is made at its own size, not at that
    // of every source (all years' invoices), and sorted where it stands, not into a second list.
    // The year's own lists (typed movements, collections, F24 forms) count whole: a
    // dateless or stray row only leaves a little room unused.
    qsizetype quanti = manuali.size() + incassi.size() + f24.size();
    const auto conta = [anno, &quanti](const QList<ScadenzaFattura>& fatture, const auto& lascia) {
        // One verdict per invoice, at the same index as in its list; `prendi` relies on the lists
        // staying unchanged between the two passes.
        std::vector<qint8> quali(std::size_t(fatture.size()));
        for (qsizetype k = 0; k < fatture.size(); ++k)
            quali[std::size_t(k)] = lascia(fatture.at(k)) ? kNessuno : nellAnnoFatturaPn(fatture.at(k), anno, quanti);
        return quali;
    };
    const auto nessuna = [](const ScadenzaFattura&) { return false; };
    const std::vector<qint8> qualiEmesse = conta(emesse, incassata);
    const std::vector<qint8> qualiNote = conta(noteCredito, nessuna);
    const std::vector<qint8> qualiPassive = conta(passive, nessuna);
    QList<MovimentoPrimaNota> out;
    // `quanti` has to be complete here, so the three counting calls above must come first.
    out.reserve(quanti);
    for (const MovimentoPrimaNota& m : manuali)
        aggiungiNellAnnoPn(out, m, anno);
    for (const Incasso& i : incassi)
        aggiungiNellAnnoPn(out, daIncasso(i), anno);
    const auto aggiungi = [&out](MovimentoPrimaNota&& m) { out.append(std::move(m)); };
    // An invoice paid whole was weighed by its date already; one paid in parts, by each part's.
    const auto prendi = [anno, &aggiungi](const QList<ScadenzaFattura>& fatture, const std::vector<qint8>& quali,
                                          bool emessa) {
        const auto nellAnno = [anno](const QDateTime& data, bool dataNota) { return nellAnnoPn(data, dataNota, anno); };
        const auto sempre = [](const QDateTime&, bool) { return true; };
        for (qsizetype k = 0; k < fatture.size(); ++k) {
            if (quali[std::size_t(k)] == kUno)
                movimentiFattura(fatture.at(k), emessa, sempre, aggiungi);
            else if (quali[std::size_t(k)] == kAcconti)
                movimentiFattura(fatture.at(k), emessa, nellAnno, aggiungi);
        }
    };
    // Rows with the same date and time keep the order in which they were appended, so the order of
    // these calls shows in the register.
    prendi(emesse, qualiEmesse, true);
    prendi(noteCredito, qualiNote, true);
    prendi(passive, qualiPassive, false);
    for (const F24Pagamento& f : f24) {
        if (std::optional<MovimentoPrimaNota> m = daF24(f))
            aggiungiNellAnnoPn(out, std::move(*m), anno);
    }
    // Comparing local date-times converts each to UTC at every step: the wall-clock day and time are taken once.
    const std::size_t n = std::size_t(out.size());
    std::vector<std::pair<qint64, qsizetype>> chiavi;
    chiavi.reserve(n);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QDateTime& d = out.at(i).data;
        // Milliseconds on one continuous scale: 01:00 on a given day is 3600000 more than its
        // midnight, and the next midnight 86400000 more. The index remembers where the row stands
        // now.
        chiavi.emplace_back(d.date().toJulianDay() * 86400000LL + d.time().msecsSinceStartOfDay(), i);
    }
    // Only the time is compared, and stability leaves rows of the same moment in source order.
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Position k takes the movement that stood at chiavi[k].second: each cycle of that
    // permutation is walked once, one movement held aside.
    MovimentoPrimaNota* const righe = out.data();
    std::vector<bool> posto(n, false);
    for (std::size_t inizio = 0; inizio < n; ++inizio) {
        if (posto[inizio] || std::size_t(chiavi[inizio].second) == inizio) {
            posto[inizio] = true;
            continue;
        }
        // With source indices 2, 0, 1, row 0 is held aside, place 0 takes row 2, place 2 takes row
        // 1, and place 1 gets the held row.
        MovimentoPrimaNota tenuto = std::move(righe[inizio]);
        std::size_t k = inizio;
        for (;;) {
            posto[k] = true;
            const std::size_t da = std::size_t(chiavi[k].second);
            // The next source is the slot the cycle began with, already overwritten, so its row
            // comes from `tenuto`.
            if (da == inizio) {
                righe[k] = std::move(tenuto);
                break;
            }
            righe[k] = std::move(righe[da]);
            k = da;
        }
    }
    return out;
}

// Signed amounts are summed per account id; unattributed movements share the entry with the empty
// key.
SaldiConti saldiPerConto(const QList<MovimentoPrimaNota>& movimenti)
{
    SaldiConti out;
    for (const MovimentoPrimaNota& m : movimenti)
        out.aggiungi(m.contoId, m.segnato());
    return out;
}

QList<double> saldiProgressivi(const QList<MovimentoPrimaNota>& movimenti, double saldoIniziale)
{
    QList<double> out;
    out.reserve(movimenti.size());
    double saldo = saldoIniziale;
    for (const MovimentoPrimaNota& m : movimenti) {
        // The balance is taken after the movement: from 100, +50 and then -30 give 150 and 120.
        saldo += m.segnato();
        out.append(saldo);
    }
    return out;
}

QList<RigaPrimaNota> conSaldo(const QList<MovimentoPrimaNota>& movimenti, double saldoIniziale)
{
    const QList<double> saldi = saldiProgressivi(movimenti, saldoIniziale);
    QList<RigaPrimaNota> out;
    out.reserve(movimenti.size());
    for (qsizetype i = 0; i < movimenti.size(); ++i)
        out.append(RigaPrimaNota{movimenti.at(i), saldi.at(i)});
    return out;
}

TotaliPrimaNota totali(const QList<MovimentoPrimaNota>& movimenti, double apertura)
{
    TotaliPrimaNota t;
    t.apertura = apertura;
    for (const MovimentoPrimaNota& m : movimenti) {
        // Amounts are never negative, so each side is a plain sum and the direction alone picks
        // it.
        if (m.entrata)
            t.entrate += m.importo;
        else
            t.uscite += m.importo;
    }
    return t;
}

SaldiConti aperturaProposta(const SaldiConti& aperturaPrecedente, const QList<MovimentoPrimaNota>& registroPrecedente)
{
    // Starting from a copy keeps accounts that had no movements, and accounts new in that year are
    // added. An opening of 200 with a net of -50 proposes 150.
    SaldiConti out = aperturaPrecedente;
    const SaldiConti netti = saldiPerConto(registroPrecedente);
    for (const auto& [chiave, netto] : netti.voci())
        out.aggiungi(chiave, netto);
    return out;
}

QString campoTesto(const QString& testo)
{
    QString t = testo;
    // Quotes are doubled before the outer pair is added, otherwise the enclosing quotes would be
    // doubled as well.
    t.replace(u'"', QStringLiteral("\"\""));
    // A cell that begins like a formula is run by spreadsheets: the apostrophe keeps it text.
    if (!t.isEmpty()) {
        const QChar c = t.at(0);
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r')
            t.prepend(u'\'');
    }
    return u'"' + t + u'"';
}

QString csv(const QList<RigaPrimaNota>& righe, const std::function<QString(const QString&)>& nomeConto)
{
    QString out;
    // Only a size estimate to spare reallocations; longer rows simply make the string grow.
    out.reserve(64 + righe.size() * 96);
    out += QStringLiteral("Data;Descrizione;Conto;Origine;Riferimento;Entrata;Uscita;Saldo\n");
    for (const RigaPrimaNota& r : righe) {
        const MovimentoPrimaNota& m = r.movimento;
        out += u'"' + gg(m.data) + u'"';
        out += u';' + campoTesto(m.descrizione);
        out += u';' + campoTesto(nomeConto(m.contoId));
        out += u';' + campoTesto(m.origineEtichetta());
        out += u';' + campoTesto(m.riferimento.value_or(QString()));
        out += u';';
        // The amount goes in one of the two columns and the other stays empty, but both separators
        // are written so the balance keeps its place.
        if (m.entrata)
            out += bvImportoCampo(m.importo);
        out += u';';
        if (!m.entrata)
            out += bvImportoCampo(m.importo);
        out += u';' + bvImportoCampo(r.saldo) + u'\n';
    }
    return out;
}

} // namespace RegistroPrimaNota
