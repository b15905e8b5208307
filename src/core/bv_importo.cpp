/*
 * Turns amount text into a number and back. bvImportoLetto() reduces the text to digits with one
 * decimal point and refuses what does not fit, and bvImporto() folds that refusal into 0. The
 * filter guards text while it is typed, and bvImportoCampo() writes the form the reader takes
 * back.
 */
#include "core/bv_importo.h"

#include "core/money.h"

#include <cmath>

std::optional<double> bvImportoLetto(const QString& testo)
{
    QString t;
    t.reserve(testo.size());
    for (const QChar c : testo) {
        if (c != QChar(0x20AC) && !c.isSpace())
            t.append(c);
    }
    if (t.isEmpty())
        return 0.0;
    // "1.234,56" has 8 characters and its last mark at index 5, so two follow and it reads
    // 1234.56. In "1.500" three follow the point, so it groups thousands and the text reads 1500.
    const qsizetype k = std::max(t.lastIndexOf(u'.'), t.lastIndexOf(u','));
    QString numero;
    if (k >= 0 && t.size() - k - 1 >= 1 && t.size() - k - 1 <= 2) {
        QString intera = t.left(k);
        intera.remove(u'.');
        intera.remove(u',');
        numero = intera + u'.' + t.mid(k + 1);
    } else {
        numero = t;
        numero.remove(u'.');
        numero.remove(u',');
    }
    // Digits with one decimal point and a leading minus at most: toDouble
    // alone would also take "1e3" or "+5".
    bool cifre = false;
    for (qsizetype i = 0; i < numero.size(); ++i) {
        const QChar c = numero[i];
        if (c.isDigit() && c.unicode() < 128)
            cifre = true;
        else if (!(c == u'.' || (c == u'-' && i == 0)))
            return std::nullopt;
    }
    // A lone "-" passes the loop above, and a lone "." arrives here as an empty text; neither is a
    // number.
    if (!cifre)
        return std::nullopt;
    bool ok = false;
    const double v = numero.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double bvImporto(const QString& testo)
{
    return bvImportoLetto(testo).value_or(0.0);
}

bool bvImportoSeparatoriAmmessi(const QString& testo)
{
    // Thousands points before the one decimal comma ("1.234.567,50"), or a
    // lone point or comma as the decimal mark ("12.5", "12,5").
    const qsizetype virgola = testo.indexOf(u',');
    if (virgola >= 0)
        return testo.count(u',') == 1 && testo.indexOf(u'.', virgola) < 0;
    return true;
}

QString bvImportoFiltra(const QString& nuovo, const QString& precedente)
{
    QString t;
    t.reserve(nuovo.size());
    for (const QChar c : nuovo) {
        if ((c.isDigit() && c.unicode() < 128) || c == u'.' || c == u',')
            t.append(c);
    }
    // An edit from "1,2" to "1,2,5" has two commas, so the whole edit is refused and "1,2" stays.
    return bvImportoSeparatoriAmmessi(t) ? t : precedente;
}

QString bvImportoCampo(double valore)
{
    double v = Money::roundCents(valore);
    if (v == 0)
        v = 0; // no "-0,00"
    return QString::number(v, 'f', 2).replace(u'.', u',');
}
