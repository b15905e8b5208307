#include "core/estratto_cliente.h"

#include <algorithm>

namespace {

QString testo(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return v && !v->isNull() ? v->textForm().trimmed() : QString();
}

} // namespace

bool EstrattoCliente::appartiene(const ScadenzaFattura& f, const std::optional<QString>& piva,
                                 const std::optional<QString>& codiceFiscale)
{
    ValueMap cessionario;
    if (f.payload()) {
        const Value* c = f.payload()->find(u"cessionario");
        if (c && c->isMap())
            cessionario = c->toMap();
    }
    const QString pivaCliente = piva.value_or(QString()).trimmed();
    const QString cfCliente = codiceFiscale.value_or(QString()).trimmed().toUpper();
    if (!pivaCliente.isEmpty() && pivaCliente == testo(cessionario, u"piva"))
        return true;
    return !cfCliente.isEmpty() && cfCliente == testo(cessionario, u"codiceFiscale").toUpper();
}

EstrattoCliente EstrattoCliente::calcola(const QList<ScadenzaFattura>& emesse, const std::optional<QString>& piva,
                                         const std::optional<QString>& codiceFiscale, const QDate& oggi)
{
    EstrattoCliente e;
    for (const ScadenzaFattura& f : emesse)
        if (appartiene(f, piva, codiceFiscale))
            e.fatture.append(f);
    std::stable_sort(e.fatture.begin(), e.fatture.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.data > b.data; });
    for (const ScadenzaFattura& f : e.fatture) {
        if (!f.saldata()) {
            e.daIncassare += f.residuo();
            if (f.giorni(oggi) < 0)
                ++e.scadute;
        }
        e.incassato += f.importoPagato();
    }
    return e;
}
