#include "localbackend/seed/f24_demo.h"

#include "core/fiscale/societa_engine.h"
#include "core/money.h"

#include <QMap>
#include <QTimeZone>
#include <cmath>
#include <stdexcept>

namespace {

const QString kErario = QStringLiteral("Erario");

// The June payment settles last year and advances this one: a quarter of it goes to last year's balance.
std::pair<double, double> saldoEAcconto(double importo)
{
    const double saldo = Money::roundCents(importo / 4);
    return {saldo, Money::roundCents(importo - saldo)};
}

} // namespace

TributoF24 F24Demo::riga(const QString& codice, const std::optional<QString>& sezione, const QString& descrizione,
                         int anno, double importo)
{
    TributoF24 t;
    t.codice = codice;
    t.sezione = sezione;
    t.descrizione = descrizione;
    t.anno = QString::number(anno);
    t.importo = Money::roundCents(importo);
    return t;
}

QString F24Demo::codiceIva(const QuadroScadenze& quadro, const PeriodoIva& p)
{
    const bool trimestrale = quadro.periodicita == PeriodicitaIva::trimestrale;
    if (p.acconto)
        return trimestrale ? QStringLiteral("6035") : QStringLiteral("6013");
    if (trimestrale)
        return QStringLiteral("603") + p.etichetta.left(1);
    // A month is settled on the 16th of the next one.
    return QString::number(6000 + p.scadenza.addMonths(-1).month());
}

QList<TributoF24> F24Demo::righeImposta(const QuadroScadenze& quadro, const Scadenza& s)
{
    const int anno = quadro.anno;
    const bool giugno = s.titolo.startsWith(u"Saldo");
    QList<TributoF24> out;
    if (quadro.regime == TipoSoggetto::societa) {
        const EsitoSocieta esito = SocietaEngine::calcola(quadro.ricavi, quadro.costi);
        const double imposte = esito.ires + esito.irap;
        const double ires = imposte > 0 ? *s.importo * esito.ires / imposte : 0;
        const double irap = *s.importo - ires;
        if (giugno) {
            // IRAP in one line: its balance code reads as a regional surcharge, outside the calendar.
            const auto [saldoIres, accontoIres] = saldoEAcconto(ires);
            out << riga(QStringLiteral("2003"), kErario, QStringLiteral("IRES - saldo"), anno - 1, saldoIres)
                << riga(QStringLiteral("2001"), kErario, QStringLiteral("IRES - primo acconto"), anno, accontoIres)
                << riga(QStringLiteral("3812"), std::nullopt, QStringLiteral("IRAP - saldo e primo acconto"), anno,
                        irap);
        } else {
            out << riga(QStringLiteral("2002"), kErario, QStringLiteral("IRES - secondo acconto"), anno, ires)
                << riga(QStringLiteral("3813"), std::nullopt, QStringLiteral("IRAP - secondo acconto"), anno, irap);
        }
        return out;
    }

    const bool forfettario = quadro.regime == TipoSoggetto::forfettario;
    const QString imposta = forfettario ? QStringLiteral("Imposta sostitutiva forfettario") : QStringLiteral("IRPEF");
    const double quotaImposta = s.quotaImposta.value_or(0);
    if (quotaImposta > Money::kZeroTolerance) {
        if (giugno) {
            const auto [saldo, acconto] = saldoEAcconto(quotaImposta);
            out << riga(forfettario ? QStringLiteral("1792") : QStringLiteral("4001"), kErario,
                        imposta + QStringLiteral(" - saldo"), anno - 1, saldo)
                << riga(forfettario ? QStringLiteral("1790") : QStringLiteral("4033"), kErario,
                        imposta + QStringLiteral(" - primo acconto"), anno, acconto);
        } else {
            out << riga(forfettario ? QStringLiteral("1791") : QStringLiteral("4034"), kErario,
                        imposta + QStringLiteral(" - secondo acconto"), anno, quotaImposta);
        }
    }
    return out;
}

QList<TributoF24> F24Demo::righe(const QuadroScadenze& quadro, qsizetype i, double& soloTotale)
{
    const Scadenza& s = quadro.scadenze.at(i);
    QList<TributoF24> out;
    // The contributions share of a tax deadline is covered only by lines of its own
    // category or by a form without lines: it goes in one of those, by its total.
    const double contributi = Money::roundCents(s.quotaInps.value_or(0));
    soloTotale += contributi;
    switch (s.tipo) {
    case TipoScadenza::iva: {
        const std::optional<PeriodoIva>& p = quadro.periodi.at(i);
        if (!p)
            throw std::runtime_error("a VAT deadline without its period");
        // No section: the code alone tells a VAT line from an income-tax one.
        out << riga(codiceIva(quadro, *p), std::nullopt, s.titolo, quadro.anno, *s.importo);
        break;
    }
    case TipoScadenza::imposta:
        out = righeImposta(quadro, s);
        break;
    case TipoScadenza::inpsFissa:
    case TipoScadenza::inpsVariabile:
        throw std::runtime_error(QStringLiteral("no demo F24 lines for the deadline %1").arg(s.titolo).toStdString());
    }
    // Rounded lines still add up to the deadline's amount, to the cent above it.
    const double dovuto = std::ceil(*s.importo * 100 - 1e-6) / 100;
    double somma = 0;
    for (const TributoF24& t : out)
        somma += t.importo;
    if (!out.isEmpty())
        out.last().importo = Money::roundCents(out.last().importo + dovuto - contributi - somma);
    return out;
}

QList<F24Pagamento> F24Demo::moduli(const QuadroScadenze& quadro, const QDate& oggi)
{
    QMap<QDate, QList<TributoF24>> perGiorno;
    QMap<QDate, double> soloTotale;
    for (qsizetype i = 0; i < quadro.scadenze.size(); ++i) {
        const Scadenza& s = quadro.scadenze.at(i);
        // What is not estimated, or falls in the next year, gets no form yet.
        if (!s.importo || !(*s.importo > Money::kZeroTolerance) || s.nienteDaVersare || s.data.year() != quadro.anno)
            continue;
        perGiorno[s.data] << righe(quadro, i, soloTotale[s.data]);
    }
    QList<F24Pagamento> out;
    const auto modello = [&oggi](const QDate& giorno, const QList<TributoF24>& tributi, double totale) {
        F24Pagamento f;
        f.pagato = giorno < oggi;
        f.data = QDateTime(giorno, QTime(f.pagato ? 11 : 0, 0), QTimeZone::utc());
        f.tributi = tributi;
        for (const TributoF24& t : tributi)
            totale += t.importo;
        f.totale = Money::roundCents(totale);
        return f;
    };
    for (auto it = perGiorno.cbegin(); it != perGiorno.cend(); ++it) {
        if (!it.value().isEmpty())
            out << modello(it.key(), it.value(), 0);
        if (soloTotale.value(it.key()) > Money::kZeroTolerance)
            out << modello(it.key(), {}, soloTotale.value(it.key()));
    }
    return out;
}
