#include "core/models/acconto.h"

#include "core/money.h"
#include "core/models/anticipa_valore.h"
#include "core/models/campi_record.h"
#include "core/models/data_ignota.h"
#include "core/models/data_pagamenti.h"
#include "core/models/map_read.h"
#include "core/models/ordine_stabile.h"

#include <algorithm>

namespace {

// An element of `acconti` into `a`; false for one that is not a map or has no `importo`.
bool leggiAcconto(const Value& elemento, Acconto& a)
{
    if (!elemento.isMap())
        return false;
    static const CampiRecord<3> kCampi({u"importo", u"data", u"nota"});
    const auto [importo, data, nota] = kCampi.leggi(elemento.toMap());
    if (MapRead::isAbsent(importo))
        return false;
    a.importo = MapRead::real(importo, kCampi.nome(0), 0);
    std::optional<IstanteLocale> letta = DataPagamenti::leggi(data);
    a.data = letta ? std::move(*letta) : IstanteLocale(dataIgnota());
    if (nota && !nota->isNull())
        a.nota = nota->textForm();
    return true;
}

} // namespace

std::optional<Acconto> Acconto::fromMap(const Value& elemento)
{
    std::optional<Acconto> a(std::in_place);
    if (!leggiAcconto(elemento, *a))
        a.reset();
    return a;
}

ValueMap Acconto::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    m.append(QStringLiteral("importo"), importo);
    const QString n = nota.value_or(QString()).trimmed();
    if (!n.isEmpty())
        m.append(QStringLiteral("nota"), n);
    return m;
}

QList<Acconto> Acconto::listaDa(const ValueMap& documento)
{
    const Value* v = documento.find(u"acconti");
    QList<Acconto> out;
    if (!v || !v->isList())
        return out;
    const ValueList& elementi = v->toList();
    if (elementi.isEmpty())
        return out;
    anticipaElementi(elementi);
    out.reserve(elementi.size());
    // Each read where it stays: a year holds tens of thousands of them.
    for (const Value& e : elementi) {
        if (!leggiAcconto(e, out.emplaceBack()))
            out.removeLast();
    }
    Acconto::ordina(out);
    return out;
}

double Acconto::somma(const QList<Acconto>& acconti)
{
    return Money::sommaImporti(acconti);
}

void Acconto::ordina(QList<Acconto>& acconti)
{
    ordinaStabile(acconti.begin(), acconti.end(), [](const Acconto& a, const Acconto& b) { return a.data < b.data; });
}
