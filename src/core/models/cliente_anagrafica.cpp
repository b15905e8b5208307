/*
 * Converts a registry client between its stored map and the in-memory record. Reading does no
 * clean-up of its own; that happens in toMap, which trims the texts, upper-cases province and
 * country and turns blank optionals into null. Writing back an edited record therefore also
 * normalises the fields nobody touched. The subtitle is built from the in-memory values and so
 * shows the numbers as they were entered.
 */
#include "core/models/cliente_anagrafica.h"

#include "core/models/map_read.h"

namespace {

// The test is on the trimmed text, so a field holding only spaces is stored as null, just like an
// absent one.
Value trimmedOrNull(const std::optional<QString>& t)
{
    if (!t || t->trimmed().isEmpty())
        return Value();
    return t->trimmed();
}

QString orDefault(const QString& t, const QString& fallback)
{
    const QString s = t.trimmed();
    return s.isEmpty() ? fallback : s;
}

} // namespace

ClienteAnagrafica ClienteAnagrafica::fromDoc(const QString& id, const ValueMap& m)
{
    using MapRead::optText;
    using MapRead::text;
    ClienteAnagrafica c;
    c.id = id;
    c.denominazione = text(m, u"denominazione");
    c.piva = optText(m, u"piva");
    c.codiceFiscale = optText(m, u"codiceFiscale");
    c.indirizzo = text(m, u"indirizzo");
    c.cap = text(m, u"cap");
    c.comune = text(m, u"comune");
    c.provincia = text(m, u"provincia");
    // The fallbacks for nazione, codiceDestinatario and fonte repeat the struct's initial values;
    // change both places together, or a stored record and a new one would start out differently.
    c.nazione = text(m, u"nazione", QStringLiteral("IT"));
    c.codiceDestinatario = text(m, u"codiceDestinatario", CodiceDestinatario::kNessuno);
    c.pec = optText(m, u"pec");
    c.email = optText(m, u"email");
    c.telefono = optText(m, u"telefono");
    c.fonte = text(m, u"fonte", QStringLiteral("manuale"));
    // The server-time keys are timestamps, not part of the record.
    return c;
}

ValueMap ClienteAnagrafica::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("denominazione"), denominazione.trimmed());
    m.append(QStringLiteral("piva"), trimmedOrNull(piva));
    m.append(QStringLiteral("codiceFiscale"), trimmedOrNull(codiceFiscale));
    m.append(QStringLiteral("indirizzo"), indirizzo.trimmed());
    m.append(QStringLiteral("cap"), cap.trimmed());
    m.append(QStringLiteral("comune"), comune.trimmed());
    m.append(QStringLiteral("provincia"), provincia.trimmed().toUpper());
    // Spaces are removed inside orDefault, after the upper-casing: " it " gives "IT", and a blank
    // country gives "IT" as well.
    m.append(QStringLiteral("nazione"), orDefault(nazione.toUpper(), QStringLiteral("IT")));
    m.append(QStringLiteral("codiceDestinatario"), CodiceDestinatario::oNessuno(codiceDestinatario));
    m.append(QStringLiteral("pec"), trimmedOrNull(pec));
    m.append(QStringLiteral("email"), trimmedOrNull(email));
    m.append(QStringLiteral("telefono"), trimmedOrNull(telefono));
    // Written as held, without trimming or a default, so an empty fonte stays empty.
    m.append(QStringLiteral("fonte"), fonte);
    return m;
}

QString ClienteAnagrafica::sottotitolo() const
{
    QString primo;
    // The VAT number wins over the tax code, and a client with both shows only the first. A piva
    // that is set but empty still falls through to the tax code.
    if (piva && !piva->isEmpty())
        primo = QStringLiteral("P.IVA ") + *piva;
    else if (codiceFiscale && !codiceFiscale->isEmpty())
        primo = QStringLiteral("CF ") + *codiceFiscale;
    QStringList parts;
    // Either part may be empty; skipping it keeps the separator from standing at one end of the
    // line.
    for (const QString& p : {primo, luogo()}) {
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(QStringLiteral(" · "));
}
