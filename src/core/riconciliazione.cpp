#include "core/riconciliazione.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Riconciliazione {

namespace {

// The open invoices of one side sorted by total, so that a movement looks only
// at the totals within its tolerance instead of at every invoice.
class Indice
{
public:
    explicit Indice(const QList<ScadenzaFattura>& fatture) : m_fatture(fatture)
    {
        m_ordine.reserve(size_t(fatture.size()));
        for (qsizetype i = 0; i < fatture.size(); ++i)
            m_ordine.push_back({fatture.at(i).totale, int(i)});
        std::sort(m_ordine.begin(), m_ordine.end(), [](const Voce& a, const Voce& b) {
            return a.totale < b.totale || (a.totale == b.totale && a.posizione < b.posizione);
        });
        m_riservata.assign(size_t(fatture.size()), false);
    }

    void riserva(const QSet<QString>& ids)
    {
        for (qsizetype i = 0; i < m_fatture.size(); ++i)
            if (ids.contains(m_fatture.at(i).id))
                m_riservata[size_t(i)] = true;
    }

    // The position in the list of the best candidate, or -1.
    int migliore(const MovimentoBancario& m, double tolleranza, int finestra) const
    {
        const double importo = std::abs(m.importo);
        const double margine = tolleranza + 0.0001;
        auto it = std::lower_bound(m_ordine.begin(), m_ordine.end(), importo - margine,
                                   [](const Voce& v, double x) { return v.totale < x; });
        const QDate giorno = m.data.date();
        int scelta = -1;
        qint64 distanza = 0;
        for (; it != m_ordine.end() && it->totale <= importo + margine; ++it) {
            if (m_riservata[size_t(it->posizione)] || std::abs(it->totale - importo) > margine)
                continue;
            const qint64 giorni = m_fatture.at(it->posizione).data.date().daysTo(giorno);
            if (giorni < -kGiorniPrima || giorni > finestra)
                continue;
            const qint64 d = std::abs(giorni);
            // On equal distance the first in list order wins.
            if (scelta < 0 || d < distanza || (d == distanza && it->posizione < scelta)) {
                scelta = it->posizione;
                distanza = d;
            }
        }
        return scelta;
    }

    void riserva(int posizione) { m_riservata[size_t(posizione)] = true; }
    const ScadenzaFattura& fattura(int posizione) const { return m_fatture.at(posizione); }

private:
    struct Voce
    {
        double totale;
        int posizione;
    };
    const QList<ScadenzaFattura>& m_fatture;
    std::vector<Voce> m_ordine;
    std::vector<bool> m_riservata;
};

} // namespace

void ricalcola(QList<RigaRiconciliazione>& righe, const QList<ScadenzaFattura>& emesse,
               const QList<ScadenzaFattura>& passive, double tolleranza, int finestra)
{
    QSet<QString> manuali;
    for (const RigaRiconciliazione& r : righe)
        if (r.manuale())
            manuali.insert(r.fattura->id);
    Indice perEmesse(emesse);
    Indice perPassive(passive);
    perEmesse.riserva(manuali);
    perPassive.riserva(manuali);
    for (RigaRiconciliazione& r : righe) {
        if (r.manuale())
            continue;
        Indice& indice = r.movimento.importo > 0 ? perEmesse : perPassive;
        const int scelta = indice.migliore(r.movimento, tolleranza, finestra);
        if (scelta < 0) {
            r.fattura.reset();
            r.automatico = false;
            r.selezionata = false;
            continue;
        }
        indice.riserva(scelta);
        r.fattura = indice.fattura(scelta);
        r.automatico = true;
        r.selezionata = true;
    }
}

} // namespace Riconciliazione
