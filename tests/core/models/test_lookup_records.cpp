/*
 * Exercises the readers that turn loosely shaped lookup answers into typed records: a company
 * search, a VIES check and a registry extract. Maps go in through each record's static factory,
 * and the tests look at the fields, the derived texts and the conversion to a client. The readers
 * differ in strictness: the company one tries several key names and turns numbers into text, the
 * VIES one falls back to defaults, and the registry one throws on a value of the wrong kind.
 */
#include "core/models/company_result.h"
#include "core/models/esito_vies.h"
#include "core/models/record_type_error.h"
#include "core/models/visura_result.h"

#include <QTest>

// Qt Test keeps column values by meta type, so the ValueMap columns below need this declaration.
Q_DECLARE_METATYPE(ValueMap)

class TestLookupRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void companyFieldAliases()
    {
        // Several keys can feed one field, and a blank or null value does not stop the search: the
        // blank companyName gives way to denomination, the null vat to vat_number. The numeric cf
        // is accepted and becomes text.
        const CompanyResult r = CompanyResult::fromMap({{"companyName", "  "},
                                                        {"denomination", " Alfa Srl "},
                                                        {"vat", nullptr},
                                                        {"vat_number", "01234567890"},
                                                        {"cf", 1234},
                                                        {"certifiedEmail", "alfa@pec.it"},
                                                        {"recipientCode", "ABC1234"}});
        QCOMPARE(r.denominazione, QStringLiteral("Alfa Srl"));
        QCOMPARE(*r.piva, QStringLiteral("01234567890"));
        QCOMPARE(*r.codiceFiscale, QStringLiteral("1234"));
        QCOMPARE(*r.pec, QStringLiteral("alfa@pec.it"));
        QCOMPARE(*r.sdiCode, QStringLiteral("ABC1234"));
        // The source map is kept whole, including the blank and null entries that were passed
        // over.
        QCOMPARE(r.raw.size(), 7);
        QVERIFY(r.indirizzo.isEmpty());
    }

    void companyAddress_data()
    {
        QTest::addColumn<ValueMap>("address");
        QTest::addColumn<QStringList>("expected"); // indirizzo, cap, comune, provincia
        // A nested registered office takes precedence over the fields beside it, so the outer town
        // is ignored.
        QTest::newRow("registered office") << ValueMap{{"registeredOffice", ValueMap{{"streetName", "Via Roma"},
                                                                                     {"streetNumber", "1"},
                                                                                     {"zipCode", "20100"},
                                                                                     {"town", "Milano"},
                                                                                     {"province", "MI"}}},
                                                       {"town", "Ignorata"}}
                                           << QStringList{"Via Roma 1", "20100", "Milano", "MI"};
        QTest::newRow("toponym and number")
            << ValueMap{{"toponym", "Piazza"}, {"streetNumber", "3"}} << QStringList{"Piazza 3", "", "", ""};
        // A ready-made full address replaces the street parts, but postcode, town and province
        // still come from their own keys.
        QTest::newRow("full address wins") << ValueMap{{"fullAddress", " Via Po 2, Torino "},
                                                       {"streetName", "Via Po"},
                                                       {"city", "Torino"},
                                                       {"postalCode", "10100"},
                                                       {"provinceCode", "TO"}}
                                           << QStringList{"Via Po 2, Torino", "10100", "Torino", "TO"};
        QTest::newRow("street parts") << ValueMap{{"toponym", "Via"}, {"street", "Dante"}, {"number", 5}}
                                      << QStringList{"Via Dante 5", "", "", ""};
    }
    void companyAddress()
    {
        QFETCH(ValueMap, address);
        QFETCH(QStringList, expected);
        const CompanyResult r = CompanyResult::fromMap({{"address", address}});
        // The extra parentheses keep the commas inside the braces from being read as macro
        // argument separators.
        QCOMPARE((QStringList{r.indirizzo, r.cap, r.comune, r.provincia}), expected);
    }

    void companyAddressAsText()
    {
        const CompanyResult r = CompanyResult::fromMap({{"address", "Via Roma 1, Milano"}});
        // An address given as plain text is neither split nor copied into the street field; it
        // leaves the four fields empty without throwing.
        QVERIFY(r.indirizzo.isEmpty() && r.cap.isEmpty() && r.comune.isEmpty() && r.provincia.isEmpty());
    }

    void companySubtitle_data()
    {
        QTest::addColumn<ValueMap>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("vat and place") << ValueMap{{"vatCode", "01234567890"},
                                                   {"address", ValueMap{{"town", "Roma"}, {"province", "RM"}}}}
                                       << "P.IVA 01234567890 · Roma (RM)";
        // With no VAT number the tax code takes its place under the same P.IVA label.
        QTest::newRow("tax code shown as P.IVA")
            << ValueMap{{"taxCode", "RSSMRA80A01F205X"}} << "P.IVA RSSMRA80A01F205X";
        // A missing part takes its punctuation with it: no brackets without a province, no dot
        // without a number.
        QTest::newRow("town without province") << ValueMap{{"address", ValueMap{{"town", "Roma"}}}} << "Roma";
        QTest::newRow("nothing") << ValueMap{} << "";
    }
    void companySubtitle()
    {
        QFETCH(ValueMap, data);
        QFETCH(QString, expected);
        QCOMPARE(CompanyResult::fromMap(data).sottotitolo(), expected);
    }

    void companyAsNewClient()
    {
        CompanyResult r = CompanyResult::fromMap({{"companyName", "Beta"}, {"vatCode", "1"}, {"pec", "b@pec.it"}});
        ClienteAnagrafica c = r.toClienteAnagrafica();
        QVERIFY(c.id.isEmpty());
        // The lookup gave no recipient code, so the client gets the seven-zero placeholder. The
        // empty id above shows that conversion does not assign one.
        QCOMPARE(c.codiceDestinatario, QStringLiteral("0000000"));
        QCOMPARE(c.nazione, QStringLiteral("IT"));
        QCOMPARE(c.fonte, QStringLiteral("company"));
        QCOMPARE(*c.pec, QStringLiteral("b@pec.it"));
        QVERIFY(!c.email && !c.telefono);
        r.sdiCode = QStringLiteral("M5UXCR1");
        // Conversion reads the current fields, not the stored source map, so a code set after the
        // lookup reaches the client.
        QCOMPARE(r.toClienteAnagrafica().codiceDestinatario, QStringLiteral("M5UXCR1"));
    }

    void viesCountries_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<bool>("coperto");
        QTest::newRow("de") << "de" << true;
        QTest::newRow("it with blanks") << " it " << true;
        QTest::newRow("EL") << "EL" << true;
        // VIES lists Greece as EL, so its ISO code GR is refused. Case and outer blanks, by
        // contrast, are forgiven.
        QTest::newRow("GR") << "GR" << false;
        QTest::newRow("GB") << "GB" << false;
        QTest::newRow("CH") << "CH" << false;
        QTest::newRow("empty") << "" << false;
    }
    void viesCountries()
    {
        QFETCH(QString, codice);
        QFETCH(bool, coperto);
        QCOMPARE(paeseVies(codice), coperto);
    }

    void viesTableOrder()
    {
        QStringList codici;
        for (const StatoVies& s : statiVies())
            codici << s.codice;
        // The table is sorted by code, not by country name; counting from zero, EL is entry 8,
        // which the next check relies on.
        QCOMPARE(codici.join(u','),
                 QStringLiteral("AT,BE,BG,CY,CZ,DE,DK,EE,EL,ES,FI,FR,HR,HU,IE,IT,LT,LU,LV,MT,NL,PL,PT,RO,SE,SI,SK"));
        QCOMPARE(statiVies().at(8).nome, QStringLiteral("Grecia"));
    }

    void viesOutcome()
    {
        // The current time is handed in rather than read from the clock, so the fallback below can
        // be compared exactly.
        const QDateTime adesso(QDate(2026, 3, 3), QTime(9, 30));
        EsitoVies e = EsitoVies::daMappa({{"valido", true},
                                          {"denominazione", "Muster GmbH"},
                                          {"paese", "DE"},
                                          {"partitaIva", "123456789"},
                                          {"verificatoIl", "2026-03-01T10:00:00Z"},
                                          {"daCache", true}},
                                         adesso);
        QVERIFY(e.valido && e.daCache);
        QCOMPARE(e.partitaIvaCompleta(), QStringLiteral("DE123456789"));
        QCOMPARE(e.verificatoIl, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toLocalTime());
        // QDateTime equality compares instants, so the line above would also pass for a value left
        // in UTC. This one proves the conversion to local time.
        QCOMPARE(e.verificatoIl.timeSpec(), Qt::LocalTime);

        // Neither the text "true" nor the number 1 counts as a boolean, so both flags stay false.
        // A date that does not parse is replaced by the supplied time, just as a missing one is.
        e = EsitoVies::daMappa({{"valido", "true"}, {"verificatoIl", "ieri"}, {"daCache", 1}}, adesso);
        QVERIFY(!e.valido && !e.daCache);
        QCOMPARE(e.verificatoIl, adesso);
        QVERIFY(e.denominazione.isEmpty());
        QCOMPARE(EsitoVies::daMappa({}, adesso).verificatoIl, adesso);
    }

    void registryExtract()
    {
        const VisuraResult r = VisuraResult::fromMap(
            {{"tipoSoggetto", "societa"}, {"pIva", "01234567890"}, {"codiceAteco", nullptr}});
        QCOMPARE(*r.tipoSoggetto, QStringLiteral("societa"));
        QCOMPARE(*r.pIva, QStringLiteral("01234567890"));
        QVERIFY(!r.codiceAteco && !r.ragioneSociale);
        const VisuraResult vuoto = VisuraResult::fromMap({});
        QVERIFY(!vuoto.tipoSoggetto && !vuoto.formaSocietaria && !vuoto.ragioneSociale && !vuoto.pIva &&
                !vuoto.codiceAteco && !vuoto.descrizioneAttivita);
        // Absent and null values leave a field unset, but a number where text is expected throws.
        // The company reader would have turned the same kind of value into text.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, VisuraResult::fromMap({{"pIva", 1234567890}}));
    }
};

// This main creates no application object, so the slots must not depend on one. The include after
// it brings in the meta-object code that Q_OBJECT needs when the class is declared in a source
// file.
QTEST_APPLESS_MAIN(TestLookupRecords)
#include "test_lookup_records.moc"
