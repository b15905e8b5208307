/*
 * Exercises the bank-statement reader from its small static helpers (amounts, dates, separator,
 * field splitting, telling QIF from CSV) up to whole statements given as text, as bytes and as
 * fixture files. Tables of rows feed the checks: a helper's result is compared directly, while
 * lists of movements first go through asJson and are compared as JSON bytes. The expectations
 * written here as raw JSON must therefore match Json::write in key order and number form, such as
 * -150.0. Fixture files are found by listing their folder at run time, and each needs a matching
 * expected file beside it.
 */
#include "core/json.h"
#include "core/readers/estratto_conto_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString fixtures()
{
    // The macro must expand to a quoted string literal, because the path is joined to it by the
    // compiler. The joined part starts with a slash, so the macro's value needs none at its end.
    return QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/estratti");
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // qFatal ends the whole run, so an absent fixture cannot pass for an empty statement.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return f.readAll();
}

// The movements as the expected files write them, so a mismatch prints readably.
QByteArray asJson(const QList<MovimentoBancario>& list)
{
    ValueList out;
    for (const MovimentoBancario& m : list) {
        // Only the calendar date is written, so a time of day in the movement plays no part in the
        // comparisons.
        out.append(ValueMap{{"data", m.data.date().toString(Qt::ISODate)},
                            {"importo", m.importo},
                            {"descrizione", m.descrizione}});
    }
    return Json::write(out);
}

} // namespace

// QTest runs each private slot as a test and calls the slot of the same name ending in _data first
// to get its rows. The pairing is by name alone, so both must be renamed together.
class TestEstrattoConto : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        QTest::newRow("parentheses") << "(12,50)" << true << -12.5;
        QTest::newRow("trailing minus") << "12,50-" << true << -12.5;
        QTest::newRow("euro and thousands") << "€ 1.234,56" << true << 1234.56;
        // With both separators present, the last one is the decimal mark: "1,234.56" and
        // "1.234,56" both give 1234.56. A single point is decimal too, so the next row stays 1.234
        // and does not become 1234.
        QTest::newRow("english thousands") << "1,234.56" << true << 1234.56;
        QTest::newRow("point only") << "1.234" << true << 1.234;
        QTest::newRow("dollar plus") << "+$ 7.5" << true << 7.5;
        QTest::newRow("two commas") << "1,234,56" << false << 0.0;
        QTest::newRow("signs only") << "(-)" << false << 0.0;
        QTest::newRow("words") << "dodici" << false << 0.0;
        QTest::newRow("no infinity") << "inf" << false << 0.0;
        QTest::newRow("empty") << "  " << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        const auto n = EstrattoContoReader::parseNum(text);
        QCOMPARE(n.has_value(), read);
        // A mismatch in the check above leaves the slot, so the optional is dereferenced only when
        // it holds a value. A refused row's 0.0 just fills the column.
        if (read)
            QCOMPARE(*n, value);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("short year") << "5-3-24" << QDate(2024, 3, 5);
        QTest::newRow("year first") << "2024.03.05" << QDate(2024, 3, 5);
        // Days and months past the end carry over. February 2024 has 29 days, so day 31 lies two
        // days beyond it and gives 2 March; in the next row month 13 of 2024 becomes January 2025.
        QTest::newRow("rolls over February") << "31/02/2024" << QDate(2024, 3, 2);
        QTest::newRow("month 13") << "01/13/2024" << QDate(2025, 1, 1);
        QTest::newRow("time ignored") << "05/03/2024 10:30" << QDate(2024, 3, 5);
        QTest::newRow("no date") << "marzo 2024" << QDate();
        QTest::newRow("year zero") << "2024-0000" << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // No result becomes the null QDate, which is how the table writes a refusal.
        QCOMPARE(EstrattoContoReader::parseData(text).value_or(QDate()), date);
    }

    void rows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // The sign comes from the column: 150,00 under Dare gives -150.0, while 1.234,56 under
        // Avere stays positive.
        QTest::newRow("dare avere")
            << "Data;Dare;Avere;Causale\n05/03/2024;150,00;;Bonifico\n06/03/2024;;1.234,56;Incasso"
            << QByteArray(R"([{"data":"2024-03-05","importo":-150.0,"descrizione":"Bonifico"},)"
                          R"({"data":"2024-03-06","importo":1234.56,"descrizione":"Incasso"}])");
        // Three lines are dropped, each for its own reason: an amount of zero, blank fields
        // throughout, and a date that cannot be read.
        QTest::newRow("zero amount skipped")
            << "Data;Importo;Descrizione\n05/03/2024;0,00;Nulla\n;;\nxx;5,00;Senza data" << QByteArray("[]");
        // Without a header the columns are told from the values. The amount expected is 150.00 and
        // not the later 12345.
        QTest::newRow("no header")
            << "05/03/2024,Bonifico ricevuto,150.00,12345\n"
            << QByteArray(R"([{"data":"2024-03-05","importo":150.0,"descrizione":"Bonifico ricevuto"}])");
        QTest::newRow("header not recognised")
            << "Data;Entrate;Uscite;Dettagli\n05/03/2024;10,00;;Affitto"
            << QByteArray(R"([{"data":"2024-03-05","importo":10.0,"descrizione":"Affitto"}])");
        // "Data operazione" counts as the date column because it contains a known name. No column
        // gives a description, so the row expects the date's own text there.
        QTest::newRow("synonym containment")
            << "Data operazione;Importo\n05/03/2024;-3,00"
            << QByteArray(R"([{"data":"2024-03-05","importo":-3.0,"descrizione":"05/03/2024"}])");
        QTest::newRow("one field per line") << "05/03/2024 12.50" << QByteArray("[]");
        // The hyphens in 6-3-2024 must not make it pass for a signed number; the amount comes from
        // the third field.
        QTest::newRow("dashed date is no amount")
            << "6-3-2024;Bonifico;2.100,00"
            << QByteArray(R"([{"data":"2024-03-06","importo":2100.0,"descrizione":"Bonifico"}])");
        QTest::newRow("empty") << "\n \r\n" << QByteArray("[]");
        // Payee (P) and memo (M) are joined with " · " into one description.
        QTest::newRow("qif record")
            << "!Type:Bank\nD15/03/2024\nT-50.00\nPSupermercato\nMSpesa\n^\n"
            << QByteArray(R"([{"data":"2024-03-15","importo":-50.0,"descrizione":"Supermercato · Spesa"}])");
        // The day and month order holds for the whole file. In 03/15 the 15 cannot be a month, so
        // 04/02 is read month first as well and gives 2 April. Without such a date, the next row
        // reads 03/04 day first, as 3 April.
        QTest::newRow("qif month first") << "!Type:Bank\nD03/15/2024\nT1\n^\nD04/02/2024\nT2\n^"
                                         << QByteArray(R"([{"data":"2024-03-15","importo":1.0,"descrizione":""},)"
                                                       R"({"data":"2024-04-02","importo":2.0,"descrizione":""}])");
        QTest::newRow("qif day first") << "!Type:Bank\nD03/04/2024\nT1\n^"
                                       << QByteArray(R"([{"data":"2024-04-03","importo":1.0,"descrizione":""}])");
        QTest::newRow("qif apostrophe year") << "D1/15'24\nT3\n^\n"
                                             << QByteArray(R"([{"data":"2024-01-15","importo":3.0,"descrizione":""}])");
        // The first record has a zero amount and the second no date, so both are dropped. The
        // third is kept although no caret closes it.
        QTest::newRow("qif no amount, no date, last open")
            << "!type:Bank\nD01/02/2024\nT0.00\n^\nT5\n^\nD02/02/2024\nT7\nPUltimo"
            << QByteArray(R"([{"data":"2024-02-02","importo":7.0,"descrizione":"Ultimo"}])");
        // 13 is no month in either position, so the record is dropped; there is no carrying into
        // the next year as in parseData.
        QTest::newRow("qif impossible month") << "!Type:Bank\nD13/13/2024\nT7\n^" << QByteArray("[]");
    }
    void rows()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(asJson(EstrattoContoReader::instance().parseText(text)), expected);
    }

    void separators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        // Each line has two semicolons and four commas, so the comma wins. With one of each per
        // line, as in the next row, the semicolon does.
        QTest::newRow("commas outnumber") << "a;b;c,d,e,f,g\nh;i;j,k,l,m,n\no;p;q,r,s,t,u"
                                          << ",";
        QTest::newRow("tie gives semicolon") << "a;b,c\nd;e,f"
                                             << ";";
        QTest::newRow("tab alone") << "a\tb"
                                   << "\t";
        QTest::newRow("nothing gives tab") << "abc"
                                           << "\t";
    }
    void separators()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QCOMPARE(EstrattoContoReader::rilevaSeparatore(text.split(u'\n')), separator.at(0));
    }

    void quotedFieldKeepsSeparatorAndQuote()
    {
        // Blanks outside the quotes go, the semicolon inside them stays, and a doubled quote
        // becomes a single one, which leaves three fields.
        const QStringList f = EstrattoContoReader::splitCsv(R"(05/03/2024; "Rossi; ""Bar"" srl" ;3)", u';');
        QCOMPARE(f, QStringList({"05/03/2024", R"(Rossi; "Bar" srl)", "3"}));
    }

    void qifIsToldFromContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("qif");
        QTest::newRow("type header after blanks") << "\n  !Type:Bank\n" << true;
        QTest::newRow("records without header") << "D01/02/2024\nT5\n^\n" << true;
        QTest::newRow("no caret") << "D01/02/2024\nT5\n" << false;
        QTest::newRow("csv") << "Data;Importo\n01/02/2024;5" << false;
        // These rows turn on a line feed touching the caret. Here one follows it; in the next row
        // trimming removes it, and the row after has only carriage returns around the caret.
        QTest::newRow("caret at a line end, text after") << "D01/02/2024\nT5^\nx" << true;
        QTest::newRow("caret at the end, trimmed away") << "D01/02/2024\nT5^\n \n" << false;
        QTest::newRow("caret after a lone carriage return") << "D01/02/2024\rT5\r^\r" << false;
        QTest::newRow("caret after crlf") << "D01/02/2024\r\nT5\r\n^" << true;
    }
    void qifIsToldFromContent()
    {
        QFETCH(QString, text);
        QFETCH(bool, qif);
        QCOMPARE(EstrattoContoReader::isQif(text), qif);
    }

    // A byte-order mark decides the encoding: the same statement gives the same movements in each.
    void byteOrderMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("Data;Descrizione;Importo\r\n05/03/2024;Caffè Società;-3,50\r\n"
                                            "06/03/2024;Bonifico da Rossi;1.234,56\r\n");
        // Writes the code units by hand, so the result does not depend on the machine's byte
        // order. For "è", U+00E8, big-endian gives 00 E8 and little-endian E8 00, each after its
        // own mark.
        const auto utf16 = [&text](bool bigEndian) {
            QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
            for (const QChar c : text) {
                const char hi = char(c.unicode() >> 8);
                const char lo = char(c.unicode() & 0xFF);
                out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
            }
            return out;
        };
        QTest::newRow("utf-8") << text.toUtf8();
        QTest::newRow("utf-8, mark") << "\xEF\xBB\xBF" + text.toUtf8();
        QTest::newRow("utf-16le, mark") << utf16(false);
        QTest::newRow("utf-16be, mark") << utf16(true);
    }
    void byteOrderMarks()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(asJson(EstrattoContoReader::instance().parseBytes(bytes)),
                 QByteArray(R"([{"data":"2024-03-05","importo":-3.5,"descrizione":"Caffè Società"},)"
                            R"({"data":"2024-03-06","importo":1234.56,"descrizione":"Bonifico da Rossi"}])"));
    }

    // The header is looked for among the first 15 non-blank rows only; later rows are all read.
    void headerInTheFirstRows_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("description");
        // With 14 rows before it the header is the 15th and is found, so the description comes
        // from its own column. With 15 it is the 16th and is missed, and the text of the Note
        // column is expected instead.
        QTest::newRow("14 rows before") << 14 << "Affitto";
        QTest::newRow("15 rows before") << 15 << "Nota della banca";
    }
    void headerInTheFirstRows()
    {
        QFETCH(int, before);
        QFETCH(QString, description);
        QString text;
        // Every numbered line is followed by a blank one, which must not count towards the 15: 14
        // rounds write 28 lines but only 14 non-blank rows.
        for (int i = 0; i < before; ++i)
            text += QStringLiteral("Conto corrente;n. %1\n \n").arg(i);
        text += QStringLiteral("Data;Importo;Descrizione;Note\n");
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("01/03/2024;-500,00;Affitto;Nota della banca\n");
        const QList<MovimentoBancario> list = EstrattoContoReader::instance().parseText(text);
        QCOMPARE(list.size(), 40);
        QCOMPARE(list.last().descrizione, description);
        QCOMPARE(list.last().importo, -500.0);
    }

    void filesOfEachFormat_data()
    {
        QTest::addColumn<QString>("input");
        const QDir dir(fixtures());
        for (const QString& name : dir.entryList({"*.csv", "*.tsv", "*.txt", "*.qif"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void filesOfEachFormat()
    {
        QFETCH(QString, input);
        // The cut is at the last dot, so a file x.csv needs x.expected.json. Inputs that differ
        // only in extension share one expected file.
        const QString expectedPath = input.left(input.lastIndexOf(u'.')) + QStringLiteral(".expected.json");
        // Parsing and writing the expected file again removes its own layout, so it may be
        // indented freely.
        const QByteArray expected = Json::write(Json::parseArray(readAll(expectedPath)));
        QCOMPARE(asJson(EstrattoContoReader::instance().parseBytes(readAll(input))), expected);
    }
};

// The test needs no GUI, so a plain core application is enough. The .moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEstrattoConto)
#include "test_estratto_conto.moc"
