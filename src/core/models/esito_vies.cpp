/*
 * Reads the answer of a VIES check leniently and holds the list of countries the check covers.
 * Missing texts become empty, missing flags become false, and an unreadable time gives way to the
 * one the caller supplies. Country lookups go through the single shared list.
 */
#include "core/models/esito_vies.h"

EsitoVies EsitoVies::daMappa(const ValueMap& m, const QDateTime& adesso)
{
    auto text = [&](QStringView key) {
        const Value v = m.value(key);
        return v.isNull() ? QString() : v.textForm();
    };
    EsitoVies e;
    e.valido = m.value(u"valido") == Value(true);
    e.denominazione = text(u"denominazione");
    e.paese = text(u"paese");
    e.partitaIva = text(u"partitaIva");
    const Value when = m.value(u"verificatoIl");
    // Starts out invalid and stays so for a missing value, another type or a text that does not
    // parse; each of these leads to adesso below.
    QDateTime dt;
    if (when.isString())
        dt = QDateTime::fromString(when.toString().trimmed(), Qt::ISODateWithMs);
    else if (when.isTimestamp() || when.isDateTime())
        dt = when.toDateTime();
    // A time that was read is converted to local time, so 12:00 UTC in January becomes 13:00 in
    // Italy. adesso is used just as it was passed.
    e.verificatoIl = dt.isValid() ? dt.toLocalTime() : adesso;
    e.daCache = m.value(u"daCache") == Value(true);
    return e;
}

const QList<StatoVies>& statiVies()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<StatoVies> stati = {
        {"AT", "Austria"},     {"BE", "Belgio"},     {"BG", "Bulgaria"},    {"CY", "Cipro"},    {"CZ", "Cechia"},
        {"DE", "Germania"},    {"DK", "Danimarca"},  {"EE", "Estonia"},     {"EL", "Grecia"},   {"ES", "Spagna"},
        {"FI", "Finlandia"},   {"FR", "Francia"},    {"HR", "Croazia"},     {"HU", "Ungheria"}, {"IE", "Irlanda"},
        {"IT", "Italia"},      {"LT", "Lituania"},   {"LU", "Lussemburgo"}, {"LV", "Lettonia"}, {"MT", "Malta"},
        {"NL", "Paesi Bassi"}, {"PL", "Polonia"},    {"PT", "Portogallo"},  {"RO", "Romania"},  {"SE", "Svezia"},
        {"SI", "Slovenia"},    {"SK", "Slovacchia"},
    };
    return stati;
}

bool paeseVies(const QString& codice)
{
    // Only the argument is normalised, so codes in the list must stay upper-case. " el " is found,
    // but "GR" is not, because Greece is listed as "EL".
    const QString c = codice.trimmed().toUpper();
    for (const StatoVies& s : statiVies()) {
        if (s.codice == c)
            return true;
    }
    return false;
}
