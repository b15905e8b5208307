/*
 * Computes what is still to be set aside this year and words it for the hero card.
 * FigureHero::calcola first narrows its input to paid forms and to deadlines of this year, then
 * uses those two lists for the settled amount and for Scoperte, so both rest on the same coverage.
 * From the remainder it derives a monthly amount and a share of expected revenue. The text methods
 * only read the stored figures.
 */
#include "core/dashboard/figure_hero.h"

#include "core/euro_format.h"
#include "core/fiscale/copertura_scadenze.h"

#include <algorithm>

namespace {

// One cent of tolerance, so that a rounding remainder does not keep a deadline or the whole year
// open.
constexpr double kCoperto = 0.01;

} // namespace

// Does not look at `pagato`: the caller must pass paid forms only, or unpaid ones would be matched
// as coverage.
Scoperte Scoperte::calcola(const QList<Scadenza>& scadenze, const QList<F24Pagamento>& f24, const QDate& oggi)
{
    Scoperte out;
    if (scadenze.isEmpty())
        return out;
    std::optional<CoperturaScadenze> copertura;
    if (!f24.isEmpty())
        copertura = abbinaF24AlleScadenze(f24, scadenze, oggi.year());
    for (qsizetype i = 0; i < scadenze.size(); ++i) {
        const Scadenza& s = scadenze[i];
        if (!s.importo)
            continue;
        // Coverage is matched by position, so the index must be the one in the list given to
        // abbinaF24AlleScadenze. No entry means nothing covered.
        const double coperto = copertura ? copertura->coperto.value(i).value_or(0) : 0;
        const double scoperto = *s.importo - coperto;
        if (scoperto <= kCoperto)
            continue;
        // `ultima` also takes deadlines already past, while `prossima` below starts from today. On
        // equal dates the first in the list stays.
        if (!out.ultima || s.data > *out.ultima)
            out.ultima = s.data;
        if (s.data >= oggi && (!out.prossima || s.data < out.prossima->data)) {
            out.prossima = s;
            out.importo = scoperto;
        }
    }
    return out;
}

FigureHero FigureHero::calcola(double dovuto, const QList<Scadenza>& scadenze, double ricaviAttesiResidui,
                               const QList<Versamento>& versamenti, const QList<F24Pagamento>& f24,
                               const QDateTime& ora)
{
    FigureHero h;
    h.dovuto = dovuto;
    for (const Versamento& v : versamenti)
        h.accantonato += v.importo;
    h.ricaviAttesiResidui = ricaviAttesiResidui;
    QList<F24Pagamento> pagati;
    for (const F24Pagamento& p : f24)
        if (p.pagato)
            pagati.append(p);
    // The previous year's last fixed instalment carries no amount of this year.
    QList<Scadenza> proprie;
    for (const Scadenza& s : scadenze)
        if (!s.annoPrecedente)
            proprie.append(s);

    std::optional<CoperturaScadenze> copertura;
    if (!proprie.isEmpty())
        copertura = abbinaF24AlleScadenze(pagati, proprie, ora.date().year());
    h.sistemato = FondoCoperto::calcola(pagati, copertura, versamenti, ora.date().year()).totale();
    // Settling more than is due leaves 0, not a negative remainder.
    h.residuo = std::max(dovuto - h.sistemato, 0.0);
    // With nothing due the remainder is 0 too; the test on `dovuto` keeps the card from claiming
    // that something was covered.
    h.tuttoCoperto = dovuto > 0 && h.residuo <= kCoperto;
    h.scoperte = Scoperte::calcola(proprie, pagati, ora.date());

    // Stays at 1 when no uncovered deadline is left or the last one is not at least a day away, so
    // the division in didascalia never meets zero.
    h.mesi = 1;
    if (h.scoperte.ultima) {
        const qint64 giorni = ora.secsTo(QDateTime(*h.scoperte.ultima, QTime(0, 0), ora.timeSpec())) / 86400;
        // 30.44 is the average month length in days: 61 days give about 2 months, 10 days are
        // raised to 1, and anything beyond two years counts as 24.
        if (giorni > 0)
            h.mesi = std::clamp(giorni / 30.44, 1.0, 24.0);
    }
    // 3000 left over 12000 expected gives 25 per 100. With 1 euro or less expected the ratio would
    // explode, so per100 stays unset.
    if (ricaviAttesiResidui > 1)
        h.per100 = h.residuo / ricaviAttesiResidui * 100;
    return h;
}

QString FigureHero::occhiello() const
{
    return sistemato <= kCoperto ? QStringLiteral("Metti da parte ad oggi")
                                 : QStringLiteral("Ti resta da mettere da parte");
}

QString FigureHero::didascalia() const
{
    if (tuttoCoperto)
        return QStringLiteral("Hai già coperto tutto il dovuto dell'anno: ") + euro(sistemato) +
               QStringLiteral(" fra accantonamenti e F24.");
    QString t;
    // Above 100 this advice would ask for more than comes in, so it is left out and the sentence
    // on fixed instalments is added further down instead.
    if (per100 && *per100 <= 100)
        t += QStringLiteral("Di ogni €100 che incassi da qui a fine anno, mettine da parte ") + euro2(*per100) +
             QStringLiteral(". ");
    t += QStringLiteral("Sono circa ") + euro(residuo / mesi) + QStringLiteral(" al mese");
    if (scoperte.ultima)
        t += QStringLiteral(" fino al %1/%2/%3")
                 .arg(scoperte.ultima->day())
                 .arg(scoperte.ultima->month())
                 .arg(scoperte.ultima->year());
    t += QStringLiteral(".");
    if (per100 && *per100 > 100)
        t += QStringLiteral(
            " È più di quanto prevedi di incassare: sono le rate fisse della tua cassa, si versano comunque.");
    if (sistemato > kCoperto)
        t += QStringLiteral(" Su ") + euro(dovuto) + QStringLiteral(" ne hai già sistemati ") + euro(sistemato) +
             QStringLiteral(".");
    return t;
}
