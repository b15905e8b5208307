/*
 * Checks how cash-book rows are built from manual entries, collections, invoices and F24 forms,
 * then merged for a year, given a running balance and written as CSV. Small builders at the top
 * make records with fixed dates and defaults, and the expected orders and totals further down
 * depend on those defaults. Single-source conversions (daFattura, daIncasso, daF24) are tried on
 * their own or reused to build the expected result for componi(), which filters by year and sorts.
 * The remaining cases cover reading and writing stored maps, opening balances and totals. The
 * tests share no state, so each one can run alone.
 */
#include "core/contabilita/registro_prima_nota.h"
#include "core/models/data_ignota.h"
#include "core/models/f24_pagamento.h"
#include "core/models/incasso.h"
#include "core/models/record_type_error.h"
#include "core/models/scadenza_fattura.h"

#include <QTest>

namespace {

// The hour is the same for each date built here, so two records on one day tie exactly and only
// the order of the sources can separate them. componiAnno() relies on this for 5 March.
QDateTime il(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

// The id stays empty, which is how componiAnno() recognises the manual row in its list of ids.
// dataNota is left at its default, and with that default the row counts as dated; a test that
// needs an undated row must clear it.
MovimentoPrimaNota movimento(double importo, bool entrata, const QString& conto = {}, const QString& descrizione = {})
{
    MovimentoPrimaNota m;
    m.data = il(2025, 3, 5);
    m.importo = importo;
    m.entrata = entrata;
    m.contoId = conto;
    m.descrizione = descrizione;
    return m;
}

// Starts unpaid, without partial payments and without a payment date. In that state daFattura()
// gives no rows, so a test must set pagata or add acconti to get some. Once paid without a payment
// date, the row takes the 1 February 2025 set here.
ScadenzaFattura fattura(const QString& id, std::optional<QString> numero, double totale)
{
    ScadenzaFattura s;
    s.setId(id);
    s.setNumero(numero);
    s.setControparte(QStringLiteral("Rossi Srl"));
    s.data = il(2025, 2, 1);
    s.hasData = true;
    s.totale = totale;
    return s;
}

// The sign of importo matters: a negative amount becomes money out in daIncasso(). numero is the
// link that lets componi() leave out an invoice already collected.
Incasso incasso(const QString& id, double importo, FonteIncasso fonte, std::optional<QString> numero = {})
{
    Incasso i;
    i.id = id;
    i.importo = importo;
    i.fonte = fonte;
    i.data = il(2025, 4, 1);
    i.numeroFattura = numero;
    return i;
}

// Passed to csv() to turn an account key into the text of the Conto column. Any key other than
// "cassa", the empty one included, falls to the second label.
QString nomeConto(const QString& k)
{
    return k == u"cassa" ? QStringLiteral("Cassa") : QStringLiteral("Non attribuito");
}

// Splits one CSV line the way a spreadsheet does: ";" outside quotes, quotes dropped and "" as one.
QStringList celle(const QString& riga)
{
    QStringList out;
    QString cella;
    // True while the scan is between an opening and a closing quote, where ";" belongs to the
    // text.
    bool tra = false;
    for (qsizetype i = 0; i < riga.size(); ++i) {
        const QChar c = riga.at(i);
        // This test must come before the plain quote test, and only inside quotes. For "Carta
        // ""A4""" the doubled quotes each give one. For an empty quoted cell the first quote opens
        // and the second, followed by ";", closes; without the check on tra the opening quote
        // would be taken for half of a pair.
        if (tra && c == u'"' && i + 1 < riga.size() && riga.at(i + 1) == u'"') {
            cella += u'"';
            ++i;
        } else if (c == u'"') {
            tra = !tra;
        } else if (c == u';' && !tra) {
            out.append(cella);
            cella.clear();
        } else {
            cella += c;
        }
    }
    // No separator follows the last cell, so it is added here. A line with n separators outside
    // quotes gives n + 1 cells, empty ones included.
    out.append(cella);
    return out;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot named with _data fills the rows for the
// slot of the same name without it. Because Q_OBJECT is used in a .cpp, the .moc include has to
// stay after the class.
class TestPrimaNota : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void csvIntestazioneERighe()
    {
        MovimentoPrimaNota spesa = movimento(12.5, false, QStringLiteral("cassa"), QStringLiteral("Carta \"A4\""));
        const QString testo = RegistroPrimaNota::csv({RigaPrimaNota{spesa, -7.3}}, nomeConto);
        const QStringList righe = testo.split(u'\n');
        QCOMPARE(righe.value(0), QStringLiteral("Data;Descrizione;Conto;Origine;Riferimento;Entrata;Uscita;Saldo"));
        // Text cells are quoted and amounts are bare, so a reader can take the amounts as numbers.
        // The empty Riferimento still gets its quotes, while the Entrata cell of an expense is
        // left wholly empty, which gives the two semicolons before 12,50.
        QCOMPARE(righe.value(1),
                 QStringLiteral("\"05/03/2025\";\"Carta \"\"A4\"\"\";\"Cassa\";\"Inserito a mano\";\"\";;12,50;-7,30"));
        QCOMPARE(righe.size(), 3); // the last line ends with "\n" too
        // csv() returns bare text: line ends are "\n" alone and no byte-order mark is put in
        // front. Adding either inside csv() breaks this test.
        QVERIFY(!testo.contains(u'\r'));
        QVERIFY(!testo.startsWith(QChar(0xFEFF)));
    }

    void csvNumeri_data()
    {
        QTest::addColumn<double>("importo");
        QTest::addColumn<bool>("entrata");
        QTest::addColumn<double>("saldo");
        QTest::addColumn<QString>("fine");
        // The leading ";" in the expected ending closes the Riferimento cell, so nothing, not even
        // a sign or another digit, can stand before the amount.
        QTest::newRow("money in, thousands without separator") << 1234.5 << true << 1234.5 << ";1234,50;;1234,50";
        // The Uscita column holds the amount without a sign; only the balance shows the minus.
        QTest::newRow("money out to a negative balance") << 80.0 << false << -80.0 << ";;80,00;-80,00";
    }
    void csvNumeri()
    {
        QFETCH(double, importo);
        QFETCH(bool, entrata);
        QFETCH(double, saldo);
        QFETCH(QString, fine);
        const QString testo = RegistroPrimaNota::csv({RigaPrimaNota{movimento(importo, entrata), saldo}}, nomeConto);
        QVERIFY2(testo.split(u'\n').value(1).endsWith(fine), qPrintable(testo));
    }

    // Read back as a spreadsheet would: no text cell may start like a formula, amounts stay numbers.
    void csvNonDiventaFormula_data()
    {
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<QString>("riferimento");
        QTest::newRow("equals") << "=HYPERLINK(\"http://x\")"
                                << "n. 1";
        QTest::newRow("plus") << "+39 telefono"
                              << "n. 2";
        QTest::newRow("minus") << "-2+3"
                               << "n. 3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "n. 4";
        QTest::newRow("tab") << "\tcmd"
                             << "n. 5";
        QTest::newRow("carriage return") << "\rcmd"
                                         << "n. 6";
        QTest::newRow("in the reference") << "Spesa"
                                          << "=1+1";
    }
    void csvNonDiventaFormula()
    {
        QFETCH(QString, descrizione);
        QFETCH(QString, riferimento);
        MovimentoPrimaNota m = movimento(7.3, false, {}, descrizione);
        m.riferimento = riferimento;
        const QString testo = RegistroPrimaNota::csv({RigaPrimaNota{m, -7.3}}, nomeConto);
        // Takes the second line, the first being the header. Cutting at "\n" works because no test
        // text contains one; the carriage return case stays inside its cell.
        const QStringList riga = celle(testo.section(u'\n', 1, 1));
        QCOMPARE(riga.size(), 8);
        // Covers just the five text columns, Data to Riferimento. The balance is left out because
        // "-7,30" rightly starts with a minus.
        for (int i = 0; i < 5; ++i) {
            const QString c = riga.at(i);
            QVERIFY2(c.isEmpty() || !QStringLiteral("=+-@\t\r").contains(c.at(0)), qPrintable(c));
        }
        // Together with the loop above, this forces the apostrophe on a text such as "-2+3", since
        // the bare form has already failed there. Text like "Spesa" may come back unchanged.
        QVERIFY(riga.at(1) == descrizione || riga.at(1) == u'\'' + descrizione);
        QVERIFY(riga.at(4) == riferimento || riga.at(4) == u'\'' + riferimento);
        QCOMPARE(riga.at(6), QStringLiteral("7,30"));
        QCOMPARE(riga.at(7), QStringLiteral("-7,30"));
    }

    void fatture_data()
    {
        QTest::addColumn<ScadenzaFattura>("fattura");
        QTest::addColumn<bool>("emessa");
        QTest::addColumn<QStringList>("descrizioni");
        QTest::addColumn<QList<double>>("importi");
        QTest::addColumn<bool>("entrata");
        QTest::addColumn<QString>("riferimento");

        // Total 1000, 300 received on account, then marked paid: the remaining 700 makes no row.
        // With a single partial payment the description has no "(acconto 1)" suffix.
        ScadenzaFattura parziale = fattura(QStringLiteral("a"), QStringLiteral("7"), 1000);
        parziale.setAcconti({Acconto{il(2025, 3, 1), 300, {}}});
        parziale.pagata = true;
        QTest::newRow("300 on account then marked paid: only the 300")
            << parziale << true << QStringList{QString::fromUtf8("Fattura n. 7 — Rossi Srl")} << QList<double>{300}
            << true << "n. 7";

        // The payments are given as May 300, March 200, April 400 and come out as 200, 400, 300.
        // The "acconto" number follows the sorted position, not the order of entry. The invoice is
        // not marked paid, so partial payments alone are enough to make rows.
        ScadenzaFattura tre = fattura(QStringLiteral("b"), QStringLiteral("8"), 900);
        tre.setAcconti(
            {Acconto{il(2025, 5, 1), 300, {}}, Acconto{il(2025, 3, 1), 200, {}}, Acconto{il(2025, 4, 1), 400, {}}});
        QTest::newRow("three partial payments, oldest first")
            << tre << true
            << QStringList{QString::fromUtf8("Fattura n. 8 — Rossi Srl (acconto 1)"),
                           QString::fromUtf8("Fattura n. 8 — Rossi Srl (acconto 2)"),
                           QString::fromUtf8("Fattura n. 8 — Rossi Srl (acconto 3)")}
            << QList<double>{200, 400, 300} << true << "n. 8";

        // The total of -50 comes out as a positive 50 with entrata false: a row carries its
        // direction in the flag, never in the sign of importo.
        ScadenzaFattura nota = fattura(QStringLiteral("c"), QStringLiteral("NC1"), -50);
        nota.setTipoDocumento(QStringLiteral("TD04"));
        nota.pagata = true;
        QTest::newRow("issued credit note is money out")
            << nota << true << QStringList{QString::fromUtf8("Fattura n. NC1 — Rossi Srl")} << QList<double>{50}
            << false << "n. NC1";

        ScadenzaFattura ricevuta = fattura(QStringLiteral("d"), QStringLiteral("44"), 120);
        ricevuta.pagata = true;
        QTest::newRow("received invoice")
            << ricevuta << false << QStringList{QString::fromUtf8("Fornitore n. 44 — Rossi Srl")} << QList<double>{120}
            << false << "n. 44";

        ScadenzaFattura senza = fattura(QStringLiteral("e"), std::nullopt, 10);
        senza.pagata = true;
        QTest::newRow("no number: the counterparty alone")
            << senza << true << QStringList{QStringLiteral("Rossi Srl")} << QList<double>{10} << true << "";

        // With no rows the loop in fatture() does not run, so the last two columns of this case
        // are placeholders.
        QTest::newRow("not paid, no partial payment: nothing")
            << fattura(QStringLiteral("f"), QStringLiteral("9"), 10) << true << QStringList{} << QList<double>{} << true
            << "";
    }
    void fatture()
    {
        // From here the local variable hides the helper function of the same name, which cannot be
        // called in this test.
        QFETCH(ScadenzaFattura, fattura);
        QFETCH(bool, emessa);
        QFETCH(QStringList, descrizioni);
        QFETCH(QList<double>, importi);
        QFETCH(bool, entrata);
        QFETCH(QString, riferimento);
        const QList<MovimentoPrimaNota> righe = RegistroPrimaNota::daFattura(fattura, emessa);
        // Must come before the loop, which indexes the expected lists by the position of the
        // actual rows. On failure QCOMPARE leaves the function, so no index goes out of range.
        QCOMPARE(righe.size(), descrizioni.size());
        for (qsizetype k = 0; k < righe.size(); ++k) {
            QCOMPARE(righe.at(k).descrizione, descrizioni.at(k));
            QCOMPARE(righe.at(k).importo, importi.at(k));
            QCOMPARE(righe.at(k).entrata, entrata);
            QCOMPARE(righe.at(k).riferimento.value_or(QString()), riferimento);
            QCOMPARE(righe.at(k).contoId, QString());
            // A row made from a partial payment gets its position in the id, even when it is the
            // only one: "fat_a_0" for one payment, "fat_b_0" to "fat_b_2" for three. An invoice
            // marked paid without partial payments keeps the plain form, as in "fat_c".
            QCOMPARE(righe.at(k).id,
                     QStringLiteral("fat_") + fattura.id() +
                         (righe.size() > 1 || !fattura.acconti().isEmpty() ? u'_' + QString::number(k) : QString()));
        }
    }

    void componiAnno()
    {
        // The number is matched after trimming, so " 12 " meets the collection for "12" and the
        // invoice is dropped. Otherwise the same money would appear twice.
        ScadenzaFattura incassata = fattura(QStringLiteral("gia"), QStringLiteral(" 12 "), 100);
        incassata.pagata = true;
        // The match respects case: "a5" is not "A5", so both this invoice and collection i2 stay
        // in the expected list.
        ScadenzaFattura maiuscole = fattura(QStringLiteral("maiusc"), QStringLiteral("a5"), 100);
        maiuscole.pagata = true;
        // Issued in 2024 and paid in 2025: the payment date decides the year. The row shows up in
        // 2025, and the last check of this test finds 2024 empty.
        ScadenzaFattura dicembre = fattura(QStringLiteral("dic"), QStringLiteral("30"), 70);
        dicembre.data = il(2024, 12, 20);
        dicembre.pagata = true;
        dicembre.dataPagamento = il(2025, 1, 10);
        ScadenzaFattura senzaData = fattura(QStringLiteral("nodata"), QStringLiteral("31"), 70);
        senzaData.pagata = true;
        senzaData.hasData = false;
        senzaData.data = dataIgnota();
        F24Pagamento f24;
        f24.id = QStringLiteral("f");
        f24.data = il(2025, 3, 5);
        f24.totale = 420;
        F24Pagamento daPagare = f24;
        daPagare.id = QStringLiteral("g");
        daPagare.pagato = false;
        MovimentoPrimaNota senzaDataManuale = movimento(5, false);
        senzaDataManuale.data = dataIgnota();
        senzaDataManuale.dataNota = false;

        const QList<Incasso> incassi{incasso(QStringLiteral("i1"), 100, FonteIncasso::bonifico, QStringLiteral("12")),
                                     incasso(QStringLiteral("i2"), 90, FonteIncasso::bonifico, QStringLiteral("A5"))};
        const QList<MovimentoPrimaNota> anno2025 =
            RegistroPrimaNota::componi(2025, {movimento(5, false), senzaDataManuale}, incassi,
                                       {incassata, maiuscole, dicembre, senzaData}, {}, {}, {f24, daPagare});
        QStringList ids;
        for (const MovimentoPrimaNota& m : anno2025)
            ids.append(m.id);
        // Order by date: 10 January, 1 February, two rows on 5 March, two on 1 April. On 5 March
        // the times are equal, so the manual row, whose id is empty, precedes the F24. The undated
        // invoice, the undated manual entry and the unpaid form are missing.
        QCOMPARE(ids, (QStringList{QStringLiteral("fat_dic"), QStringLiteral("fat_maiusc"), QString(),
                                   QStringLiteral("f24_f"), QStringLiteral("inc_i1"), QStringLiteral("inc_i2")}));
        const MovimentoPrimaNota& f = anno2025.at(3);
        QCOMPARE(f.riferimento, std::optional<QString>(QStringLiteral("F24 del 05/03/2025")));
        QCOMPARE(f.descrizione, QString::fromUtf8("F24 — imposte e contributi"));
        QVERIFY(!f.entrata);
        QCOMPARE(RegistroPrimaNota::componi(2024, {}, {}, {dicembre}, {}, {}, {}).size(), 0);
    }

    // Many rows of every source over three years, dates repeating across sources: the year's
    // register holds what each source gives in the year, ordered by wall-clock time, the
    // same time keeping the sources' order.
    void componiMoltiOrdinati()
    {
        // Spreads indexes over 500 days from 1 November 2024, thus up to 15 March 2026, at 8, 9 or
        // 10 o'clock. Index 14 gives 518 % 500 = 18 days, so 19 November at 10:00. Equal arguments
        // give equal instants, which creates ties across sources: manual entry 3 and collection 1
        // both use quando(3).
        const auto quando = [](int i) {
            return QDateTime(QDate(2024, 11, 1).addDays((i * 37) % 500), QTime(8 + i % 3, 0));
        };
        QList<MovimentoPrimaNota> manuali;
        QList<Incasso> incassi;
        QList<ScadenzaFattura> emesse, note, passive;
        QList<F24Pagamento> f24;
        for (int i = 0; i < 120; ++i) {
            MovimentoPrimaNota m = movimento(i + 1, i % 2 == 0);
            m.id = QStringLiteral("m%1").arg(i);
            m.data = quando(i);
            manuali.append(m);
            // One in five is negative, hence money out, and one in seven carries an invoice
            // number. That number equals the one of the issued invoice with the same index, so
            // those invoices must vanish from the register.
            Incasso in = incasso(QStringLiteral("i%1").arg(i), i % 5 == 0 ? -(i + 2.0) : i + 2.0,
                                 FonteIncasso::bonifico,
                                 i % 7 == 0 ? std::optional<QString>(QString::number(i)) : std::nullopt);
            in.data = quando(i * 3);
            incassi.append(in);
            ScadenzaFattura e = fattura(QStringLiteral("e%1").arg(i), QString::number(i), 50 + i);
            e.data = IstanteLocale(quando(i * 5));
            e.pagata = i % 3 != 0;
            // Partial payments and the paid flag vary independently, so index 12 is unpaid but has
            // payments, and index 3 has neither. The dates are not given in order: for index 8 the
            // first payment falls on day 256 and the second on day 92.
            if (i % 4 == 0)
                e.setAcconti({Acconto{IstanteLocale(quando(i * 11)), 10, {}},
                              Acconto{IstanteLocale(quando(i * 2)), 20, {}},
                              Acconto{IstanteLocale(quando(i * 13 + 1)), 5, {}}});
            emesse.append(e);
            ScadenzaFattura p = fattura(QStringLiteral("p%1").arg(i), QStringLiteral("F%1").arg(i), 30 + i);
            p.pagata = true;
            p.dataPagamento = quando(i * 7);
            passive.append(p);
            if (i % 10 == 0) {
                ScadenzaFattura n = fattura(QStringLiteral("n%1").arg(i), QStringLiteral("NC%1").arg(i), 8);
                n.setTipoDocumento(QStringLiteral("TD04"));
                n.pagata = true;
                n.data = IstanteLocale(quando(i + 40));
                note.append(n);
                F24Pagamento f;
                f.id = QStringLiteral("f%1").arg(i);
                f.data = quando(i * 9);
                f.totale = 100;
                f.pagato = i % 20 == 0;
                f24.append(f);
            }
        }
        const QSet<QString> giaIncassati = RegistroPrimaNota::numeriGiaIncassati(incassi);
        for (const int anno : {2024, 2025, 2026}) {
            QList<MovimentoPrimaNota> attesi;
            const auto nellAnno = [&attesi, anno](const MovimentoPrimaNota& m) {
                if (m.dataNota && m.data.date().year() == anno)
                    attesi.append(m);
            };
            // The sources are appended in the order componi() must keep for equal times: manual,
            // collections, issued, credit notes, received, F24. Reordering these loops changes the
            // expected result.
            for (const MovimentoPrimaNota& m : manuali)
                nellAnno(m);
            for (const Incasso& i : incassi)
                nellAnno(RegistroPrimaNota::daIncasso(i));
            for (const ScadenzaFattura& e : emesse)
                if (!giaIncassati.contains(e.numero()->trimmed()))
                    for (const MovimentoPrimaNota& m : RegistroPrimaNota::daFattura(e, true))
                        nellAnno(m);
            for (const ScadenzaFattura& n : note)
                for (const MovimentoPrimaNota& m : RegistroPrimaNota::daFattura(n, true))
                    nellAnno(m);
            for (const ScadenzaFattura& p : passive)
                for (const MovimentoPrimaNota& m : RegistroPrimaNota::daFattura(p, false))
                    nellAnno(m);
            for (const F24Pagamento& f : f24)
                if (const std::optional<MovimentoPrimaNota> m = RegistroPrimaNota::daF24(f))
                    nellAnno(*m);
            // The sort has to be stable, or rows with the same date and time would lose the source
            // order built above.
            std::stable_sort(attesi.begin(), attesi.end(),
                             [](const MovimentoPrimaNota& a, const MovimentoPrimaNota& b) {
                                 return std::pair(a.data.date(), a.data.time()) <
                                        std::pair(b.data.date(), b.data.time());
                             });
            const QList<MovimentoPrimaNota> fatti = RegistroPrimaNota::componi(anno, manuali, incassi, emesse, note,
                                                                               passive, f24);
            // Guards against a comparison that passes because hardly anything fell in the year; it
            // must hold for each of the three years.
            QVERIFY2(attesi.size() > 40, qPrintable(QString::number(attesi.size())));
            QCOMPARE(fatti.size(), attesi.size());
            // Compares whole rows, but the message prints only the ids. If the two ids shown are
            // equal, the difference lies in another field.
            for (qsizetype k = 0; k < fatti.size(); ++k)
                QVERIFY2(fatti.at(k) == attesi.at(k),
                         qPrintable(QStringLiteral("%1: %2 ≠ %3").arg(k).arg(fatti.at(k).id, attesi.at(k).id)));
        }
    }

    void incassi_data()
    {
        QTest::addColumn<Incasso>("incasso");
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<bool>("entrata");
        QTest::addColumn<QString>("conto");
        QTest::addColumn<QString>("riferimento");
        // A missing description is replaced by a label for the source, and -12.5 becomes 12.5 with
        // entrata false. Only the cash case below expects an account; here it stays empty.
        QTest::newRow("expense without description")
            << incasso(QStringLiteral("x"), -12.5, FonteIncasso::pos) << "Incasso POS" << false << ""
            << "";
        Incasso contanti = incasso(QStringLiteral("y"), 40, FonteIncasso::contanti, QStringLiteral("3"));
        contanti.descrizione = QStringLiteral("  Lezione  ");
        QTest::newRow("cash collection") << contanti << "Lezione" << true << "cassa"
                                         << "Fattura n. 3";
    }
    void incassi()
    {
        QFETCH(Incasso, incasso);
        QFETCH(QString, descrizione);
        QFETCH(bool, entrata);
        QFETCH(QString, conto);
        QFETCH(QString, riferimento);
        const MovimentoPrimaNota m = RegistroPrimaNota::daIncasso(incasso);
        QCOMPARE(m.descrizione, descrizione);
        QCOMPARE(m.entrata, entrata);
        QCOMPARE(m.importo, std::abs(incasso.importo));
        QCOMPARE(m.contoId, conto);
        QCOMPARE(m.riferimento.value_or(QString()), riferimento);
        QCOMPARE(m.origine, OrigineMovimento::incasso);
    }

    void letturaMovimento()
    {
        // The map has no "entrata" and no "origine": they read as true and manuale. The sign of
        // -80 is dropped and does not turn the row into money out.
        const ValueMap doc{{"importo", -80.0}, {"descrizione", "Prelievo"}, {"contoId", "cassa"}};
        const MovimentoPrimaNota m = MovimentoPrimaNota::fromDoc(QStringLiteral("m1"), doc);
        QCOMPARE(m.importo, 80.0);
        QVERIFY(m.entrata);
        QCOMPARE(m.origine, OrigineMovimento::manuale);
        QVERIFY(m.modificabile());
        QVERIFY(!m.dataNota); // no date is no date, not "now"
        QVERIFY(eDataIgnota(m.data));
        // An absent field gets a default, but a field of the wrong type throws, so a damaged
        // amount or date cannot pass as zero or as undated.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError,
                                 MovimentoPrimaNota::fromDoc(QStringLiteral("m2"), ValueMap{{"importo", "tanti"}}));
        QVERIFY_THROWS_EXCEPTION(RecordTypeError,
                                 MovimentoPrimaNota::fromDoc(QStringLiteral("m3"), ValueMap{{"data", "ieri"}}));
    }

    void scrittura()
    {
        MovimentoPrimaNota m = movimento(12.5, false, QStringLiteral("cassa"), QStringLiteral(" Toner "));
        m.nota = QStringLiteral("   ");
        const ValueMap nuovo = m.toMap();
        // The order of the keys is compared too. A note made only of spaces keeps its key with a
        // null value, and the description is trimmed.
        QCOMPARE(nuovo.keys(), (QStringList{"data", "descrizione", "importo", "entrata", "contoId", "origine",
                                            "riferimentoId", "riferimento", "nota", "centroCostoId", "createdAt"}));
        QCOMPARE(nuovo.value(u"descrizione").toString(), QStringLiteral("Toner"));
        QVERIFY(nuovo.value(u"nota").isNull());
        QCOMPARE(nuovo.value(u"origine").toString(), QStringLiteral("manuale"));
        // An update leaves out origine, riferimentoId, riferimento and createdAt, so changing a
        // row does not rewrite where it came from or when it was created.
        QCOMPARE(m.toUpdateMap().keys(), (QStringList{"data", "descrizione", "importo", "entrata", "contoId", "nota",
                                                      "centroCostoId", "updatedAt"}));
        const MovimentoPrimaNota riletto = MovimentoPrimaNota::fromDoc(QStringLiteral("id"), nuovo);
        QCOMPARE(riletto.data, m.data);
        QCOMPARE(riletto.importo, 12.5);
    }

    void proposta2026()
    {
        SaldiConti apertura2025;
        apertura2025.imposta(QStringLiteral("cassa"), 100);
        // Opening plus movements, per account: 100 + 50 = 150 for "cassa". The 30 spent without an
        // account goes under the empty key, which had no opening, giving -30.
        const SaldiConti proposta = RegistroPrimaNota::aperturaProposta(apertura2025,
                                                                        {movimento(50, true, QStringLiteral("cassa")),
                                                                         movimento(30, false)});
        QCOMPARE(proposta.chiavi(), (QStringList{QStringLiteral("cassa"), QString()}));
        QCOMPARE(proposta.valore(QStringLiteral("cassa")), 150.0);
        QCOMPARE(proposta.valore(QString()), -30.0);
    }

    void chiaveNonAttribuita()
    {
        SaldiConti s;
        s.imposta(QStringLiteral("cassa"), 10);
        s.imposta(QString(), -30);
        const ValueMap salvata = s.toMap();
        // The empty key is replaced by kNonAttribuito when saved and turned back when read, which
        // the round trip below confirms.
        QCOMPARE(salvata.keys(), (QStringList{QStringLiteral("cassa"), SaldiConti::kNonAttribuito}));
        QCOMPARE(SaldiConti::fromMap(salvata), s);
        QCOMPARE(SaldiConti::fromMap(ValueMap{{"cassa", nullptr}}).valore(QStringLiteral("cassa")), 0.0);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, SaldiConti::fromMap(ValueMap{{"cassa", "cento"}}));
    }

    void saldoETotali()
    {
        const QList<MovimentoPrimaNota> m{movimento(50, true), movimento(20, false), movimento(5.5, true)};
        // From an opening of 100 the balance goes 150, 130, 135.5, each row showing it after its
        // own movement. totali() must end on the same 135.5, from 100 + 55.5 - 20. Without an
        // opening the balance starts at zero.
        const QList<RigaPrimaNota> righe = RegistroPrimaNota::conSaldo(m, 100);
        QCOMPARE(righe.at(0).saldo, 150.0);
        QCOMPARE(righe.at(2).saldo, 135.5);
        const TotaliPrimaNota t = RegistroPrimaNota::totali(m, 100);
        QCOMPARE(t.entrate, 55.5);
        QCOMPARE(t.uscite, 20.0);
        QCOMPARE(t.saldoFinale(), 135.5);
        QCOMPARE(RegistroPrimaNota::conSaldo(m).at(0).saldo, 50.0);
    }
};

// No application object is created, so code tested here cannot count on one or on an event loop.
QTEST_APPLESS_MAIN(TestPrimaNota)
#include "test_prima_nota.moc"
