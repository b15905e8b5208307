/*
 * Builds the compact form of an instant and answers day and order questions about it. Each reader
 * asks istante() first: an instant is served from m_ms and m_offset, anything else through the
 * QDateTime that altra() returns.
 */
#include "core/istante_locale.h"

#include "core/fuso_orario.h"

IstanteLocale IstanteLocale::locale(qint64 msDaEpoca)
{
    IstanteLocale out;
    out.m_ms = msDaEpoca;
    out.m_offset = FusoOrario::offsetLocale(msDaEpoca);
    out.m_tipo = Tipo::locale;
    return out;
}

QDateTime IstanteLocale::toDateTime() const
{
    if (!istante())
        return altra();
    // Offset 0 gives a UTC date-time, as toLocalTime does in a zone at UTC.
    return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::OffsetFromUTC, m_offset);
}

Giorno IstanteLocale::giorno() const
{
    return istante() ? Giorno::daIstante(m_ms, m_offset) : Giorno::da(altra().date());
}

// Parts from giorno() just for a held date-time, converted here first; an instant's offset is
// already the system zone's.
Giorno IstanteLocale::giornoLocale() const
{
    return istante() ? Giorno::daIstante(m_ms, m_offset) : Giorno::da(altra().toLocalTime().date());
}

bool operator==(const IstanteLocale& a, const IstanteLocale& b)
{
    if (a.istante() && b.istante())
        return a.m_ms == b.m_ms;
    return a.toDateTime() == b.toDateTime();
}

bool operator<(const IstanteLocale& a, const IstanteLocale& b)
{
    if (a.istante() && b.istante())
        return a.m_ms < b.m_ms;
    return a.toDateTime() < b.toDateTime();
}
