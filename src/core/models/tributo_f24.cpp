/*
 * Reads and writes one F24 line as a map and sorts it by section text and code. categoria trusts
 * the section first and falls back on the code, while etichettaFuoriCalendario goes by the code
 * first and the section last. Both normalise case on local copies, so the stored fields keep their
 * form for toMap.
 */
#include "core/models/tributo_f24.h"

#include "core/models/map_read.h"
#include "core/rules/cifre.h"

namespace {

std::optional<QString> testoF24(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return v->textForm();
}

} // namespace

TributoF24 TributoF24::fromMap(const ValueMap& m)
{
    TributoF24 t;
    // The code is not optional: a missing or null one becomes empty text, and toMap writes it back
    // as empty text rather than null.
    t.codice = testoF24(m, u"codice").value_or(QString());
    t.descrizione = testoF24(m, u"descrizione");
    t.sezione = testoF24(m, u"sezione");
    t.anno = testoF24(m, u"anno");
    t.importo = m.value(u"importo").toDouble(0);
    return t;
}

ValueMap TributoF24::toMap() const
{
    ValueMap m;
    m.reserve(5);
    m.append(QStringLiteral("codice"), codice);
    m.append(QStringLiteral("descrizione"), MapRead::orNull(descrizione));
    m.append(QStringLiteral("sezione"), MapRead::orNull(sezione));
    m.append(QStringLiteral("anno"), MapRead::orNull(anno));
    m.append(QStringLiteral("importo"), importo);
    return m;
}

QString TributoF24::categoria() const
{
    const QString s = sezione.value_or(QString()).toLower();
    if (s.contains(u"inps") || s.contains(u"previd"))
        return QStringLiteral("inps");
    if (s.contains(u"iva"))
        return QStringLiteral("iva");
    const QString c = codice.trimmed().toUpper();
    // Used by both the "erario" branch and the final fallback: in an Erario section 6031 gives
    // "iva" and 4001 gives "imposta".
    const bool codiceIva = !c.isEmpty() && soloCifre(c) == c && c.startsWith(u"60");
    // The printed form lists VAT codes in its "Erario" section: the code tells them apart.
    if (s.contains(u"erario"))
        return codiceIva ? QStringLiteral("iva") : QStringLiteral("imposta");
    if (s.contains(u"imposta"))
        return QStringLiteral("imposta");
    // Reached when the section decides nothing. An empty code or one with other characters, such
    // as the "—" of a line entered by hand, counts as "inps".
    if (c.isEmpty() || soloCifre(c) != c)
        return QStringLiteral("inps");
    return codiceIva ? QStringLiteral("iva") : QStringLiteral("imposta");
}

namespace {

// IRAP balance and advances: paid in the "Regioni" section, yet on the tax calendar.
bool codiceIrap(const QString& c)
{
    return c == u"3800" || c == u"3812" || c == u"3813";
}

} // namespace

std::optional<QString> TributoF24::etichettaFuoriCalendario() const
{
    const QString c = codice.trimmed().toUpper();
    // Must come before the other tests: 3800 also starts with 380, and 3812 or 3813 in a "Regioni"
    // section would otherwise be labelled "tributo locale".
    if (codiceIrap(c))
        return std::nullopt;
    if (c == u"3850")
        return QStringLiteral("diritto camerale");
    if (c.startsWith(u"380"))
        return QStringLiteral("addizionale regionale IRPEF");
    if (c.startsWith(u"384"))
        return QStringLiteral("addizionale comunale IRPEF");
    if (c == u"3918" || c == u"3912" || c == u"3913" || c == u"3914")
        return QStringLiteral("IMU");
    // Codes not matched above are judged by section alone; none means no label applies.
    const QString s = sezione.value_or(QString()).toLower();
    if (s.contains(u"regioni") || s.contains(u"enti locali") || s.contains(u"imu") || s.contains(u"locali"))
        return QStringLiteral("tributo locale");
    return std::nullopt;
}
