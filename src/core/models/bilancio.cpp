#include "core/models/bilancio.h"

#include "core/fiscale/societa_engine.h"
#include "core/models/map_read.h"
#include "core/rest_timestamp.h"

namespace {

std::optional<double> importo(const ValueMap& m, QStringView chiave)
{
    const Value v = m.value(chiave);
    if (v.isNull())
        return std::nullopt;
    if (!v.isNumber())
        MapRead::fail(chiave, v, "number");
    return v.toDouble();
}

Value oNull(const std::optional<double>& x)
{
    return x ? Value(*x) : Value();
}

} // namespace

Bilancio Bilancio::fromDoc(const QString& id, const ValueMap& m)
{
    Bilancio b;
    const Value anno = m.value(u"anno");
    if (!anno.isNull() && !anno.isString() && !anno.isNumber())
        MapRead::fail(u"anno", anno, "string");
    b.anno = anno.isNull() ? id : (anno.isString() ? anno.toString() : QString::number(anno.toDouble(), 'f', 0));
    b.ricavi = importo(m, u"ricavi");
    b.costi = importo(m, u"costi");
    b.utileAnteImposte = importo(m, u"utileAnteImposte");
    b.imposte = importo(m, u"imposte");
    b.utileNetto = importo(m, u"utileNetto");
    b.patrimonioNetto = importo(m, u"patrimonioNetto");
    b.totaleAttivo = importo(m, u"totaleAttivo");
    const Value caricato = m.value(u"caricatoIl");
    if (!caricato.isNull()) {
        if (!caricato.isTimestamp() && !caricato.isDateTime())
            MapRead::fail(u"caricatoIl", caricato, "timestamp");
        b.caricatoIl = caricato.toDateTime();
    }
    return b;
}

ValueMap Bilancio::toMap() const
{
    ValueMap m;
    m.insert(QStringLiteral("anno"), Value(anno));
    m.insert(QStringLiteral("ricavi"), oNull(ricavi));
    m.insert(QStringLiteral("costi"), oNull(costi));
    m.insert(QStringLiteral("utileAnteImposte"), oNull(utileAnteImposte));
    m.insert(QStringLiteral("imposte"), oNull(imposte));
    m.insert(QStringLiteral("utileNetto"), oNull(utileNetto));
    m.insert(QStringLiteral("patrimonioNetto"), oNull(patrimonioNetto));
    m.insert(QStringLiteral("totaleAttivo"), oNull(totaleAttivo));
    m.insert(QStringLiteral("caricatoIl"), Value(RestServerTime{}));
    return m;
}

Bilancio::Stima Bilancio::stima() const
{
    Stima s;
    s.base = utileAnteImposte ? *utileAnteImposte : ricavi.value_or(0) - costi.value_or(0);
    if (s.base > 0) {
        s.ires = SocietaEngine::aliquotaIres * s.base;
        s.irap = SocietaEngine::aliquotaIrap * s.base;
    }
    return s;
}

std::optional<QString> Bilancio::annoLetto(const std::optional<QString>& letto)
{
    if (!letto)
        return std::nullopt;
    QString cifre;
    for (const QChar c : *letto) {
        if (c >= u'0' && c <= u'9')
            cifre.append(c);
    }
    if (cifre.size() < 4)
        return std::nullopt;
    return cifre.left(4);
}
