/*
 * Turns the codes, dates and amounts of an invoice into Italian wording and reads a payment plan
 * out of free note text. For the VAT natures, mappaNature walks the rows, takes a code from
 * naturaDi and a reference from riferimentoDi, and fraseNatura makes a sentence of each pair. For
 * the plan, pianoDaNote looks for a heading line, has each line under it parsed as a step, and
 * accepts either the whole plan or none of it. Nothing is kept between calls except constant
 * patterns and a constant table.
 */
#include "pdf/fattura_pdf_diciture.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/models/map_read.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace FatturaDiciture {

QString fmtData(const std::optional<QString>& data)
{
    if (!data)
        return {};
    // Ten characters are the least a yyyy-MM-dd date needs, so a shorter text such as "2024-3-5"
    // is printed as it came. A longer one that no format below can read is also returned
    // unchanged.
    if (data->size() < 10)
        return *data;
    QDateTime dt = QDateTime::fromString(*data, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(*data, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(*data, Qt::ISODate);
        if (d.isValid())
            return d.toString(QStringLiteral("dd/MM/yyyy"));
        return *data;
    }
    // The date is taken as written, without conversion to local time: "2024-03-05T23:30:00Z" gives
    // 05/03/2024 in whatever zone the program runs.
    return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString regimeLabel(const QString& codice)
{
    if (codice == QLatin1String("RF01"))
        return QStringLiteral("RF01 - Ordinario");
    if (codice == QLatin1String("RF02"))
        return QStringLiteral("RF02 - Contribuenti minimi");
    if (codice == QLatin1String("RF19"))
        return QStringLiteral("RF19 - Forfettario");
    return codice;
}

QString capitalizza(const QString& testo)
{
    if (testo.isEmpty())
        return testo;
    return testo.left(1).toUpper() + testo.mid(1);
}

// Lower-cases the whole title before raising the first letter: "NOTA DI CREDITO" becomes "Nota di
// credito". The result is never empty, and fpBannerTesto relies on that when it reads the first
// character.
QString nomeDocumento(const QString& titolo)
{
    const QString t = titolo.trimmed().toLower();
    return t.isEmpty() ? QStringLiteral("Fattura") : capitalizza(t);
}

QString naturaDi(const std::optional<QString>& naturaRiga, const PayloadFattura& payload, const QString& regime)
{
    // The row's own code comes first, then the one given for the whole document, then N2.2 if the
    // regime is RF19. An empty result means no code is known, and mappaNature skips such a row.
    QString n = naturaRiga ? naturaRiga->trimmed() : QString();
    if (n.isEmpty())
        n = payload.value(u"natura").isNull() ? QString() : payload.value(u"natura").textForm();
    if (!n.trimmed().isEmpty())
        return n.trimmed().toUpper();
    return regime == QLatin1String("RF19") ? QStringLiteral("N2.2") : QString();
}

QString dicituraNatura(const QString& codice)
{
    const QString c = codice.toUpper();
    static const std::pair<const char*, const char*> tabella[] = {
        {"N1", "Operazione esclusa"},
        {"N2", "Operazione non soggetta"},
        {"N3", "Operazione non imponibile"},
        {"N4", "Operazione esente"},
        {"N5", "Regime del margine"},
        {"N6", "Inversione contabile"},
        {"N7", "IVA assolta in altro Stato UE"},
    };
    // Matching by prefix lets sub-codes share the wording of their family: N2.2 finds N2, and N3.5
    // finds N3.
    for (const auto& [prefisso, testo] : tabella)
        if (c.startsWith(QLatin1String(prefisso)))
            return QString::fromUtf8(testo);
    return QStringLiteral("Operazione senza IVA");
}

QString riferimentoDi(const ValueMap& rigaGrezza, const PayloadFattura& payload, const QString& codice,
                      const QString& regime)
{
    // The nearest source wins: the row's own reference, then the document's, and the fixed legal
    // text only for N2.2 under RF19. Blank text counts as missing at both levels.
    const Value propria = rigaGrezza.value(u"riferimentoNormativo");
    if (!propria.isNull() && !propria.textForm().trimmed().isEmpty())
        return propria.textForm().trimmed();
    const Value generale = payload.value(u"riferimentoNormativo");
    if (!generale.isNull() && !generale.textForm().trimmed().isEmpty())
        return generale.textForm().trimmed();
    if (codice == QLatin1String("N2.2") && regime == QLatin1String("RF19"))
        return QStringLiteral("Operazione non soggetta a IVA ai sensi dell'art. 1, commi 54-89, L. 190/2014");
    return {};
}

QList<std::pair<QString, QString>> mappaNature(const QList<RigaFattura>& righe, const ValueList& grezze,
                                               const PayloadFattura& payload, const QString& regime)
{
    QList<std::pair<QString, QString>> mappa;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (righe[i].aliquota != 0)
            continue;
        const QString codice = naturaDi(righe[i].natura, payload, regime);
        if (codice.isEmpty())
            continue;
        // Raw and parsed rows are paired by index. The raw list may be the shorter one, and then
        // an empty map stands in and the reference comes from the document.
        const QString rif = riferimentoDi(i < grezze.size() ? grezze[i].toMap() : ValueMap(), payload, codice, regime);
        // One entry per code: a later row only fills in a reference that is still empty. Three N4
        // rows with "", "art. 10" and "art. 15" give N4 with "art. 10".
        auto it = std::find_if(mappa.begin(), mappa.end(), [&](const auto& e) { return e.first == codice; });
        if (it == mappa.end())
            mappa.append({codice, rif});
        else if (it->second.isEmpty())
            it->second = rif;
    }
    return mappa;
}

QString fraseNatura(const QString& codice, const QString& riferimento)
{
    QString s = dicituraNatura(codice) + QStringLiteral(" (") + codice + QStringLiteral(")");
    if (!riferimento.isEmpty())
        s += QStringLiteral(" — ") + riferimento;
    return s + QStringLiteral(".");
}

namespace {

bool fatturaDicitureIntestazione(const QString& riga)
{
    // At least three characters, starting with a capital or a digit, with no lower-case letters
    // and no colon. "SALDO: 100" is therefore no heading, while a bare "30/06/2024" is one. fpNote
    // repeats this pattern to style headings, so the two must change together.
    static const QRegularExpression re(QStringLiteral("^[A-ZÀ-Ý0-9][A-ZÀ-Ý0-9 '’.,/&-]{2,}$"));
    return re.match(riga.trimmed()).hasMatch();
}

// Reads a bullet line of the form label, colon, text, amount. "- Acconto: alla firma = 1.500,00 €"
// gives the label "Acconto", the description "alla firma" and 1500.0; the loose "=" before the
// amount is stripped by the last pattern.
std::optional<TappaPagamento> fatturaDicitureTappa(const QString& riga)
{
    const QString t = riga.trimmed();
    if (!t.startsWith(QLatin1String("- ")) && !t.startsWith(QStringLiteral("• ")))
        return std::nullopt;
    const QString testo = t.mid(2).trimmed();
    const qsizetype duePunti = testo.indexOf(QLatin1Char(':'));
    if (duePunti <= 0)
        return std::nullopt;
    static const QRegularExpression importoRe(QStringLiteral("(\\d{1,3}(?:\\.\\d{3})*,\\d{2})\\s*€"));
    QRegularExpressionMatch ultimo;
    // The last amount on the line is the step's own: in "- Acconto: 30% di 5.000,00 € = 1.500,00
    // €" the first figure is only the base and stays in the description.
    auto it = importoRe.globalMatch(testo);
    while (it.hasNext())
        ultimo = it.next();
    if (!ultimo.hasMatch() || ultimo.capturedStart(0) <= duePunti)
        return std::nullopt;
    TappaPagamento tappa;
    QString numero = ultimo.captured(1);
    numero.remove(QLatin1Char('.'));
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    tappa.importo = numero.toDouble();
    tappa.etichetta = testo.left(duePunti).trimmed();
    QString descr = testo.mid(duePunti + 1, ultimo.capturedStart(0) - duePunti - 1).trimmed();
    static const QRegularExpression coda(QStringLiteral("[=:,\\s]+$"));
    descr.remove(coda);
    tappa.descrizione = descr.trimmed();
    return tappa;
}

} // namespace

PianoPagamenti pianoDaNote(const QString& note)
{
    PianoPagamenti piano;
    // The indexes in consumate point into this list, and fpNote walks the same list, so the lines
    // must not be split or filtered in another way later.
    piano.righe = note.trimmed().split(QLatin1Char('\n'));
    qsizetype testa = -1;
    for (qsizetype i = 0; i < piano.righe.size(); ++i)
        if (fatturaDicitureIntestazione(piano.righe[i]) && piano.righe[i].contains(QLatin1String("PAGAMENT"))) {
            testa = i;
            break;
        }
    if (testa < 0)
        return piano;
    QList<TappaPagamento> tappe;
    qsizetype i = testa + 1;
    for (; i < piano.righe.size(); ++i) {
        const QString& r = piano.righe[i];
        if (r.trimmed().isEmpty() || fatturaDicitureIntestazione(r))
            break;
        // A single line that is not a step drops the whole plan. As tappe and consumate are filled
        // only at the end, the note is then printed as plain text with nothing lost.
        const std::optional<TappaPagamento> tappa = fatturaDicitureTappa(r);
        if (!tappa)
            return piano;
        tappe.append(*tappa);
    }
    if (tappe.size() < 2)
        return piano;
    piano.tappe = tappe;
    // Marks the heading and its steps as used, then the blank line after them. With the heading at
    // 2 and steps at 3 and 4, i stops at 5, and a blank line there gives {2, 3, 4, 5}.
    for (qsizetype k = testa; k < i; ++k)
        piano.consumate.insert(int(k));
    if (i < piano.righe.size() && piano.righe[i].trimmed().isEmpty())
        piano.consumate.insert(int(i));
    return piano;
}

QString ibanLeggibile(const QString& iban)
{
    QString s = iban;
    s.remove(QLatin1Char(' '));
    s = s.toUpper();
    QStringList gruppi;
    // The last group may be shorter: 27 characters make six groups of four and one of three.
    for (qsizetype i = 0; i < s.size(); i += 4)
        gruppi.append(s.mid(i, 4));
    return gruppi.join(QLatin1Char(' '));
}

QString modalitaLabel(const QString& modalita)
{
    if (modalita == QLatin1String("MP01"))
        return QStringLiteral("contanti");
    if (modalita == QLatin1String("MP08"))
        return QStringLiteral("carta di pagamento");
    if (modalita == QLatin1String("MP05") || modalita.isEmpty())
        return QStringLiteral("bonifico bancario");
    return modalita;
}

QString quantita(double q)
{
    if (q == std::floor(q))
        return QString::number(q, 'f', 0);
    return ItalianFormat::numero(q, 2);
}

QString eur(double importo, bool notaCredito)
{
    // A zero amount gets no minus sign. The absolute value keeps an amount that is already
    // negative from showing two signs.
    if (notaCredito && std::abs(importo) > 0.004)
        return QStringLiteral("\u2212") + euro2(std::abs(importo));
    return euro2(importo);
}

} // namespace FatturaDiciture
