/*
 * Keeps a balance per account as a short list of key and value pairs, searched from the start and
 * kept in order of first insertion. Setting and adding both go through the same lookup, so a key
 * never appears twice.
 */
#include "core/contabilita/saldi_conti.h"

#include "core/models/map_read.h"

QStringList SaldiConti::chiavi() const
{
    QStringList out;
    out.reserve(m_voci.size());
    for (const Voce& v : m_voci)
        out.append(v.first);
    return out;
}

qsizetype SaldiConti::indice(const QString& chiave) const
{
    for (qsizetype i = 0; i < m_voci.size(); ++i) {
        if (m_voci.at(i).first == chiave)
            return i;
    }
    return -1;
}

double SaldiConti::valore(const QString& chiave) const
{
    const qsizetype i = indice(chiave);
    return i < 0 ? 0.0 : m_voci.at(i).second;
}

void SaldiConti::imposta(const QString& chiave, double valore)
{
    const qsizetype i = indice(chiave);
    if (i < 0)
        m_voci.append({chiave, valore});
    else
        m_voci[i].second = valore;
}

void SaldiConti::aggiungi(const QString& chiave, double delta)
{
    // An account not seen yet starts from the delta itself, as if its balance had been 0.
    const qsizetype i = indice(chiave);
    if (i < 0)
        m_voci.append({chiave, delta});
    else
        m_voci[i].second += delta;
}

double SaldiConti::totale() const
{
    double t = 0;
    for (const Voce& v : m_voci)
        t += v.second;
    return t;
}

ValueMap SaldiConti::toMap() const
{
    ValueMap m;
    // The empty key is stored under a name of its own, and fromMap turns it back.
    for (const Voce& v : m_voci)
        m.insert(v.first.isEmpty() ? kNonAttribuito : v.first, v.second);
    return m;
}

SaldiConti SaldiConti::fromMap(const ValueMap& m)
{
    SaldiConti out;
    for (const auto& [chiave, v] : m) {
        // Setting rather than adding means that if two stored keys both lead to the empty one, the
        // later replaces the earlier.
        out.imposta(chiave == kNonAttribuito ? QString() : chiave, MapRead::real(m, chiave, 0));
    }
    return out;
}
