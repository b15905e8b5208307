/*
 * Reads a company from a map whose field names vary, trying several names for each field, and
 * offers it as a line of text or as a new registry client. The address may sit directly under its
 * key or one level deeper. The conversion to a client copies the shared SoggettoFiscale part and
 * fills in the remaining fields itself.
 */
#include "core/models/company_result.h"

#include "core/models/map_read.h"

using MapRead::firstNonBlank;

CompanyResult CompanyResult::fromMap(const ValueMap& m)
{
    CompanyResult r;
    // The whole input is kept, so fields not picked out below remain reachable.
    r.raw = m;
    r.denominazione =
        firstNonBlank(m, {"companyName", "denomination", "company_name", "name", "businessName"}).value_or(QString());
    r.piva = firstNonBlank(m, {"vatCode", "vat", "vat_number", "vatNumber", "pIva", "piva"});
    r.codiceFiscale = firstNonBlank(m, {"taxCode", "tax_code", "fiscalCode", "cf"});
    r.pec = firstNonBlank(m, {"pec", "certifiedEmail"});
    r.sdiCode = firstNonBlank(m, {"sdiCode", "recipientCode", "sdi", "codiceSdi"});

    const Value address = m.value(u"address");
    // When address is not a map, the four address fields keep their initial values.
    if (address.isMap()) {
        const Value office = address.toMap().value(u"registeredOffice");
        // A nested registeredOffice is used when it is a map, otherwise the address map itself, so
        // both layouts share the reads below.
        const ValueMap a = office.isMap() ? office.toMap() : address.toMap();
        QStringList street;
        // The order of the list is the order in the text, and absent parts are skipped: "Via",
        // "Roma" and "5" join to "Via Roma 5".
        for (const auto& part : {firstNonBlank(a, {"toponym", "streetName"}), firstNonBlank(a, {"street"}),
                                 firstNonBlank(a, {"streetNumber", "number"})}) {
            if (part)
                street << *part;
        }
        // A ready-made full address takes precedence over the joined parts; with neither, joining
        // the empty list gives an empty text.
        r.indirizzo = firstNonBlank(a, {"fullAddress", "address"}).value_or(street.join(u' '));
        r.cap = firstNonBlank(a, {"zipCode", "zip_code", "cap", "postalCode"}).value_or(QString());
        r.comune = firstNonBlank(a, {"town", "city", "comune", "municipality"}).value_or(QString());
        r.provincia = firstNonBlank(a, {"province", "provincia", "provinceCode"}).value_or(QString());
    }
    return r;
}

QString CompanyResult::sottotitolo() const
{
    const QString ident = piva ? *piva : codiceFiscale.value_or(QString());
    const QString dove = luogo();
    QStringList parts;
    if (!ident.isEmpty())
        parts << QStringLiteral("P.IVA ") + ident;
    if (!dove.isEmpty())
        parts << dove;
    return parts.join(QStringLiteral(" · "));
}

ClienteAnagrafica CompanyResult::toClienteAnagrafica() const
{
    ClienteAnagrafica c;
    // Assigns only the SoggettoFiscale base. The id stays empty, which marks the client as not yet
    // stored, and email and telefono stay unset.
    static_cast<SoggettoFiscale&>(c) = *this;
    c.nazione = QStringLiteral("IT");
    c.codiceDestinatario = CodiceDestinatario::oNessuno(sdiCode.value_or(QString()));
    c.fonte = QStringLiteral("company");
    return c;
}
