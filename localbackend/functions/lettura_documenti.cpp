/*
 * Pulls figures out of a document's plain text with label patterns, and derives the same kind of
 * figures from an already parsed invoice payload. For text, each rule set splits the input into
 * lines, looks for an amount to the right of a label, and stores it only when one is found. Dates,
 * numbers and tax codes are searched over the whole text instead, so they may span a line break.
 * The payload path does no searching: it computes the totals from the invoice lines.
 */
#include "localbackend/functions/lettura_documenti.h"

#include "core/money.h"
#include "core/readers/estratto_conto_reader.h"
#include "core/readers/text_lines.h"

#include <QDate>
#include <QRegularExpression>

namespace letturadoc {

// An amount in Italian or English form: 1.234,56 / 1234,56 / 1,234.56.
const QString kImporto = QStringLiteral("(-?\\d{1,3}(?:[.,' ]\\d{3})*[.,]\\d{2}|-?\\d+[.,]\\d{2})");

// The amount must follow the label on the same line, so figures to its left are ignored. A line
// with the label but no usable amount does not end the search: a column heading "Imponibile" is
// passed over and a later "Imponibile 100,00" gives 100. The pattern needs two decimals, so in
// "IVA 22% 220,00" the rate is skipped.
std::optional<double> importoDopo(const QStringList& lines, const QRegularExpression& label)
{
    static const QRegularExpression amount(kImporto);
    for (const QString& line : lines) {
        const auto m = label.match(line);
        if (!m.hasMatch())
            continue;
        const auto a = amount.match(line, m.capturedEnd());
        if (a.hasMatch()) {
            if (const auto n = EstrattoContoReader::parseNum(a.captured(1)))
                return n;
        }
    }
    return std::nullopt;
}

// Only the first text shaped like a date is tried; when it does not parse, the result is empty and
// no later date is looked at.
std::optional<QString> primaData(const QString& testo)
{
    static const QRegularExpression re(QStringLiteral("\\b(\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{4})\\b"));
    const auto m = re.match(testo);
    if (!m.hasMatch())
        return std::nullopt;
    const auto d = EstrattoContoReader::parseData(m.captured(1));
    if (!d)
        return std::nullopt;
    return d->toString(Qt::ISODate);
}

// An amount of zero is a found value and is stored; only a missing one leaves the key out.
void metti(ValueMap& m, const QString& key, const std::optional<double>& v)
{
    if (v)
        m.append(key, Money::roundCents(*v));
}

QRegularExpression etichetta(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The first line with something on it, trimmed: where a document names who issued it.
void mettiPrimaRiga(ValueMap& m, const QString& key, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) {
            m.append(key, t);
            return;
        }
    }
}

} // namespace letturadoc

namespace LetturaDocumenti {

ValueMap fattura(const QString& testo)
{
    const QStringList lines = TextLines::split(testo);
    ValueMap m;
    letturadoc::metti(m, QStringLiteral("importo"),
                      letturadoc::importoDopo(lines, letturadoc::etichetta(
                                                         QStringLiteral("totale\\s+(documento|fattura|da pagare)"))));
    letturadoc::metti(m, QStringLiteral("imponibile"),
                      letturadoc::importoDopo(lines, letturadoc::etichetta(QStringLiteral("imponibile"))));
    // Anchored to the start of the line, so a "Partita IVA" line is not taken for the tax amount.
    letturadoc::metti(m, QStringLiteral("iva"),
                      letturadoc::importoDopo(lines,
                                              letturadoc::etichetta(QStringLiteral("^\\s*(totale\\s+)?iva\\b"))));
    if (const auto d = letturadoc::primaData(testo))
        m.append(QStringLiteral("data"), *d);
    // The capture allows slashes, hyphens and underscores: "Fattura n. 12/A" gives "12/A".
    static const QRegularExpression numero(QStringLiteral("fattura\\s+n(?:\\.|umero)?\\s*[:°]?\\s*([A-Za-z0-9/_-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto n = numero.match(testo); n.hasMatch())
        m.append(QStringLiteral("numero"), n.captured(1));
    static const QRegularExpression piva(QStringLiteral(
                                             "(?:P\\.?\\s?IVA|Partita IVA)\\s*[:.]?\\s*(?:IT)?\\s*(\\d{11})"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Roles go by position: the first tax number in the text is taken as the supplier's and the
    // second as the customer's. With one match the customer key is left out.
    auto it = piva.globalMatch(testo);
    if (it.hasNext())
        m.append(QStringLiteral("cedentePiva"), it.next().captured(1));
    if (it.hasNext())
        m.append(QStringLiteral("cessionarioPiva"), it.next().captured(1));
    letturadoc::mettiPrimaRiga(m, QStringLiteral("cedenteNome"), lines);
    return m;
}

ValueMap spesa(const QString& testo)
{
    const QStringList lines = TextLines::split(testo);
    ValueMap m;
    // The lookahead passes over "Totale IVA", and the word boundary passes over "Subtotale", so
    // neither is taken for the amount paid.
    letturadoc::metti(m, QStringLiteral("importo"),
                      letturadoc::importoDopo(lines, letturadoc::etichetta(QStringLiteral("\\btotale\\b(?!\\s+iva)"))));
    // A "P. IVA" line matches this label too, but its plain digits have no decimals, so the search
    // moves on to the next line.
    letturadoc::metti(m, QStringLiteral("iva"),
                      letturadoc::importoDopo(lines, letturadoc::etichetta(QStringLiteral("\\b(di cui\\s+)?iva\\b"))));
    if (const auto d = letturadoc::primaData(testo))
        m.append(QStringLiteral("data"), *d);
    letturadoc::mettiPrimaRiga(m, QStringLiteral("esercente"), lines);
    return m;
}

ValueMap bilancio(const QString& testo)
{
    const QStringList lines = TextLines::split(testo);
    ValueMap m;
    // Up to twenty non-digits may stand between the word and the year: "Bilancio d'esercizio 2024"
    // gives the string "2024".
    static const QRegularExpression anno(QStringLiteral("(?:esercizio|bilancio)\\D{0,20}(20\\d{2})"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (const auto a = anno.match(testo); a.hasMatch())
        m.append(QStringLiteral("anno"), a.captured(1));
    // The labels are regular expressions, hence the escaped parentheses. The one for "imposte" is
    // tied to the line start, after an optional item number such as "20)", so that "risultato
    // prima delle imposte sul reddito" does not match it.
    const struct
    {
        const char* key;
        const char* label;
    } voci[] = {{"ricavi", "(totale\\s+)?(valore della produzione|ricavi)"},
                {"costi", "(totale\\s+)?costi della produzione"},
                {"utileAnteImposte", "risultato prima delle imposte|utile ante imposte"},
                {"imposte", "^\\s*(\\d+\\)\\s*)?imposte sul reddito"},
                {"utileNetto", "utile \\(perdita\\) dell'esercizio|utile netto"},
                {"patrimonioNetto", "(totale\\s+)?patrimonio netto"},
                {"totaleAttivo", "totale attivo"}};
    for (const auto& voce : voci) {
        letturadoc::metti(m, QString::fromLatin1(voce.key),
                          letturadoc::importoDopo(lines, letturadoc::etichetta(QString::fromUtf8(voce.label))));
    }
    return m;
}

// Sums quantity times unit price over the lines and adds each line's tax at its own rate. Two at
// 50 with 22% and one at 10 with 10% give 110 net, 23 tax and 133 in total. No lines give zero
// totals and no rate.
ValueMap fatturaDaPayload(const ValueMap& payload)
{
    double imponibile = 0;
    double iva = 0;
    QList<double> aliquote;
    for (const Value& r : payload.value(u"righe").toList()) {
        const ValueMap riga = r.toMap();
        const double netto = riga.value(u"quantita").toDouble() * riga.value(u"prezzoUnitario").toDouble();
        const double aliquota = riga.value(u"aliquota").toDouble();
        imponibile += netto;
        iva += netto * aliquota / 100;
        if (!aliquote.contains(aliquota))
            aliquote.append(aliquota);
    }
    const ValueMap cedente = payload.value(u"cedente").toMap();
    const ValueMap cessionario = payload.value(u"cessionario").toMap();
    ValueMap m;
    // Adding the rounded parts keeps the total equal to the two figures shown: 10.004 and 2.004
    // give 10.00 + 2.00 = 12.00, while rounding the raw sum would give 12.01.
    m.append(QStringLiteral("importo"), Money::roundCents(Money::roundCents(imponibile) + Money::roundCents(iva)));
    m.append(QStringLiteral("imponibile"), Money::roundCents(imponibile));
    m.append(QStringLiteral("iva"), Money::roundCents(iva));
    // A single rate is reported only when all lines share it; an invoice with mixed rates has no
    // such key.
    if (aliquote.size() == 1)
        m.append(QStringLiteral("aliquotaIva"), aliquote.first());
    m.append(QStringLiteral("data"), payload.value(u"data"));
    m.append(QStringLiteral("numero"), payload.value(u"numero"));
    m.append(QStringLiteral("tipoDocumento"), payload.value(u"tipoDocumento"));
    if (cedente.contains(u"piva"))
        m.append(QStringLiteral("cedentePiva"), cedente.value(u"piva"));
    m.append(QStringLiteral("cedenteNome"), cedente.value(u"denominazione"));
    if (cessionario.contains(u"piva"))
        m.append(QStringLiteral("cessionarioPiva"), cessionario.value(u"piva"));
    m.append(QStringLiteral("cessionarioNome"), cessionario.value(u"denominazione"));
    return m;
}

} // namespace LetturaDocumenti
