/*
 * Builds the customer block of an invoice payload, trimming the texts and leaving out optional
 * fields that are blank.
 */
#include "core/models/cliente_fattura.h"

#include "core/rules/codice_destinatario.h"

namespace {
// A blank optional adds no key at all, whereas ClienteAnagrafica::toMap writes a null; a reader of
// this map must expect piva, codiceFiscale and pec to be absent.
void appendIfNotBlank(ValueMap& m, const QString& key, const std::optional<QString>& t)
{
    if (t && !t->trimmed().isEmpty())
        m.append(key, t->trimmed());
}
} // namespace

ValueMap ClienteFattura::toCessionario() const
{
    ValueMap m;
    m.append(QStringLiteral("denominazione"), denominazione.trimmed());
    appendIfNotBlank(m, QStringLiteral("piva"), piva);
    appendIfNotBlank(m, QStringLiteral("codiceFiscale"), codiceFiscale);
    m.append(QStringLiteral("indirizzo"), indirizzo.trimmed());
    m.append(QStringLiteral("cap"), cap.trimmed());
    m.append(QStringLiteral("comune"), comune.trimmed());
    m.append(QStringLiteral("provincia"), provincia.trimmed().toUpper());
    // Trimmed before the emptiness test, so " de " gives "DE" and spaces alone give "IT". The
    // struct starts with an empty country, which makes this fallback necessary.
    const QString paese = nazione.trimmed().toUpper();
    m.append(QStringLiteral("nazione"), paese.isEmpty() ? QStringLiteral("IT") : paese);
    m.append(QStringLiteral("codiceDestinatario"), CodiceDestinatario::oNessuno(codiceDestinatario));
    appendIfNotBlank(m, QStringLiteral("pec"), pec);
    return m;
}
