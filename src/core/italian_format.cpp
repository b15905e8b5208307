/*
 * Writes numbers and dates as Italian text and reads typed ones back. intero() and percentuale()
 * build on numero() and so share its rounding. Invalid dates and months are written as an empty
 * string, and unreadable input comes back as none.
 */
#include "core/italian_format.h"

#include "core/importo_digitato.h"

#include <QRegularExpression>
#include <cmath>

namespace ItalianFormat {
namespace {

// Takes bare digits, no sign. A dot goes in where the digits left are a multiple of three: in
// "1234567" before positions 1 and 4, giving "1.234.567".
QString groupDigits(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u'.';
        out += digits[i];
    }
    return out;
}

const char* const kMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                             "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

} // namespace

QString numero(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // Rounding before splitting lets a carry reach the integer part: 1.999 with 2 decimals becomes
    // 200, then "2,00".
    double scaled = std::round(value * scale);
    const bool negative = scaled < 0;
    scaled = std::fabs(scaled);
    const QString all = QString::number(scaled, 'f', 0);
    QString intPart = all;
    QString decPart;
    if (decimals > 0) {
        // Keeps a digit before the comma: 0.05 gives "5", padded to "005", split into "0" and
        // "05".
        QString padded = all.rightJustified(decimals + 1, u'0');
        intPart = padded.left(padded.size() - decimals);
        decPart = padded.right(decimals);
    }
    QString out = groupDigits(intPart);
    if (decimals > 0)
        out += u',' + decPart;
    if (negative && scaled != 0)
        out.prepend(u'-');
    return out;
}

QString intero(double value)
{
    return numero(value, 0);
}

QString percentuale(double value)
{
    QString s = numero(value, 2);
    // "12,00" becomes "12" and "12,50" becomes "12,5", while "12,05" stays whole.
    if (s.endsWith(QLatin1String(",00")))
        s.chop(3);
    else if (s.endsWith(u'0') && s.contains(u','))
        s.chop(1);
    return s + QStringLiteral("\u00A0%");
}

QString data(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString dataOra(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

QString nomeMese(int month)
{
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMesi[month - 1]) : QString();
}

QString nomeMeseBreve(int month)
{
    return nomeMese(month).left(3);
}

QString dataEstesa(const QDate& d)
{
    if (!d.isValid())
        return {};
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(nomeMese(d.month())).arg(d.year());
}

std::optional<double> leggiImporto(QString text)
{
    return ImportoDigitato::importo(text);
}

std::optional<QDate> leggiData(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression it(QStringLiteral("^(\\d{1,2})[/.\\-](\\d{1,2})[/.\\-](\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    QDate d;
    if (auto m = it.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (auto m2 = iso.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    // No match leaves d null, and a match may still name no real day, such as 31/02/2026; both end
    // here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace ItalianFormat
