#include "core/models/prodotto_listino.h"

#include "core/importo_digitato.h"
#include "core/models/map_read.h"

#include <QLocale>

#include <cmath>

ProdottoListino ProdottoListino::fromDoc(const QString& id, const ValueMap& m)
{
    ProdottoListino p;
    p.id = id;
    p.codice = MapRead::text(m, u"codice");
    p.descrizione = MapRead::text(m, u"descrizione");
    p.prezzoUnitario = MapRead::real(m, u"prezzoUnitario", 0);
    p.aliquota = MapRead::real(m, u"aliquota", 22);
    p.unitaMisura = MapRead::optText(m, u"unitaMisura");
    return p;
}

ValueMap ProdottoListino::toMap() const
{
    ValueMap m;
    m.append(QStringLiteral("codice"), codice);
    m.append(QStringLiteral("descrizione"), descrizione.trimmed());
    m.append(QStringLiteral("prezzoUnitario"), prezzoUnitario);
    m.append(QStringLiteral("aliquota"), aliquota);
    const QString um = unitaMisura.value_or(QString()).trimmed();
    m.append(QStringLiteral("unitaMisura"), um.isEmpty() ? Value() : Value(um));
    return m;
}

QString ProdottoListino::testoAliquota(double aliquota)
{
    return QString::number(aliquota, 'f', QLocale::FloatingPointShortest);
}

QString ProdottoListino::testoPrezzo(double prezzo)
{
    QString t = testoAliquota(prezzo);
    if (!t.contains(u'.'))
        t += QStringLiteral(".0");
    return t;
}

std::optional<double> ProdottoListino::leggiNumero(QString testo)
{
    return ImportoDigitato::numero(testo);
}
