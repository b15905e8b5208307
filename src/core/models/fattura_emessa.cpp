/*
 * Writes the record of an issued invoice and holds the rules for naming and recognising one. An id
 * is built from a series, a year and the number as numeroPulito folds it, while emessaReale
 * decides from a stored row whether the invoice is in force.
 */
#include "core/models/fattura_emessa.h"

#include "core/models/map_read.h"
#include "core/money.h"

ValueMap FatturaEmessa::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("numero"), numero);
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    m.append(QStringLiteral("clienteNome"), clienteNome);
    m.append(QStringLiteral("imponibile"), imponibile);
    m.append(QStringLiteral("imposta"), imposta);
    // Rounding removes binary residue from the sum: 0.1 + 0.2 is stored as 0.3.
    m.append(QStringLiteral("totale"), Money::roundCents(imponibile + imposta));
    m.append(QStringLiteral("attivitaId"), MapRead::orNull(attivitaId));
    m.append(QStringLiteral("sdiStatus"), MapRead::orNull(sdiStatus));
    m.append(QStringLiteral("tipoDocumento"), tipoDocumento);
    m.append(QStringLiteral("rispostaSdi"), rispostaSdi ? Value(*rispostaSdi) : Value());
    m.append(QStringLiteral("payload"), payload);
    m.append(QStringLiteral("pagata"), pagata);
    // A payment date left on an unpaid record is written as null.
    m.append(QStringLiteral("dataPagamento"),
             pagata && dataPagamento ? Value(RestTimestamp::fromDateTime(*dataPagamento)) : Value());
    m.append(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

QString FatturaEmessa::numeroPulito(const QString& numero)
{
    QString cleaned;
    for (QChar ch : numero.trimmed()) {
        const bool keep = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ||
                          ch == u'_';
        // In "2026/ 15" the slash adds "-" and the blank after it adds nothing, giving "2026-15".
        // Accented letters fold too.
        if (keep)
            cleaned += ch;
        else if (!cleaned.endsWith(u'-'))
            cleaned += u'-'; // every other character, "-" included, folds into one "-"
    }
    return cleaned;
}

QString FatturaEmessa::idEmessa(const QString& serie, int anno, const QString& numero)
{
    QString cleaned = numeroPulito(numero);
    // Keeps the last part of the id from being empty, as in fatture_2026_senza-numero.
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("senza-numero");
    return serie + u'_' + QString::number(anno) + u'_' + cleaned;
}

bool FatturaEmessa::emessaReale(const ValueMap& row)
{
    const Value* stato = row.find(u"stato");
    if (!stato || stato->isNull())
        return true;
    // The stored form, read without a copy; any other spelling goes the general way.
    if (stato->isString() && stato->stringView() == u"emessa")
        return true;
    // Any other non-empty state, such as "annullata", means not in force.
    const QString s = stato->textForm().trimmed().toLower();
    return s.isEmpty() || s == u"emessa";
}

QString FatturaEmessa::serie(const QString& tipo)
{
    // The comparisons are exact, so "Proforma" with a capital falls through to "fatture".
    if (tipo == u"nota_credito")
        return QStringLiteral("note_credito");
    if (tipo == u"proforma")
        return QStringLiteral("proforma");
    if (tipo == u"preventivo")
        return QStringLiteral("preventivi");
    return QStringLiteral("fatture");
}
