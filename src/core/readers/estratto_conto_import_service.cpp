/*
 * Reads a bank statement, as QIF or as delimited text, into movements made of a date at midnight,
 * a signed amount and a description. Bytes are decoded to text, the text is recognised as one of
 * the two forms, and both parsers share the same readers for dates and amounts. The delimited path
 * guesses the separator, looks for a header row, maps columns by their names and falls back to
 * inspecting the cells where a column is absent. An entry without a readable date or with no
 * amount other than zero is left out. The parsing keeps no state between calls.
 */
#include "core/readers/estratto_conto_import_service.h"

#include "core/readers/text_lines.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

// Named so that unity batches never meet another file's helpers.
namespace estratto {

using TextLines::isBlank;
using TextLines::trim;

// Order is priority, because _indexWhereAny tries one synonym on all columns before the next. The
// bare "data" has to follow the longer names, since it is contained in them. The words are lower
// case to match the lowered cells.
const QStringList kDate = {"data valuta", "data contabile", "data operazione", "data", "date", "valuta"};
const QStringList kAmount = {"importo", "amount", "valore"};
const QStringList kCredit = {"accrediti", "entrate", "avere", "accredito"};
const QStringList kDebit = {"addebiti", "uscite", "dare", "addebito"};
const QStringList kDescription = {"descrizione", "causale", "operazione", "dettagli", "description"};
const QStringList kHeaderWords = {"importo", "descrizione", "causale", "accrediti", "addebiti", "amount"};

QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// A column that was not found (-1) or lies beyond a short row reads as empty text, which _parseNum
// turns into no amount.
QString fieldAt(const QStringList& row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

int digitCount(const QString& s)
{
    int n = 0;
    for (QChar c : s) {
        if (c >= u'0' && c <= u'9')
            ++n;
    }
    return n;
}

// Digits, at most one point: what a decimal figure looks like once signs and separators are settled.
bool plainDecimal(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    return re.match(s).hasMatch();
}

} // namespace estratto

EstrattoContoImportService& EstrattoContoImportService::instance()
{
    static EstrattoContoImportService service;
    return service;
}

QList<MovimentoBancario> EstrattoContoImportService::parseBytes(const QByteArray& bytes) const
{
    // Stateless makes a sequence cut off at the end count as an error, rather than being kept for
    // a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The flag is meaningful only after the assignment above has run the decoder. Latin-1 has a
    // character for each byte, so the second attempt cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return parseText(text);
}

QList<MovimentoBancario> EstrattoContoImportService::parseText(const QString& text) const
{
    return _isQif(text) ? _parseQif(text) : parseDelimited(text);
}

// A type line settles it. Otherwise a date line and an amount line among the first 30, and a "^"
// beside a line break, are all required: a CSV heading such as "Data;Importo" also starts with D.
bool EstrattoContoImportService::_isQif(const QString& text)
{
    const QString body = estratto::trim(text);
    if (body.startsWith(u"!Type:") || body.startsWith(u"!type:"))
        return true;
    const QStringList lines = TextLines::split(body);
    bool hasDate = false;
    bool hasAmount = false;
    for (qsizetype i = 0; i < lines.size() && i < 30; ++i) {
        hasDate = hasDate || lines.at(i).startsWith(u'D');
        hasAmount = hasAmount || lines.at(i).startsWith(u'T') || lines.at(i).startsWith(u'U');
    }
    return hasDate && hasAmount && (body.contains(u"\n^") || body.contains(u"^\n"));
}

// Collects the fields of one record until "^" closes it. Codes without a branch below, the "!" of
// the type line among them, are ignored.
QList<MovimentoBancario> EstrattoContoImportService::_parseQif(const QString& text)
{
    const QStringList lines = TextLines::split(text);
    const bool dayFirst = _qifDayFirst(lines);
    QList<MovimentoBancario> out;
    std::optional<QDate> date;
    std::optional<double> amount;
    QString payee;
    QString memo;
    // The fields are reset even when the record is not emitted, otherwise its date or amount would
    // leak into the next one.
    auto close = [&] {
        if (date && amount && *amount != 0) {
            QStringList parts;
            if (!estratto::isBlank(payee))
                parts.append(payee);
            if (!estratto::isBlank(memo))
                parts.append(memo);
            out.append({estratto::midnight(*date), *amount, estratto::trim(parts.join(QStringLiteral(" · ")))});
        }
        date.reset();
        amount.reset();
        payee.clear();
        memo.clear();
    };
    for (const QString& raw : lines) {
        const QString line = estratto::trim(raw);
        if (line.isEmpty())
            continue;
        // The first character is the field code and the rest its value. A later T or U replaces
        // the amount read before it, while the first memo that isn't empty is kept.
        const QChar code = line.at(0);
        const QString value = estratto::trim(line.mid(1));
        if (code == u'^')
            close();
        else if (code == u'D')
            date = _parseDataQif(value, dayFirst);
        else if (code == u'T' || code == u'U')
            amount = _parseNum(value);
        else if (code == u'P')
            payee = value;
        else if (code == u'M' && memo.isEmpty())
            memo = value;
    }
    // Closes a last record that has no "^". After a final "^" the fields are already empty and
    // nothing is added.
    close();
    return out;
}

// Decides the order once for the whole file, since a date like 03/04 does not reveal it by itself.
bool EstrattoContoImportService::_qifDayFirst(const QStringList& lines)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[/\\-. ]([0-9]{1,2})"));
    bool firstAbove12 = false;
    bool secondAbove12 = false;
    for (const QString& raw : lines) {
        const QString line = estratto::trim(raw);
        if (!line.startsWith(u'D'))
            continue;
        const auto m = re.match(estratto::trim(line.mid(1)));
        if (!m.hasMatch())
            continue;
        firstAbove12 = firstAbove12 || m.captured(1).toInt() > 12;
        secondAbove12 = secondAbove12 || m.captured(2).toInt() > 12;
    }
    // A single 03/25 makes the file month first, unless some other date has a first number above
    // 12. With no number above 12 at all, day first is assumed.
    return firstAbove12 || !secondAbove12;
}

std::optional<QDate> EstrattoContoImportService::_parseDataQif(const QString& value, bool dayFirst)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[/\\-. ]([0-9]{1,2})[/\\-. ]([0-9]{2,4})"));
    QString v = estratto::trim(value);
    // QIF may set off the year with an apostrophe: 3/25'24 becomes 3/25/24 and fits the pattern.
    v.replace(u'\'', u'/');
    const auto m = re.match(v);
    // Forms that start with a four-digit year do not fit the pattern and go to the general reader.
    if (!m.hasMatch())
        return _parseData(v);
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (year < 100)
        year += 2000;
    const int day = dayFirst ? a : b;
    const int month = dayFirst ? b : a;
    // Tests the plain ranges alone; a day beyond the end of its month, such as 31 April, is left
    // to dateRolled.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return TextLines::dateRolled(year, month, day);
}

// Counts over the first five lines, where decimal commas count too: "01/03/2024;Bar;-12,50" has
// two semicolons against one comma. Semicolon wins a tie with comma, and tab wins a tie with
// either; with none of the three, tab leaves each line as one field.
QChar EstrattoContoImportService::_rilevaSeparatore(const QStringList& lines)
{
    const QString head = lines.mid(0, 5).join(QString());
    const qsizetype semicolons = head.count(u';');
    const qsizetype commas = head.count(u',');
    const qsizetype tabs = head.count(u'\t');
    if (tabs >= semicolons && tabs >= commas)
        return u'\t';
    return commas > semicolons ? u',' : u';';
}

// Inside quotes the separator is plain text and a doubled quote stands for one: "a;""b""";2 gives
// the fields a;"b" and 2. A quote left open runs to the end of the line.
QStringList EstrattoContoImportService::_splitCsv(const QString& line, QChar separator)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (!quoted) {
                quoted = true;
            } else if (i + 1 < n && line.at(i + 1) == u'"') {
                current.append(u'"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == separator && !quoted) {
            fields.append(estratto::trim(current));
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last field has no separator after it, so it is added here; a line ending in a separator
    // gets an empty last field.
    fields.append(estratto::trim(current));
    return fields;
}

// The header is the first of the top 15 rows that holds both a date word and one of the header
// words, in the same cell or in different ones. Two are required because one alone could occur in
// the account details above the table.
int EstrattoContoImportService::_trovaHeader(const QList<QStringList>& rows)
{
    for (int i = 0; i < rows.size() && i < 15; ++i) {
        QStringList cells;
        for (const QString& cell : rows.at(i))
            cells.append(estratto::trim(cell.toLower()));
        const QString joined = cells.join(u' ');
        if (!joined.contains(u"data") && !joined.contains(u"date"))
            continue;
        for (const QString& word : estratto::kHeaderWords) {
            if (joined.contains(word))
                return i;
        }
    }
    return -1;
}

// With the columns "data contabile" and "data valuta", the date synonyms give 1 and not 0: the
// preferred synonym wins over the leftmost column. An empty list of names gives -1.
int EstrattoContoImportService::_indexWhereAny(const QStringList& names, const QStringList& synonyms)
{
    for (const QString& synonym : synonyms) {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).contains(synonym))
                return i;
        }
    }
    return -1;
}

std::optional<QDate> EstrattoContoImportService::_parseData(const QString& text)
{
    // Not anchored at the end, so a time after the date is ignored. The two patterns cannot both
    // match: one allows at most two digits before the first separator, the other needs four.
    static const QRegularExpression dayFirst(QStringLiteral("^([0-9]{1,2})[/\\-.]([0-9]{1,2})[/\\-.]([0-9]{2,4})"));
    static const QRegularExpression yearFirst(QStringLiteral("^([0-9]{4})[/\\-.]([0-9]{1,2})[/\\-.]([0-9]{1,2})"));
    const QString t = estratto::trim(text);
    if (t.isEmpty())
        return std::nullopt;
    if (const auto m = dayFirst.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (year < 100)
            year += 2000;
        return TextLines::dateRolled(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (const auto m = yearFirst.match(t); m.hasMatch())
        return TextLines::dateRolled(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return std::nullopt;
}

std::optional<double> EstrattoContoImportService::_parseNum(const QString& text)
{
    QString t = estratto::trim(text);
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    // Accounting notation: "(12,50)" is -12.5. The sign is kept as a flag, so a minus inside the
    // brackets does not flip it back.
    if (t.startsWith(u'(') && t.endsWith(u')') && t.size() >= 2) {
        t = t.mid(1, t.size() - 2);
        negative = true;
    }
    QString s;
    s.reserve(t.size());
    for (QChar c : t) {
        if (c == QChar(0x20AC) || c == u'$' || c.isSpace() || c == QChar(0xFEFF))
            continue;
        s.append(c);
    }
    // The minus may stand anywhere, so "12,50-" is negative as well.
    if (s.contains(u'-'))
        negative = true;
    s.remove(u'+');
    s.remove(u'-');
    if (s.isEmpty())
        return std::nullopt;
    const bool comma = s.contains(u',');
    const bool point = s.contains(u'.');
    // When both marks occur, the later one is the decimal mark and the other is dropped:
    // "1.234,56" and "1,234.56" both give 1234.56.
    if (comma && point) {
        if (s.lastIndexOf(u'.') < s.lastIndexOf(u',')) {
            s.remove(u'.');
            s.replace(u',', u'.');
        } else {
            s.remove(u',');
        }
    } else if (comma) {
        s.replace(u',', u'.');
    }
    // Refuses what is left of letters and repeated marks: "1,234,567" has become "1.234.567" by
    // now and is no amount.
    if (!estratto::plainDecimal(s))
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

// Picks the longest cell that is neither a date nor a number of more than two digits; the first
// wins a tie. An index of -1 in `excluded` matches no cell, so columns that were not found can be
// passed as they are.
QString EstrattoContoImportService::_descrizioneFallback(const QStringList& row, const QList<int>& excluded)
{
    QString best;
    bool found = false;
    for (int i = 0; i < row.size(); ++i) {
        if (excluded.contains(i))
            continue;
        const QString& field = row.at(i);
        if (_parseData(field))
            continue;
        if (_parseNum(field) && estratto::digitCount(field) > 2)
            continue;
        if (!found || field.size() > best.size()) {
            best = field;
            found = true;
        }
    }
    return best;
}

QList<MovimentoBancario> EstrattoContoImportService::parseDelimited(const QString& text)
{
    QStringList lines;
    // Blank lines go first, so that they do not use up the few lines inspected for the separator
    // and the header.
    for (const QString& line : TextLines::split(text)) {
        if (!estratto::isBlank(line))
            lines.append(line);
    }
    if (lines.isEmpty())
        return {};
    const QChar separator = _rilevaSeparatore(lines);
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines)
        rows.append(_splitCsv(line, separator));

    QStringList names;
    const int header = _trovaHeader(rows);
    if (header >= 0) {
        for (const QString& cell : rows.at(header))
            names.append(estratto::trim(cell.toLower()));
        // Removes the header together with whatever stood above it. Without a header `names` stays
        // empty and all the columns below are -1.
        rows.remove(0, header + 1);
    }
    const int dateCol = _indexWhereAny(names, estratto::kDate);
    const int amountCol = _indexWhereAny(names, estratto::kAmount);
    const int creditCol = _indexWhereAny(names, estratto::kCredit);
    const int debitCol = _indexWhereAny(names, estratto::kDebit);
    const int descCol = _indexWhereAny(names, estratto::kDescription);

    QList<MovimentoBancario> out;
    for (const QStringList& row : rows) {
        bool blank = true;
        for (const QString& f : row)
            blank = blank && estratto::isBlank(f);
        if (blank)
            continue;

        std::optional<QDate> date;
        // Where the date column exists its cell decides: if it cannot be read the row is skipped,
        // with no search in the other cells.
        if (dateCol >= 0 && dateCol < row.size()) {
            date = _parseData(row.at(dateCol));
        } else {
            for (const QString& f : row) {
                if ((date = _parseData(f)))
                    break;
            }
        }
        if (!date)
            continue;

        std::optional<double> amount;
        if (amountCol >= 0 && amountCol < row.size())
            amount = _parseNum(row.at(amountCol));
        // Statements with separate credit and debit columns arrive here, as do rows whose amount
        // cell is empty or zero.
        if (!amount || *amount == 0) {
            const double credit = _parseNum(estratto::fieldAt(row, creditCol)).value_or(0);
            const double debit = _parseNum(estratto::fieldAt(row, debitCol)).value_or(0);
            // Absolute values make the result the same whether debits are listed as 20 or as -20:
            // either way the movement is -20.
            if (credit != 0 || debit != 0)
                amount = std::fabs(credit) - std::fabs(debit);
        }
        // Last resort, for rows where no column gave an amount. An explicit zero is a value, so it
        // does not start this search and is dropped below.
        if (!amount) {
            for (const QString& f : row) {
                // A date such as 6-3-2024 would read as -632024: a date is never the amount.
                if (_parseData(f))
                    continue;
                const auto n = _parseNum(f);
                if (n && std::fabs(*n) >= 0.01) {
                    amount = n;
                    break;
                }
            }
        }
        if (!amount || *amount == 0)
            continue;

        QString description;
        if (descCol >= 0 && descCol < row.size())
            description = row.at(descCol);
        else
            description = _descrizioneFallback(row, {dateCol, amountCol});
        out.append({estratto::midnight(*date), *amount, estratto::trim(description)});
    }
    return out;
}
