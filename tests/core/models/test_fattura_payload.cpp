// Row and total arithmetic, the payload's keys and order, reading it back, stamp duty.
#include "core/models/payload_fattura.h"
#include "core/models/record_type_error.h"
#include "core/models/totali_fattura.h"
#include "core/rules/bollo.h"

#include <QTest>

// Lets whole lists of rows serve as table cells in the totals and stamp duty tests.
Q_DECLARE_METATYPE(QList<RigaFattura>)

namespace {

// Quantity, price and rate come first because the arithmetic tests vary them; `codice` stays unset
// and is assigned by the tests that need it.
RigaFattura riga(double quantita, double prezzo, double aliquota, std::optional<QString> natura = std::nullopt)
{
    RigaFattura r;
    r.descrizione = QStringLiteral("Voce");
    r.quantita = quantita;
    r.prezzoUnitario = prezzo;
    r.aliquota = aliquota;
    r.natura = std::move(natura);
    return r;
}

// Returned as a fresh map on each call, so the payload test can compare the seller block with an
// untouched one.
ValueMap cedente()
{
    return ValueMap{{"piva", "01234567890"},   {"denominazione", "Studio Rossi"},
                    {"regimeFiscale", "RF19"}, {"indirizzo", "Via Roma 1"},
                    {"cap", "00100"},          {"comune", "Roma"},
                    {"provincia", "RM"},       {"nazione", "IT"}};
}

// A minimal valid invoice that each test alters in its own copy. Note, IBAN, instalments and
// linked invoice stay unset, so their keys appear only where a test asks for them. Its one row is
// 2 × 50 at 22 %, 122 with VAT.
DatiPayloadFattura base()
{
    DatiPayloadFattura d;
    d.cedente = cedente();
    // The blanks are deliberate: `customerBlockDefaults` expects them gone from the payload.
    d.cliente.denominazione = QStringLiteral(" Beta srl ");
    d.cliente.piva = QStringLiteral("09876543217");
    d.data = QDate(2026, 3, 5);
    d.numero = QStringLiteral("15");
    d.tipoDocumento = QStringLiteral("TD01");
    d.righe = {riga(2, 50, 22)};
    d.modalita = QStringLiteral("MP05");
    return d;
}

// The day falls in April 2026, so it must lie between 1 and 30; anything else gives an invalid
// date.
RataFattura rata(int giorno, double importo)
{
    return RataFattura{QDate(2026, 4, giorno), importo};
}

} // namespace

class TestFatturaPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowAmountRoundsTheDoubleProduct_data()
    {
        QTest::addColumn<double>("quantita");
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<double>("imponibile");
        // On paper 3 × 0.335 and 1 × 1.005 are both 1.005, yet as doubles they fall on opposite
        // sides of the half and give 1.01 and 1.00. Rounding must therefore act on the product as
        // it is; decimal arithmetic or a small correction beforehand would change one of the two.
        QTest::newRow("just above the half") << 3.0 << 0.335 << 1.01;
        QTest::newRow("just below the half") << 1.0 << 1.005 << 1.00;
        // 0.125 is exact in binary, so this is a true half: it goes to 0.13, not to the even 0.12,
        // and its negative mirrors it.
        QTest::newRow("exact half away from zero") << 1.0 << 0.125 << 0.13;
        QTest::newRow("negative half away from zero") << -1.0 << 0.125 << -0.13;
        QTest::newRow("fractional quantity, just below the half") << 2.5 << 19.99 << 49.97;
        QTest::newRow("zero") << 0.0 << 10.0 << 0.0;
    }
    void rowAmountRoundsTheDoubleProduct()
    {
        QFETCH(double, quantita);
        QFETCH(double, prezzo);
        QFETCH(double, imponibile);
        QCOMPARE(riga(quantita, prezzo, 22).imponibile(), imponibile);
    }

    void totalsPerRowThenPerRate_data()
    {
        QTest::addColumn<QList<RigaFattura>>("righe");
        QTest::addColumn<double>("imponibile");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("totale");
        // Each row is rounded first, 10.005 to 10.01, and then summed to 20.02. VAT is taken on
        // that sum: 4.4044 becomes 4.40.
        QTest::newRow("VAT on the rounded base of the rate")
            << QList<RigaFattura>{riga(1, 10.005, 22), riga(1, 10.005, 22)} << 20.02 << 4.40 << 24.42;
        // 22 %: 33.33 + 33.34 = 66.67, VAT 14.67; 10 %: 10.05, VAT 1.00 (the double 1.005 is just below the half)
        QTest::newRow("two rates, each rounded on its own")
            << QList<RigaFattura>{riga(1, 33.333, 22), riga(1, 10.05, 10), riga(1, 33.335, 22)} << 76.72 << 15.67
            << 92.39;
        // A row at rate 0 counts in the taxable amount and in the total, and adds nothing to the
        // VAT.
        QTest::newRow("rate 0 adds no VAT")
            << QList<RigaFattura>{riga(1, 100, 0, QStringLiteral("N2.2"))} << 100.0 << 0.0 << 100.0;
        // An empty list gives zeros, so a caller may ask for totals before any row exists.
        QTest::newRow("no rows") << QList<RigaFattura>{} << 0.0 << 0.0 << 0.0;
    }
    void totalsPerRowThenPerRate()
    {
        QFETCH(QList<RigaFattura>, righe);
        QFETCH(double, imponibile);
        QFETCH(double, iva);
        QFETCH(double, totale);
        const TotaliFattura t = TotaliFattura::da(righe);
        QCOMPARE(t.imponibile, imponibile);
        QCOMPARE(t.iva, iva);
        QCOMPARE(t.totale(), totale);
    }

    void perRateNotPerRow()
    {
        // Per row: three times 0.22 × 0.33 = 0.07 → 0.21; per rate: 0.99 × 22 % = 0.22.
        const TotaliFattura t = TotaliFattura::da({riga(1, 0.33, 22), riga(1, 0.33, 22), riga(1, 0.33, 22)});
        QCOMPARE(t.imponibile, 0.99);
        QCOMPARE(t.iva, 0.22);
    }

    void payloadKeysInOrder()
    {
        DatiPayloadFattura d = base();
        d.note = QStringLiteral("  Saldo progetto ");
        d.iban = QStringLiteral(" IT60X0542811101000000123456 ");
        d.beneficiario = QStringLiteral("Mario Rossi");
        d.rate = {rata(30, 122)};
        const PayloadFattura p = buildFatturaPayload(d);
        // Lists of keys are compared, so the order in which the payload is built is part of the
        // contract, not only its content.
        QCOMPARE(p.keys(), (QStringList{"progressivo", "numero", "data", "tipoDocumento", "divisa", "cedente",
                                        "cessionario", "righe", "pagamento", "note"}));
        // The base invoice sets no progressive number, so it is derived from the text "15" and
        // stored as a number.
        QCOMPARE(p.value(u"progressivo"), Value(15));
        QCOMPARE(p.value(u"data"), Value("2026-03-05"));
        QCOMPARE(p.value(u"divisa"), Value("EUR"));
        QCOMPARE(p.value(u"note"), Value("Saldo progetto"));
        // The seller block passes through unchanged, unlike the customer block, whose name is
        // trimmed.
        QCOMPARE(p.value(u"cedente").toMap(), cedente());
        const ValueMap riga0 = p.value(u"righe").toList().at(0).toMap();
        // Code and nature are not set on this row, so their keys are missing rather than null.
        QCOMPARE(riga0.keys(), (QStringList{"descrizione", "quantita", "prezzoUnitario", "aliquota"}));
        const ValueMap pag = p.value(u"pagamento").toMap();
        QCOMPARE(pag.keys(), (QStringList{"modalita", "condizioni", "iban", "beneficiario", "rate"}));
        QCOMPARE(pag.value(u"iban"), Value("IT60X0542811101000000123456"));
        QCOMPARE(pag.value(u"condizioni"), Value("TP02"));
        // The due date is written as ISO text and the amount as a number.
        QCOMPARE(pag.value(u"rate").toList(), (ValueList{ValueMap{{"scadenza", "2026-04-30"}, {"importo", 122.0}}}));
    }

    void absentKeysAreNeverWritten()
    {
        // Text made only of blanks counts as absent, for the note, the IBAN, the linked number and
        // the optional fields of a row alike. Writing it would leave empty elements for whoever
        // reads the payload.
        DatiPayloadFattura d = base();
        d.note = QStringLiteral("   ");
        d.iban = QStringLiteral(" ");
        d.numeroCollegata = QStringLiteral("  ");
        d.righe = {riga(1, 5, 0, QStringLiteral("  ")), riga(1, 5, 0, QStringLiteral(" n2.2 "))};
        d.righe[0].codice = QStringLiteral(" ");
        d.righe[1].codice = QStringLiteral(" A1 ");
        const PayloadFattura p = buildFatturaPayload(d);
        QVERIFY(!p.contains(u"note"));
        QVERIFY(!p.contains(u"fatturaCollegata"));
        // With a blank IBAN and no instalments only the method and the conditions remain.
        QCOMPARE(p.value(u"pagamento").toMap().keys(), (QStringList{"modalita", "condizioni"}));
        const ValueList righe = p.value(u"righe").toList();
        QCOMPARE(righe.at(0).toMap().keys(), (QStringList{"descrizione", "quantita", "prezzoUnitario", "aliquota"}));
        QCOMPARE(righe.at(1).toMap().value(u"codice"), Value("A1"));
        QCOMPARE(righe.at(1).toMap().value(u"natura"), Value("n2.2")); // case kept
    }

    void paymentConditions_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("condizioni");
        // The conditions follow from the number of instalments: a single one is still payment in
        // full, TP02, and TP01 starts at two.
        QTest::newRow("none") << 0 << "TP02";
        QTest::newRow("one") << 1 << "TP02";
        QTest::newRow("two") << 2 << "TP01";
        QTest::newRow("three") << 3 << "TP01";
    }
    void paymentConditions()
    {
        QFETCH(int, rate);
        QFETCH(QString, condizioni);
        DatiPayloadFattura d = base();
        // Distinct days with amounts of 10 each. They do not add up to the 122 of the base
        // invoice, and the payload is expected all the same.
        for (int i = 0; i < rate; ++i)
            d.rate.append(rata(i + 1, 10));
        const ValueMap pag = buildFatturaPayload(d).value(u"pagamento").toMap();
        QCOMPARE(pag.value(u"condizioni").toString(), condizioni);
        // The key appears only with at least one instalment. Looking up the missing key gives an
        // empty list, so the size check holds for 0 as well.
        QCOMPARE(pag.contains(u"rate"), rate > 0);
        QCOMPARE(pag.value(u"rate").toList().size(), rate);
    }

    void instalmentWithoutDateOrAmount()
    {
        DatiPayloadFattura d = base();
        // The two gaps are treated differently: a missing date drops its key, while a missing
        // amount is written as 0. The incomplete instalment itself stays in the list.
        d.rate = {RataFattura{}, RataFattura{QDate(2026, 5, 1), std::nullopt}};
        const ValueList rate = buildFatturaPayload(d).value(u"pagamento").toMap().value(u"rate").toList();
        QCOMPARE(rate.at(0).toMap(), (ValueMap{{"importo", 0.0}}));
        QCOMPARE(rate.at(1).toMap(), (ValueMap{{"scadenza", "2026-05-01"}, {"importo", 0.0}}));
    }

    void creditNote()
    {
        DatiPayloadFattura d = base();
        d.tipoDocumento = QStringLiteral("TD04");
        // The flag is written inside the payment block, next to method and conditions, which stay
        // in place.
        d.senzaDatiPagamento = true;
        d.numeroCollegata = QStringLiteral(" 12 ");
        d.dataCollegata = QDate(2026, 1, 9);
        const PayloadFattura p = buildFatturaPayload(d);
        QCOMPARE(p.value(u"tipoDocumento"), Value("TD04"));
        // The linked invoice closes the payload, with its number trimmed.
        QCOMPARE(p.keys().last(), QStringLiteral("fatturaCollegata"));
        QCOMPARE(p.value(u"fatturaCollegata").toMap(), (ValueMap{{"numero", "12"}, {"data", "2026-01-09"}}));
        const ValueMap pag = p.value(u"pagamento").toMap();
        QCOMPARE(pag.keys(), (QStringList{"modalita", "condizioni", "senzaDatiPagamento"}));
        QCOMPARE(pag.value(u"senzaDatiPagamento"), Value(true));

        // The date of the linked invoice is optional, but the number is not: without a date the
        // block keeps the number, while a blank number leaves out the whole block, as
        // `absentKeysAreNeverWritten` shows.
        d.dataCollegata.reset();
        QCOMPARE(buildFatturaPayload(d).value(u"fatturaCollegata").toMap(), (ValueMap{{"numero", "12"}}));
    }

    void progressiveNumber_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<qint64>("progressivo");
        // The casts are needed: a plain literal is an int and would not match the type of the
        // column.
        QTest::newRow("digits") << "15" << qint64(15);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("blanks") << " 9 " << qint64(9);
        // The text must consist of digits once trimmed. "12/A" is not read as 12, and a sign is
        // refused too; each gives 0.
        QTest::newRow("letters") << "12/A" << qint64(0);
        QTest::newRow("sign") << "-3" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void progressiveNumber()
    {
        QFETCH(QString, numero);
        QFETCH(qint64, progressivo);
        QCOMPARE(progressivoDa(numero), progressivo);
        DatiPayloadFattura d = base();
        d.numero = numero;
        QCOMPARE(buildFatturaPayload(d).value(u"progressivo"), Value(progressivo));
        // An explicit progressive number takes precedence over the one derived from the text, also
        // in the rows where the text gives 0.
        d.progressivo = 41;
        QCOMPARE(buildFatturaPayload(d).value(u"progressivo"), Value(41));
    }

    void isoDateFromCalendarFields()
    {
        QCOMPARE(isoDate(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
        // The year is padded to four digits, so the text keeps its fixed width: 987 becomes
        // "0987".
        QCOMPARE(isoDate(QDate(987, 12, 31)), QStringLiteral("0987-12-31"));
    }

    void customerBlockDefaults()
    {
        DatiPayloadFattura d = base();
        // Country and recipient code fall back to a fixed value when empty or blank, so their keys
        // are present here, whereas a blank certified mail address has no default and its key is
        // left out.
        d.cliente.nazione = QString();
        d.cliente.codiceDestinatario = QStringLiteral("  ");
        d.cliente.pec = QStringLiteral("   ");
        const ValueMap c = buildFatturaPayload(d).value(u"cessionario").toMap();
        QCOMPARE(c.value(u"nazione"), Value("IT"));
        QCOMPARE(c.value(u"codiceDestinatario"), Value("0000000"));
        QVERIFY(!c.contains(u"pec"));
        QCOMPARE(c.value(u"denominazione"), Value("Beta srl"));
    }

    void rowsReadBack()
    {
        DatiPayloadFattura d = base();
        // A unit price with three decimals must survive the trip: only the row amount is rounded
        // to cents, not the stored price.
        d.righe = {riga(3, 0.335, 22), riga(1, 77.47, 0, QStringLiteral("N2.2"))};
        d.righe[1].codice = QStringLiteral("X");
        const PayloadFattura p = buildFatturaPayload(d);
        QCOMPARE(righeDaPayload(p), d.righe);

        // A payload without the `righe` key yields no rows and raises no error.
        QVERIFY(righeDaPayload(ValueMap{}).isEmpty());
        // Missing numbers get defaults: quantity 1, price 0 and rate 22. Reading leaves the text
        // as stored, since trimming happens on writing.
        const QList<RigaFattura> sola = righeDaPayload(
            ValueMap{{"righe", ValueList{ValueMap{{"descrizione", " x "}}}}});
        QCOMPARE(sola.size(), 1);
        QCOMPARE(sola.at(0).descrizione, QStringLiteral(" x ")); // not trimmed
        QCOMPARE(sola.at(0).quantita, 1.0);
        QCOMPARE(sola.at(0).prezzoUnitario, 0.0);
        QCOMPARE(sola.at(0).aliquota, 22.0);
        QVERIFY(!sola.at(0).codice && !sola.at(0).natura);
        // Integers, as the store gives whole numbers back.
        const QList<RigaFattura> interi = righeDaPayload(
            ValueMap{{"righe", ValueList{ValueMap{{"quantita", 2}, {"prezzoUnitario", 5}, {"aliquota", 0}}}}});
        QCOMPARE(interi.at(0).imponibile(), 10.0);
        // A stored 0 is a real rate and must not be mistaken for a missing one, which would turn
        // it into 22.
        QCOMPARE(interi.at(0).aliquota, 0.0);
    }

    void unreadableRows_data()
    {
        QTest::addColumn<ValueMap>("payload");
        // Missing keys get defaults, but a value of the wrong type is an error. The text "2" is
        // not converted and true is not taken as 1, because a guessed figure would end up in the
        // totals.
        QTest::newRow("rows not a list") << ValueMap{{"righe", "tutte"}};
        QTest::newRow("row not a map") << ValueMap{{"righe", ValueList{Value(1)}}};
        QTest::newRow("amount as text") << ValueMap{{"righe", ValueList{ValueMap{{"quantita", "2"}}}}};
        QTest::newRow("rate as bool") << ValueMap{{"righe", ValueList{ValueMap{{"aliquota", true}}}}};
    }
    void unreadableRows()
    {
        QFETCH(ValueMap, payload);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, righeDaPayload(payload));
    }

    void customerReadBack()
    {
        // The country and recipient code defaults match those used on writing, so a customer read
        // from an empty payload is written back with the same values.
        const ClienteFattura vuoto = clienteDaPayload(ValueMap{});
        QCOMPARE(vuoto.denominazione, QString());
        QCOMPARE(vuoto.nazione, QStringLiteral("IT"));
        QCOMPARE(vuoto.codiceDestinatario, QStringLiteral("0000000"));
        QVERIFY(!vuoto.piva && !vuoto.codiceFiscale && !vuoto.pec);

        const ClienteFattura c = clienteDaPayload(
            ValueMap{{"cessionario", ValueMap{{"denominazione", " Gamma "}, {"pec", "g@pec.it"}, {"nazione", "FR"}}}});
        QCOMPARE(c.denominazione, QStringLiteral(" Gamma ")); // as stored
        QCOMPARE(*c.pec, QStringLiteral("g@pec.it"));
        QCOMPARE(c.nazione, QStringLiteral("FR"));
        // A customer block of the wrong type throws, while a missing one gives the defaults above.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, clienteDaPayload(ValueMap{{"cessionario", "Gamma"}}));
    }

    void natureSubjectToStampDuty_data()
    {
        QTest::addColumn<QString>("natura");
        QTest::addColumn<bool>("sconta");
        // A row with no nature is subject to the duty. Sub-codes such as N2.1 and n2.2 follow
        // their family, and neither case nor surrounding blanks matter.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("N1") << "N1" << true;
        QTest::newRow("N2") << "N2" << true;
        QTest::newRow("n2.2 with blanks") << " n2.2 " << true;
        QTest::newRow("N2.1") << "N2.1" << true;
        QTest::newRow("N3.2") << "N3.2" << false;
        QTest::newRow("N4") << "N4" << true;
        QTest::newRow("N5") << "N5" << true;
        QTest::newRow("N6.1") << "N6.1" << false;
        QTest::newRow("N7") << "N7" << false;
    }
    void natureSubjectToStampDuty()
    {
        QFETCH(QString, natura);
        QFETCH(bool, sconta);
        QCOMPARE(naturaScontaBollo(natura), sconta);
    }

    void stampDuty_data()
    {
        QTest::addColumn<QList<RigaFattura>>("righe");
        QTest::addColumn<QString>("regime");
        QTest::addColumn<double>("base");
        QTest::addColumn<bool>("dovuto");
        // The duty starts strictly above the threshold: 77.47 owes nothing, one cent more owes it.
        QTest::newRow("exactly 77.47 owes nothing")
            << QList<RigaFattura>{riga(1, 77.47, 0)} << "RF19" << 77.47 << false;
        QTest::newRow("77.48 owes the duty") << QList<RigaFattura>{riga(1, 77.48, 0)} << "RF19" << 77.48 << true;
        // 40.005 and 37.465 round to 40.01 and 37.47, which makes 77.48 and owes the duty; the
        // unrounded sum, 77.47, would not. The lower-case regime must be recognised as well.
        QTest::newRow("sum of rows rounded each")
            << QList<RigaFattura>{riga(1, 40.005, 0), riga(1, 37.465, 0)} << "rf19" << 77.48 << true;
        QTest::newRow("no nature counts under RF01 too")
            << QList<RigaFattura>{riga(1, 100, 0)} << "RF01" << 100.0 << true;
        QTest::newRow("N3.2 never counts")
            << QList<RigaFattura>{riga(1, 500, 0, QStringLiteral("N3.2"))} << "RF19" << 0.0 << false;
        // `naturaScontaBollo` accepts N1, yet `baseBollo` leaves this row out. With it the base
        // would be 78 and cross the threshold.
        QTest::newRow("the N1 reimbursement row never counts")
            << QList<RigaFattura>{riga(1, 76, 0), riga(1, 2, 0, QStringLiteral("n1"))} << "RF19" << 76.0 << false;
        // Only the 50 without VAT enters the base; the 1000 taxed at 22 % would otherwise make the
        // duty due.
        QTest::newRow("taxed rows never count")
            << QList<RigaFattura>{riga(1, 1000, 22), riga(1, 50, 0, QStringLiteral("N2.2"))} << "RF01" << 50.0 << false;
    }
    void stampDuty()
    {
        QFETCH(QList<RigaFattura>, righe);
        QFETCH(QString, regime);
        QFETCH(double, base);
        QFETCH(bool, dovuto);
        // Base and decision are checked on the same rows, so a change to one that the other does
        // not follow will show.
        QCOMPARE(baseBollo(righe, regime), base);
        QCOMPARE(bolloDovuto(righe, regime), dovuto);
    }
};

// Unlike the application-less variant, this main creates a core application object, without
// needing a display.
QTEST_GUILESS_MAIN(TestFatturaPayload)
#include "test_fattura_payload.moc"
