#include "core/models/cliente_fattura.h"

namespace {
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
    const QString paese = nazione.trimmed().toUpper();
    m.append(QStringLiteral("nazione"), paese.isEmpty() ? QStringLiteral("IT") : paese);
    const QString codice = codiceDestinatario.trimmed();
    m.append(QStringLiteral("codiceDestinatario"), codice.isEmpty() ? QStringLiteral("0000000") : codice);
    appendIfNotBlank(m, QStringLiteral("pec"), pec);
    return m;
}
