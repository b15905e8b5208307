/*
 * Turns the map read from one F24 file into tax lines, total and payment date, leaving an optional
 * empty when its value is unusable.
 */
#include "core/models/f24_result.h"

F24Result F24Result::fromMap(const ValueMap& m)
{
    F24Result r;
    double somma = 0;
    for (const Value& v : m.value(u"tributi").toList()) {
        if (!v.isMap())
            continue;
        r.tributi.append(TributoF24::fromMap(v.toMap()));
        somma += r.tributi.last().importo;
    }
    const Value totale = m.value(u"totale");
    // A total of 0 with lines of 100 and 50 gives 150.
    if (totale.isNumber() && totale.toDouble() > 0)
        r.totale = totale.toDouble();
    else if (somma > 0)
        r.totale = somma;
    const Value data = m.value(u"dataVersamento");
    if (!data.isNull()) {
        const QDateTime dt = QDateTime::fromString(data.textForm().trimmed(), Qt::ISODateWithMs);
        if (dt.isValid())
            r.dataVersamento = dt;
    }
    return r;
}
