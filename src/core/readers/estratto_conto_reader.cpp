/*
 * Turns the raw bytes or text of a bank statement into a list of dated, signed movements. The
 * bytes are first given an encoding, then the lines are tested for QIF. A QIF file is read as
 * records closed by "^", while other text is split into cells whose columns come from a header row
 * or, failing that, from what the cells look like. Both paths share the number parser and the same
 * rule: an entry without a readable date or with no non-zero amount is dropped silently. The
 * parsing functions are static and keep nothing between calls, and line readers are copied
 * whenever a pass must not move the caller's position.
 */
#include "core/readers/estratto_conto_reader.h"

#include "core/readers/text_lines.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

// Named so that unity batches never meet another file's helpers.
namespace estratto {

using TextLines::isBlank;
using TextLines::trim;

// Order is priority here, because indexWhereAny tries the words from left to right and matches
// substrings: the bare "data" must come after the longer names that contain it.
const QStringList kDate = {"data valuta", "data contabile", "data operazione", "data", "date", "valuta"};
const QStringList kAmount = {"importo", "amount", "valore"};
const QStringList kCredit = {"accrediti", "entrate", "avere", "accredito"};
const QStringList kDebit = {"addebiti", "uscite", "dare", "addebito"};
const QStringList kDescription = {"descrizione", "causale", "operazione", "dettagli", "description"};
// A row counts as a header only if it holds one of these besides "data" or "date"; see
// trovaHeader.
const QStringList kHeaderWords = {"importo", "descrizione", "causale", "accrediti", "addebiti", "amount"};

// Statements are read to the day only, so a movement is stamped with local midnight.
QDateTime midnight(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QString fieldAt(const QStringList& row, int column)
{
    // A column of -1 (not found) or one past the end of a short row gives an empty string, which
    // parseNum reads as no number.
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
// Longer lines, in units, are no bank row.
constexpr qsizetype kMaxLine = 64 * 1024;

// Where the columns of each kind are; -1 for none.
struct Colonne
{
    int date = -1;
    int amount = -1;
    int credit = -1;
    int debit = -1;
    int desc = -1;
};

// Accepts "12", "12." and ".5" but not ".", since one side of the point needs a digit. "1.234.567"
// stops at its second point and is refused.
bool plainDecimal(const QString& s)
{
    qsizetype i = 0;
    qsizetype whole = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i, ++whole;
    qsizetype fraction = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            ++i, ++fraction;
    }
    // As "^(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)$" would, a final line feed allowed.
    if (i == s.size() - 1 && s[i] == u'\n')
        ++i;
    return i == s.size() && (whole > 0 || fraction > 0);
}

} // namespace estratto

EstrattoContoReader& EstrattoContoReader::instance()
{
    static EstrattoContoReader service;
    return service;
}

QList<MovimentoBancario> EstrattoContoReader::parseBytes(const QByteArray& bytes) const
{
    using TextLines::Reader;
    const QByteArrayView all(bytes);
    // A byte-order mark says what the file is before any guess.
    if (all.startsWith("\xEF\xBB\xBF"))
        return parseLines(Reader(all.sliced(3), Reader::Bytes::Utf8));
    const bool le = all.startsWith("\xFF\xFE");
    if (le || all.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // The two bytes of the mark are cut off so that they don't become a character of the first
        // line.
        const QString text = utf16.decode(all.sliced(2));
        return parseLines(Reader(text));
    }
    // One invalid sequence anywhere makes the whole input Latin-1, where each byte stands for a
    // character, so this branch cannot fail.
    return parseLines(Reader(all, all.isValidUtf8() ? Reader::Bytes::Utf8 : Reader::Bytes::Latin1));
}

QList<MovimentoBancario> EstrattoContoReader::parseText(const QString& text) const
{
    return parseLines(TextLines::Reader(text));
}

QList<MovimentoBancario> EstrattoContoReader::parseLines(const TextLines::Reader& lines)
{
    // isQif takes its reader by value, so the parser chosen still starts from the first line.
    return isQif(lines) ? parseQif(lines) : parseDelimited(lines);
}

bool EstrattoContoReader::isQif(const QString& text)
{
    return isQif(TextLines::Reader(text));
}

// As if on the trimmed text: its first 30 lines, and a line feed next to a "^" anywhere.
bool EstrattoContoReader::isQif(TextLines::Reader lines)
{
    QString line;
    // Leading blank lines belong to the whitespace trimmed away.
    TextLines::Reader start = lines;
    // The position is saved after each blank line and not after the first line with text, so going
    // back to it makes that line the first one read below.
    while (lines.next(line) && estratto::isBlank(line))
        start = lines;
    lines = start;
    using End = TextLines::Reader::End;
    bool first = true;
    bool hasDate = false;
    bool hasAmount = false;
    bool caret = false;
    bool caretPending = false;  // "^" then a line feed: it counts once text follows, as trimming keeps it
    bool afterLineFeed = false; // the previous line ended in a line feed
    qsizetype seen = 0;
    // The date and amount marks count only in the first 30 lines, but the caret may come at any
    // depth: without one the loop runs to the end of the text.
    while (!caret || seen < 30) {
        if (!lines.next(line))
            break;
        const End end = lines.lastEnd();
        const bool blank = estratto::isBlank(line);
        const bool endsInCaret = line.endsWith(u'^');
        if (first) {
            line = estratto::trim(line);
            // This header settles the matter alone, with no need for date, amount or caret.
            if (line.startsWith(u"!Type:") || line.startsWith(u"!type:"))
                return true;
        }
        if (seen++ < 30) {
            hasDate = hasDate || line.startsWith(u'D');
            hasAmount = hasAmount || line.startsWith(u'T') || line.startsWith(u'U');
        }
        // Tested before the current line can set caretPending, so a "^" line never confirms
        // itself; text on a later line has to do it.
        if (!blank && caretPending)
            caret = true;
        if (afterLineFeed && line.startsWith(u'^'))
            caret = true;
        // Only a bare line feed counts, because with CR LF the caret is followed by the carriage
        // return. Such files are recognised by the line feed before the caret instead.
        if (endsInCaret && end == End::Lf)
            caretPending = true;
        afterLineFeed = end == End::Lf || end == End::CrLf;
        first = false;
    }
    // The caret keeps delimited text out: a header such as "Data;Importo" already sets hasDate by
    // its first letter.
    return hasDate && hasAmount && caret;
}

QList<MovimentoBancario> EstrattoContoReader::parseQif(const QString& text)
{
    return parseQif(TextLines::Reader(text));
}

QList<MovimentoBancario> EstrattoContoReader::parseQif(const TextLines::Reader& start)
{
    // The day and month order is settled over the whole file before any record is read, as a date
    // like 03/04/2024 can't tell it by itself.
    const bool dayFirst = qifDayFirst(start);
    QList<MovimentoBancario> out;
    std::optional<QDate> date;
    std::optional<double> amount;
    QString payee;
    QString memo;
    // Ends a record: it is kept only with a date and a non-zero amount, but the fields are cleared
    // either way, so a dropped record leaves nothing to the next one.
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
    TextLines::Reader lines = start;
    QString raw;
    while (lines.next(raw)) {
        const QString line = estratto::trim(raw);
        if (line.isEmpty())
            continue;
        const QChar code = line.at(0);
        const QString value = estratto::trim(line.mid(1));
        // Repeated codes differ: a later D, T, U or P replaces the earlier one, while M keeps the
        // first memo that isn't empty. Lines with other codes, "!Type:" included, are passed over.
        if (code == u'^')
            close();
        else if (code == u'D')
            date = parseDataQif(value, dayFirst);
        else if (code == u'T' || code == u'U')
            amount = parseNum(value);
        else if (code == u'P')
            payee = value;
        else if (code == u'M' && memo.isEmpty())
            memo = value;
    }
    // The last record may lack its "^". If it had one, the fields are already empty and this adds
    // nothing.
    close();
    return out;
}

bool EstrattoContoReader::qifDayFirst(const QStringList& lines)
{
    return qifDayFirst(TextLines::Reader(lines.join(u'\n')));
}

// A number above 12 can't be a month, so it gives the order away. With only D03/25/2024 to go by,
// the second number is 25 and the answer is false, month first. If no date decides, or the dates
// contradict each other, day first wins.
bool EstrattoContoReader::qifDayFirst(TextLines::Reader lines)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[/\\-. ]([0-9]{1,2})"));
    bool firstAbove12 = false;
    bool secondAbove12 = false;
    QString raw;
    while (lines.next(raw)) {
        const QString line = estratto::trim(raw);
        if (!line.startsWith(u'D'))
            continue;
        const auto m = re.match(estratto::trim(line.mid(1)));
        if (!m.hasMatch())
            continue;
        firstAbove12 = firstAbove12 || m.captured(1).toInt() > 12;
        secondAbove12 = secondAbove12 || m.captured(2).toInt() > 12;
    }
    return firstAbove12 || !secondAbove12;
}

std::optional<QDate> EstrattoContoReader::parseDataQif(const QString& value, bool dayFirst)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2})[/\\-. ]([0-9]{1,2})[/\\-. ]([0-9]{2,4})"));
    QString v = estratto::trim(value);
    // QIF may write the year after an apostrophe: 3/25'24 becomes 3/25/24 and then fits the
    // pattern.
    v.replace(u'\'', u'/');
    const auto m = re.match(v);
    // What still gets through parseData is the year-first form, such as 2024-03-25, for which
    // dayFirst has no meaning.
    if (!m.hasMatch())
        return parseData(v);
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (year < 100)
        year += 2000;
    const int day = dayFirst ? a : b;
    const int month = dayFirst ? b : a;
    // Checked after the swap: 3/25/24 read day first would give month 25 and is refused here.
    // Whether the month really has that day is left to dateRolled.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return TextLines::dateRolled(year, month, day);
}

// Counts over the first five lines, quoted text included. "Data;Importo" and "01/02/2024;12,50"
// give two semicolons against one decimal comma, hence the semicolon. A comma must outnumber
// semicolons strictly, while a tab wins ties, even when all three counts are zero.
QChar EstrattoContoReader::rilevaSeparatore(const QStringList& lines)
{
    const QString head = lines.mid(0, 5).join(QString());
    const qsizetype semicolons = head.count(u';');
    const qsizetype commas = head.count(u',');
    const qsizetype tabs = head.count(u'\t');
    if (tabs >= semicolons && tabs >= commas)
        return u'\t';
    return commas > semicolons ? u',' : u';';
}

// A quote opens or closes quoting wherever it stands, and separators inside are plain text:
// a;"x;""y""";b gives a, then x;"y", then b. A quote left open runs to the end of the line, since
// a row is one line.
QStringList EstrattoContoReader::splitCsv(const QString& line, QChar separator)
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
                // A doubled quote inside quotes stands for one; its second half is skipped so that
                // it doesn't close the field.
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
    // The last field has no separator after it, so "a;b;" gives three fields, the third empty.
    // Later column indexes count on that.
    fields.append(estratto::trim(current));
    return fields;
}

int EstrattoContoReader::trovaHeader(const QList<QStringList>& rows)
{
    // Title lines above the header are passed over: "Data estrazione: 01/02/2024" has "data" but
    // none of the header words. The limit of 15 matches the number of rows parseDelimited holds.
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

int EstrattoContoReader::indexWhereAny(const QStringList& names, const QStringList& synonyms)
{
    // The synonyms are the outer loop, so a better word beats an earlier column: with "data
    // contabile" and "data valuta" as columns 0 and 1, kDate gives 1. Names must already be lower
    // case.
    for (const QString& synonym : synonyms) {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).contains(synonym))
                return i;
        }
    }
    return -1;
}

std::optional<QDate> EstrattoContoReader::parseData(const QString& text)
{
    // By hand rather than by regular expression: every field of every row may come here.
    const QString t = estratto::trim(text);
    if (t.isEmpty())
        return std::nullopt;
    const QStringView v(t);
    qsizetype at = 0;
    const auto digits = [&v](qsizetype from) {
        qsizetype k = from;
        while (k < v.size() && v[k] >= u'0' && v[k] <= u'9')
            ++k;
        return k - from;
    };
    const auto separator = [&v](qsizetype k) { return k < v.size() && (v[k] == u'/' || v[k] == u'-' || v[k] == u'.'); };
    // Called only on runs already counted as one to four digits, so the conversion can't fail or
    // overflow.
    const auto number = [&v](qsizetype from, qsizetype n) { return v.sliced(from, n).toInt(); };
    // day, month, year: 1-2 digits, a separator, 1-2 digits, a separator, 2-4 digits.
    if (const qsizetype d = digits(0); d >= 1 && d <= 2 && separator(d)) {
        at = d + 1;
        if (const qsizetype m = digits(at); m >= 1 && m <= 2 && separator(at + m)) {
            const qsizetype y = digits(at + m + 1);
            if (y >= 2) {
                // Text after the date is ignored, such as a time: "6-3-2024 10:15" has its month
                // at 2 and its year at 4, giving 6 March 2024. A year below 100 is placed in the
                // 2000s.
                int year = number(at + m + 1, std::min<qsizetype>(y, 4));
                if (year < 100)
                    year += 2000;
                return TextLines::dateRolled(year, number(at, m), number(0, d));
            }
        }
    }
    // year, month, day: 4 digits, a separator, 1-2 digits, a separator, 1-2 digits.
    if (digits(0) == 4 && separator(4)) {
        // The year fills places 0 to 3, so the month starts at 5 and the day at 6 + m: in
        // "2024-3-15" m is 1 and the day starts at 7.
        if (const qsizetype m = digits(5); m >= 1 && m <= 2 && separator(5 + m)) {
            if (const qsizetype d = digits(6 + m); d >= 1)
                return TextLines::dateRolled(number(0, 4), number(5, m), number(6 + m, std::min<qsizetype>(d, 2)));
        }
    }
    return std::nullopt;
}

std::optional<double> EstrattoContoReader::parseNum(const QString& text)
{
    QString t = estratto::trim(text);
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    // Accounting style: "(12,50)" means -12.5. A minus inside the brackets leaves it negative
    // rather than turning it back.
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
    // The minus may stand anywhere, so "12,50-" is negative too. Signs are then removed, and a
    // cell holding only "-" or a currency sign is no number rather than zero.
    if (s.contains(u'-'))
        negative = true;
    s.remove(u'+');
    s.remove(u'-');
    if (s.isEmpty())
        return std::nullopt;
    const bool comma = s.contains(u',');
    const bool point = s.contains(u'.');
    if (comma && point) {
        // With both marks present, the last one is the decimal mark and the other groups
        // thousands: "1.234,56" and "1,234.56" both give 1234.56.
        if (s.lastIndexOf(u'.') < s.lastIndexOf(u',')) {
            s.remove(u'.');
            s.replace(u',', u'.');
        } else {
            s.remove(u',');
        }
    } else if (comma) {
        // A lone comma is the decimal mark, so "12,50" gives 12.5. Several commas become several
        // points, which plainDecimal refuses.
        s.replace(u',', u'.');
    }
    if (!estratto::plainDecimal(s))
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

// Picks the longest field that is neither a date nor a number of three digits or more; on equal
// length the leftmost wins. An excluded index of -1 matches no field, so callers can pass columns
// that were not found.
QString EstrattoContoReader::descrizioneFallback(const QStringList& row, const QList<int>& excluded)
{
    QString best;
    bool found = false;
    for (int i = 0; i < row.size(); ++i) {
        if (excluded.contains(i))
            continue;
        const QString& field = row.at(i);
        if (parseData(field))
            continue;
        if (parseNum(field) && estratto::digitCount(field) > 2)
            continue;
        if (!found || field.size() > best.size()) {
            best = field;
            found = true;
        }
    }
    return best;
}

QList<MovimentoBancario> EstrattoContoReader::parseDelimited(const TextLines::Reader& start)
{
    // The header is looked for in the first rows alone: only those are held
    // together, every later row is split, read and dropped in turn.
    TextLines::Reader lines = start;
    QString line;
    const auto nextRow = [&lines, &line]() {
        while (lines.peekSize() >= 0) {
            // No bank row is this long: a line past it is not read at all.
            if (lines.peekSize() > estratto::kMaxLine) {
                lines.skip();
                continue;
            }
            // The result needs no test, as peekSize has just said that a line is there.
            lines.next(line);
            if (!estratto::isBlank(line))
                return true;
        }
        return false;
    };
    QStringList head;
    // The size is tested first on purpose: calling nextRow first would consume the sixteenth row
    // and lose it.
    while (head.size() < 15 && nextRow())
        head.append(line);
    if (head.isEmpty())
        return {};
    const QChar separator = rilevaSeparatore(head);
    QList<QStringList> rows;
    rows.reserve(head.size());
    for (const QString& l : head)
        rows.append(splitCsv(l, separator));

    QStringList names;
    // Without a header, names stays empty and each column below is -1, so movimento works from the
    // look of each field.
    const int header = trovaHeader(rows);
    if (header >= 0) {
        for (const QString& cell : rows.at(header))
            names.append(estratto::trim(cell.toLower()));
        // Drops the header together with the title rows above it.
        rows.remove(0, header + 1);
    }
    estratto::Colonne c;
    c.date = indexWhereAny(names, estratto::kDate);
    c.amount = indexWhereAny(names, estratto::kAmount);
    c.credit = indexWhereAny(names, estratto::kCredit);
    c.debit = indexWhereAny(names, estratto::kDebit);
    c.desc = indexWhereAny(names, estratto::kDescription);

    QList<MovimentoBancario> out;
    // The held rows go first and the rest follow as they are read, which keeps the movements in
    // file order.
    for (const QStringList& row : std::as_const(rows))
        movimento(row, c, out);
    rows.clear();
    while (nextRow())
        movimento(splitCsv(line, separator), c, out);
    return out;
}

void EstrattoContoReader::movimento(const QStringList& row, const estratto::Colonne& c, QList<MovimentoBancario>& out)
{
    bool blank = true;
    for (const QString& f : row)
        blank = blank && estratto::isBlank(f);
    if (blank)
        return;

    std::optional<QDate> date;
    // Guessing is only for rows that have no such cell. If the date column is there but can't be
    // read, the row is dropped, even when another field holds a date.
    if (c.date >= 0 && c.date < row.size()) {
        date = parseData(row.at(c.date));
    } else {
        for (const QString& f : row) {
            if ((date = parseData(f)))
                break;
        }
    }
    if (!date)
        return;

    std::optional<double> amount;
    if (c.amount >= 0 && c.amount < row.size())
        amount = parseNum(row.at(c.amount));
    // Statements with separate credit and debit columns arrive here, as do rows whose amount cell
    // is zero or unreadable.
    if (!amount || *amount == 0) {
        const double credit = parseNum(estratto::fieldAt(row, c.credit)).value_or(0);
        const double debit = parseNum(estratto::fieldAt(row, c.debit)).value_or(0);
        // Absolute values, because some statements already sign their debits: "50,00" and "-50,00"
        // in the debit column both give -50.
        if (credit != 0 || debit != 0)
            amount = std::fabs(credit) - std::fabs(debit);
    }
    // Reached only when nothing was read at all; an amount cell that reads as zero is not guessed
    // over, and the row is dropped below.
    if (!amount) {
        for (const QString& f : row) {
            // A date such as 6-3-2024 would read as -632024: a date is never the amount.
            if (parseData(f))
                continue;
            const auto n = parseNum(f);
            // Values under one cent are passed over, so a zero cell doesn't hide the real amount
            // further right.
            if (n && std::fabs(*n) >= 0.01) {
                amount = n;
                break;
            }
        }
    }
    if (!amount || *amount == 0)
        return;

    QString description;
    // A description cell that exists is used even when empty; the fallback serves only rows
    // without that column.
    if (c.desc >= 0 && c.desc < row.size())
        description = row.at(c.desc);
    else
        description = descrizioneFallback(row, {c.date, c.amount});
    // A field grew one character at a time: what is kept holds no spare room.
    description = estratto::trim(description);
    description.squeeze();
    out.append({estratto::midnight(*date), *amount, std::move(description)});
}
