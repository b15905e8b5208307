#include "core/rules/ricavi_forfettario.h"

#include "core/money.h"

#include <QSet>

#include <cmath>

double ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno)
{
    QSet<QString> pagate;
    double somma = 0;
    for (const Incasso& i : incassi) {
        if (!i.dataNota || i.data.toLocalTime().date().year() != anno)
            continue;
        somma += i.importo;
        if (i.numeroFattura && !i.numeroFattura->isEmpty())
            pagate.insert(i.numeroFattura->toLower());
    }
    for (const FatturaDoc& f : fatture) {
        if (!f.emessa)
            continue;
        const double importo = std::fabs(f.imponibile) > Money::kZeroTolerance ? f.imponibile : f.importo;
        if (importo < 0) {
            somma += importo;
            continue;
        }
        const QString numero = f.numero.value_or(QString()).toLower();
        if (!numero.isEmpty() && pagate.contains(numero))
            continue;
        somma += importo;
    }
    return somma;
}
