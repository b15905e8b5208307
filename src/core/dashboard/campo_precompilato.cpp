/*
 * Holds the text of a prefilled amount field together with the last gathered figure, and stops
 * rewriting the text once scrivi has been called.
 */
#include "core/dashboard/campo_precompilato.h"

#include "core/italian_format.h"

#include <cmath>

CampoPrecompilato::CampoPrecompilato(double iniziale) : m_testo(testoPer(iniziale)), m_ultimo(iniziale) {}

void CampoPrecompilato::scrivi(const QString& testo)
{
    m_testo = testo;
    m_modificato = true;
}

bool CampoPrecompilato::nuovoValore(double valore)
{
    const bool riscrivi = !m_modificato && valore != m_ultimo && valore > 0;
    // Updated after the comparison and even when the text stays: with 500, 0, 500 the zero leaves
    // the text alone, yet the second 500 counts as new.
    m_ultimo = valore;
    if (riscrivi)
        m_testo = testoPer(valore);
    return riscrivi;
}

QString CampoPrecompilato::testoPer(double valore)
{
    return valore > 0 ? ItalianFormat::numero(double(std::llround(valore)), 0) : QString();
}

QString testoPrecompilato(const QString& fonte)
{
    return QStringLiteral("Precompilato da ") + (fonte.isEmpty() ? QStringLiteral("i tuoi dati") : fonte) +
           QStringLiteral(". Puoi correggerlo: da quel momento non lo tocco più.");
}
