/*
 * Converts a price-list product to and from its stored map, and its price and rate to and from
 * field text. The price functions work as a pair: leggiPrezzo compares the text with what
 * testoPrezzo shows before parsing it, so an untouched field returns the stored price unchanged.
 */
#include "core/models/prodotto_listino.h"

#include "core/importo_digitato.h"
#include "core/italian_format.h"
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
    // Gives the fewest digits that still read back as the same double.
    return QString::number(aliquota, 'f', QLocale::FloatingPointShortest);
}

QString ProdottoListino::testoPrezzo(double prezzo)
{
    // Adds decimals until rounding no longer changes the price: 0.125 rounds to 0.13 at two
    // decimals, off by 0.005, and fits at three. The tolerance absorbs binary rounding error.
    int decimali = 2;
    while (decimali < 6 &&
           std::fabs(std::round(prezzo * std::pow(10.0, decimali)) / std::pow(10.0, decimali) - prezzo) > 1e-9)
        ++decimali;
    return ItalianFormat::numero(prezzo, decimali);
}

std::optional<double> ProdottoListino::leggiPrezzo(const QString& testo, std::optional<double> mostrato)
{
    if (mostrato && testo.trimmed() == testoPrezzo(*mostrato))
        return *mostrato;
    // The euro sign is removed first, so a field holding only "€" also counts as empty.
    if (QString(testo).remove(QChar(0x20AC)).trimmed().isEmpty())
        return 0.0;
    return ImportoDigitato::importo(testo);
}

std::optional<double> ProdottoListino::leggiNumero(QString testo)
{
    return ImportoDigitato::numero(testo);
}
