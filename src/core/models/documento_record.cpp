/*
 * Builds the maps written when a document is created, edited or converted into an invoice.
 * Creation and editing share their body through appendCorpo, and each map adds its own state and
 * time marks.
 */
#include "core/models/documento_record.h"

namespace DocumentoRecord {
namespace {
// A field added here reaches both new and edited documents; one that must not change on an edit
// belongs in datiNuovo.
void appendCorpo(ValueMap& m, const QString& numero, const QDateTime& data, const QString& clienteNome,
                 double imponibile, double imposta, const ValueMap& payload)
{
    m.append(QStringLiteral("numero"), numero);
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    m.append(QStringLiteral("clienteNome"), clienteNome);
    m.append(QStringLiteral("imponibile"), imponibile);
    m.append(QStringLiteral("imposta"), imposta);
    // Derived from the two amounts stored beside it, so callers cannot pass a total that
    // disagrees. Binary fractions show through: 0.1 and 0.2 give 0.30000000000000004.
    m.append(QStringLiteral("totale"), imponibile + imposta);
    m.append(QStringLiteral("payload"), payload);
}
} // namespace

ValueMap datiNuovo(const QString& tipo, const QString& numero, const QDateTime& data, const QString& clienteNome,
                   double imponibile, double imposta, const ValueMap& payload)
{
    ValueMap m;
    m.append(QStringLiteral("tipo"), tipo);
    appendCorpo(m, numero, data, clienteNome, imponibile, imposta, payload);
    // Each new document starts as "aperto"; datiConvertito later sets "convertito".
    m.append(QStringLiteral("stato"), QStringLiteral("aperto"));
    m.append(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

// Carries no tipo, stato or createdAt, so it must be merged into the existing document; written as
// a full replacement it would lose them.
ValueMap datiAggiornati(const QString& numero, const QDateTime& data, const QString& clienteNome, double imponibile,
                        double imposta, const ValueMap& payload)
{
    ValueMap m;
    appendCorpo(m, numero, data, clienteNome, imponibile, imposta, payload);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

ValueMap datiConvertito(const QString& fatturaNumero)
{
    // Holds only what the conversion changes. It too must be merged, or the number, amounts and
    // payload would be lost.
    ValueMap m;
    m.append(QStringLiteral("stato"), QStringLiteral("convertito"));
    m.append(QStringLiteral("fatturaNumero"), fatturaNumero);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

} // namespace DocumentoRecord
