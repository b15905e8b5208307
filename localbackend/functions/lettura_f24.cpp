/*
 * Reads the lines of a tax payment form in one pass, keeping the current section as state. A
 * heading sets the section, and the tax lines after it are matched with that section's pattern
 * until the next heading. The total and the payment date are taken once each, wherever they stand,
 * and are tried before the tax patterns. Lines that fit no rule are dropped, and the result holds
 * only what was found.
 */
#include "localbackend/functions/lettura_f24.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// Thousands grouped by a dot, a space, a no-break or a narrow no-break space: "1.234,56", "1 234,56".
const QString kImportoF24 = QStringLiteral("(\\d{1,3}(?:[. \\x{00A0}\\x{202F}]\\d{3})*,\\d{2}|\\d+,\\d{2})");

// The section a heading opens, in the words the form prints.
std::optional<QString> sezioneF24DellaRiga(const QString& riga)
{
    const QString r = riga.toUpper();
    // Only a line that looks like a heading gets past this test, so a stray "IMU" or "REGIONI" in
    // other text does not switch the section.
    if (!r.contains(u"SEZIONE") && !r.startsWith(u"INPS") && !r.startsWith(u"ERARIO"))
        return std::nullopt;
    if (r.contains(u"ERARIO"))
        return QStringLiteral("Erario");
    if (r.contains(u"INPS"))
        return QStringLiteral("INPS");
    if (r.contains(u"REGIONI"))
        return QStringLiteral("Regioni");
    if (r.contains(u"IMU") || r.contains(u"LOCALI"))
        return QStringLiteral("IMU e altri tributi locali");
    if (r.contains(u"INAIL") || r.contains(u"PREVIDENZ"))
        return QStringLiteral("Altri enti previdenziali");
    return std::nullopt;
}

// Erario, regions and local taxes: [entity] code [instalment] year debit [credit].
const QRegularExpression& rigaTributoF24()
{
    // "H501 3918 2024 300,00" gives entity H501, code 3918, year 2024 and debit 300,00. The reader
    // uses groups 1, 3 and 4, so a new capturing group before them would shift its indexes.
    static const QRegularExpression re(
        QStringLiteral(
            "^(?:(?:[A-Z]\\d{3}|\\d{2})\\s+)?([0-9]{4}|[0-9A-Z]{4})\\s+(?:(0\\d{3})\\s+)?((?:19|20)\\d{2})\\s+") +
        kImportoF24 + QStringLiteral("(?:\\s+") + kImportoF24 + QStringLiteral(")?$"));
    return re;
}

// INPS: office, contribution code, registration number, period from [to], debit [credit].
const QRegularExpression& rigaInpsF24()
{
    // The reader takes the code from group 2, the years from 5 and 7, and the debit from 8; the
    // closing month and year may be absent.
    static const QRegularExpression re(
        QStringLiteral(
            "^(\\d{4})\\s+([A-Z][A-Z0-9]{0,3})\\s+(\\S+)\\s+(\\d{2})/((?:19|20)\\d{2})(?:\\s+(\\d{2})/((?:19|20)\\d{2}))?\\s+") +
        kImportoF24 + QStringLiteral("(?:\\s+") + kImportoF24 + QStringLiteral(")?$"));
    return re;
}

const QRegularExpression& rigaTotaleF24()
{
    // Words and signs may stand between label and amount, but no digit, so the amount is the first
    // number after the label.
    static const QRegularExpression re(QStringLiteral("(SALDO FINALE|TOTALE VERSATO|IMPORTO ADDEBITATO)\\D*") +
                                           kImportoF24,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& rigaDataF24()
{
    static const QRegularExpression re(
        QStringLiteral("(DATA|ESEGUITO|ADDEBITO)[^0-9]*(\\d{2})[/.-](\\d{2})[/.-]((?:19|20)\\d{2})"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

ValueMap tributoF24(const QString& codice, const QString& sezione, const QString& anno, double importo)
{
    return ValueMap{
        {"codice", codice}, {"descrizione", nullptr}, {"sezione", sezione}, {"anno", anno}, {"importo", importo}};
}

// An Italian amount the patterns above matched: "1.234,56", "1 234,56".
std::optional<double> importoDaRigaF24(const QString& testo)
{
    // The separators must go before the comma turns into a point: "1.234,56" becomes "1234,56" and
    // then "1234.56". In the other order the decimal point would be removed too.
    QString t = testo.trimmed();
    for (const QChar separatore : {QChar(u'.'), QChar(u' '), QChar(0x00A0), QChar(0x202F)})
        t.remove(separatore);
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

namespace LetturaF24 {

ValueMap leggi(const QStringList& righe)
{
    QString sezione;
    ValueList tributi;
    std::optional<double> totale;
    std::optional<QDate> data;
    for (const QString& grezza : righe) {
        // Collapsing the spaces and trimming the ends lets the patterns anchored at both ends
        // match unevenly spaced text.
        const QString riga = grezza.simplified();
        if (riga.isEmpty())
            continue;
        if (const auto s = sezioneF24DellaRiga(riga)) {
            sezione = *s;
            continue;
        }
        // The first total wins; once it is set, later total lines fall through to the other rules.
        if (!totale) {
            const auto m = rigaTotaleF24().match(riga);
            if (m.hasMatch()) {
                totale = importoDaRigaF24(m.captured(2));
                continue;
            }
        }
        // The taxpayer's birth date is no payment date.
        if (!data && !riga.contains(u"NASCITA", Qt::CaseInsensitive)) {
            const auto m = rigaDataF24().match(riga);
            if (m.hasMatch()) {
                const QDate d(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(2).toInt());
                // An impossible date such as 31/02/2024 is not kept, so a later line can still
                // supply one.
                if (d.isValid()) {
                    data = d;
                    continue;
                }
            }
        }
        // Before the first heading there is no section to assign a tax line to.
        if (sezione.isEmpty())
            continue;
        // A line of credits only pays nothing: the final balance already counts it.
        if (sezione == u"INPS") {
            const auto m = rigaInpsF24().match(riga);
            const auto debito = m.hasMatch() ? importoDaRigaF24(m.captured(8)) : std::nullopt;
            if (debito && *debito > 0) {
                // A period that runs over two years counts under its closing year: 12/2023 to
                // 01/2024 gives "2024".
                const QString anno = m.captured(7).isEmpty() ? m.captured(5) : m.captured(7);
                tributi.append(tributoF24(m.captured(2), sezione, anno, *debito));
            }
            continue;
        }
        const auto m = rigaTributoF24().match(riga);
        const auto debito = m.hasMatch() ? importoDaRigaF24(m.captured(4)) : std::nullopt;
        if (debito && *debito > 0)
            tributi.append(tributoF24(m.captured(1), sezione, m.captured(3), *debito));
    }
    ValueMap out;
    if (!tributi.isEmpty())
        out.insert(QStringLiteral("tributi"), tributi);
    if (totale)
        out.insert(QStringLiteral("totale"), *totale);
    // A date alone becomes midnight with no zone suffix, as in "2024-06-16T00:00:00".
    if (data)
        out.insert(QStringLiteral("dataVersamento"), QDateTime(*data, QTime(0, 0)).toString(Qt::ISODate));
    return out;
}

} // namespace LetturaF24
