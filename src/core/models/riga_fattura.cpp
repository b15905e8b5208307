#include "core/models/riga_fattura.h"

#include "core/money.h"

double RigaFattura::imponibile() const
{
    return Money::roundCents(quantita * prezzoUnitario);
}

ValueMap RigaFattura::toMap() const
{
    ValueMap m;
    m.reserve(6);
    m.append(QStringLiteral("descrizione"), descrizione.trimmed());
    m.append(QStringLiteral("quantita"), quantita);
    m.append(QStringLiteral("prezzoUnitario"), prezzoUnitario);
    m.append(QStringLiteral("aliquota"), aliquota);
    if (codice && !codice->trimmed().isEmpty())
        m.append(QStringLiteral("codice"), codice->trimmed());
    if (natura && !natura->trimmed().isEmpty())
        m.append(QStringLiteral("natura"), natura->trimmed());
    return m;
}
