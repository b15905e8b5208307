/*
 * Checks how client, invoice, register and counter records are read from and written to stored
 * maps. Slots build a ValueMap or a model by hand, pass it through fromDoc, toMap or a static
 * builder, and compare fields, keys and exceptions. Qt Test calls a slot ending in _data first and
 * then its namesake once per row, so column names and types must match the QFETCH lines. The slots
 * share no state and can run in any order. Key lists are compared in order, so moving a field in a
 * model's written form fails here even when the values are right.
 */
#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/contatore_serie.h"
#include "core/models/documento_record.h"
#include "core/models/fattura_doc.h"
#include "core/models/fattura_emessa.h"
#include "core/models/record_type_error.h"

#include <QTest>

// Lets QTest::addColumn and QFETCH carry these two types; the declarations stand at file scope,
// ahead of the first use as a column type.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(Value)

class TestRegistryRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A stored null and a missing key must read alike: piva is present but null, the other four
    // optionals are absent, and all five come back without a value.
    void clientReadsWithDefaults()
    {
        const ClienteAnagrafica c = ClienteAnagrafica::fromDoc(
            QStringLiteral("c1"), {{"denominazione", "Alfa"}, {"piva", nullptr}, {"createdAt", RestTimestamp(1, 0)}});
        QCOMPARE(c.id, QStringLiteral("c1"));
        QCOMPARE(c.denominazione, QStringLiteral("Alfa"));
        QVERIFY(!c.piva && !c.codiceFiscale && !c.pec && !c.email && !c.telefono);
        QCOMPARE(c.nazione, QStringLiteral("IT"));
        QCOMPARE(c.codiceDestinatario, QStringLiteral("0000000"));
        QCOMPARE(c.fonte, QStringLiteral("manuale"));
        QVERIFY(c.indirizzo.isEmpty());
        // A number in a text field must throw, not turn into the text "20100".
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ClienteAnagrafica::fromDoc(QStringLiteral("c2"), {{"cap", 20100}}));
    }

    // The inputs carry blanks, lower case and null strings, because toMap is expected to clean
    // them on the way out.
    void clientWriteForm()
    {
        ClienteAnagrafica c;
        c.id = QStringLiteral("ignored");
        c.denominazione = QStringLiteral(" Beta srl ");
        c.piva = QStringLiteral("  ");
        c.codiceFiscale = QStringLiteral(" BTASRL ");
        c.nazione = QStringLiteral(" de ");
        c.codiceDestinatario = QString();
        c.provincia = QStringLiteral("mi");
        c.email = QStringLiteral(" a@b.it ");
        c.telefono = QString();
        c.fonte = QStringLiteral("company");
        const ValueMap m = c.toMap();
        // The id set above is not among the keys: it names the document and is not one of its
        // fields. The thirteen keys are written even where the value is null.
        QCOMPARE(m.keys(),
                 (QStringList{"denominazione", "piva", "codiceFiscale", "indirizzo", "cap", "comune", "provincia",
                              "nazione", "codiceDestinatario", "pec", "email", "telefono", "fonte"}));
        QCOMPARE(m.value(u"denominazione"), Value("Beta srl"));
        // Blanks alone become an explicit null; contains() proves that the key itself was written.
        QVERIFY(m.contains(u"piva") && m.value(u"piva").isNull());
        QCOMPARE(m.value(u"codiceFiscale"), Value("BTASRL"));
        QCOMPARE(m.value(u"nazione"), Value("DE"));
        // A null code falls back to the same default that fromDoc gives when the key is missing.
        QCOMPARE(m.value(u"codiceDestinatario"), Value("0000000"));
        QCOMPARE(m.value(u"provincia"), Value("MI"));
        QCOMPARE(m.value(u"email"), Value("a@b.it"));
        QVERIFY(m.value(u"telefono").isNull());
        QCOMPARE(m.value(u"fonte"), Value("company"));
        // Reading the written map back must give DE, not the IT used when nazione is absent.
        QCOMPARE(ClienteAnagrafica::fromDoc(QStringLiteral("x"), m).nazione, QStringLiteral("DE"));
    }

    // A missing part takes its separator or brackets with it: Milano with MI gives "Milano (MI)",
    // Berlin alone gives "Berlin", and an empty record gives an empty text.
    void clientSubtitle_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::addColumn<QString>("expected");
        QTest::newRow("vat and place") << ValueMap{{"piva", "01234567890"}, {"comune", "Milano"}, {"provincia", "MI"}}
                                       << QStringLiteral("P.IVA 01234567890 · Milano (MI)");
        QTest::newRow("tax code only") << ValueMap{{"codiceFiscale", "RSSMRA80A01F205X"}}
                                       << QStringLiteral("CF RSSMRA80A01F205X");
        // An empty piva counts as absent, so the tax code takes its place instead of leaving a
        // bare "P.IVA".
        QTest::newRow("empty vat uses tax code")
            << ValueMap{{"piva", ""}, {"codiceFiscale", "CF1"}} << QStringLiteral("CF CF1");
        QTest::newRow("town without province") << ValueMap{{"comune", "Berlin"}} << QStringLiteral("Berlin");
        QTest::newRow("nothing") << ValueMap{} << QString();
    }
    void clientSubtitle()
    {
        QFETCH(ValueMap, doc);
        QFETCH(QString, expected);
        QCOMPARE(ClienteAnagrafica::fromDoc(QString(), doc).sottotitolo(), expected);
    }

    // Unlike the client's toMap, this block drops a blank pec instead of writing null, while
    // indirizzo, cap and comune appear though they were never set.
    void customerBlockCessionario()
    {
        ClienteFattura c;
        c.denominazione = QStringLiteral(" Gamma ");
        c.piva = QStringLiteral(" 123 ");
        c.provincia = QStringLiteral(" to ");
        c.pec = QStringLiteral("   ");
        const ValueMap m = c.toCessionario();
        QCOMPARE(m.keys(), (QStringList{"denominazione", "piva", "indirizzo", "cap", "comune", "provincia", "nazione",
                                        "codiceDestinatario"}));
        QCOMPARE(m.value(u"piva"), Value("123"));
        QCOMPARE(m.value(u"provincia"), Value("TO"));
        QCOMPARE(m.value(u"nazione"), Value("IT"));
        QCOMPARE(m.value(u"codiceDestinatario"), Value("0000000"));
    }

    void registerEntry()
    {
        const QDateTime adesso(QDate(2026, 3, 3), QTime(9, 0));
        FatturaDoc f = FatturaDoc::fromDoc(QStringLiteral("em_1"), {});
        // An empty document still reads. The date falls back to the epoch, and dataMancante tells
        // that from a real date.
        QVERIFY(f.dataMancante);
        QCOMPARE(f.data.toMSecsSinceEpoch(), 0);
        QVERIFY(f.emessa);
        QCOMPARE(f.importo, 0.0);

        const RestTimestamp ts = RestTimestamp::fromDateTime(adesso);
        // The integers -100 and -122 must read as doubles just as -22.0 does. emessa is given as
        // false because true is the default seen above.
        f = FatturaDoc::fromDoc(QStringLiteral("r1"), {{"data", ts},
                                                       {"imponibile", -100},
                                                       {"iva", -22.0},
                                                       {"importo", -122},
                                                       {"numero", "7"},
                                                       {"emessa", false},
                                                       {"controparteNome", "Fornitore"}});
        QCOMPARE(f.data, adesso);
        QCOMPARE(f.imponibile, -100.0);
        QVERIFY(!f.emessa);
        QCOMPARE(*f.numero, QStringLiteral("7"));
        const ValueMap m = f.toMap();
        QCOMPARE(m.keys(), (QStringList{"data", "imponibile", "iva", "importo", "numero", "emessa", "controparteNome",
                                        "contropartePiva", "createdAt"}));
        QCOMPARE(m.value(u"data"), Value(ts));
        QVERIFY(m.value(u"contropartePiva").isNull());
        // createdAt was not in the map that was read: it is written as a server-time marker, not
        // as a local clock value.
        QVERIFY(m.value(u"createdAt").isServerTime());
        // Text in a date or an amount must throw; falling back to the defaults would turn a
        // damaged record into one dated 1970 or worth nothing.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, FatturaDoc::fromDoc({}, {{"data", "2026-03-03"}}));
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, FatturaDoc::fromDoc({}, {{"importo", "1"}}));
    }

    // The id joins serie, year and number with underscores. Within the number, outer blanks go and
    // a run of unsuitable characters becomes one dash: " A  B " gives A-B and "1--/A" gives 1-A.
    void issuedInvoiceId_data()
    {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("id");
        QTest::newRow("slash") << "fatture"
                               << "2026/15"
                               << "fatture_2026_2026-15";
        QTest::newRow("blanks") << "fatture"
                                << " A  B "
                                << "fatture_2026_A-B";
        QTest::newRow("empty") << "fatture"
                               << ""
                               << "fatture_2026_senza-numero";
        // Trimming comes before the test for an empty number, so three blanks count as none, while
        // "//" in the last row still leaves a dash.
        QTest::newRow("only blanks") << "fatture"
                                     << "   "
                                     << "fatture_2026_senza-numero";
        QTest::newRow("credit note") << "note_credito"
                                     << "7"
                                     << "note_credito_2026_7";
        QTest::newRow("dashes fold") << "fatture"
                                     << "1--/A"
                                     << "fatture_2026_1-A";
        // With underscores allowed here and in note_credito, splitting an id on underscores does
        // not recover its three parts.
        QTest::newRow("underscore kept") << "fatture"
                                         << "1_A"
                                         << "fatture_2026_1_A";
        QTest::newRow("accents") << "proforma"
                                 << "N°3"
                                 << "proforma_2026_N-3";
        QTest::newRow("only symbols") << "fatture"
                                      << "//"
                                      << "fatture_2026_-";
    }
    void issuedInvoiceId()
    {
        QFETCH(QString, serie);
        QFETCH(QString, numero);
        QFETCH(QString, id);
        QCOMPARE(FatturaEmessa::idEmessa(serie, 2026, numero), id);
    }

    // Both numbers give fatture_2026_1-A, so equal ids do not prove the same invoice. stessoNumero
    // has to compare the numbers themselves, without their outer blanks.
    void collidingNumbersAreDifferentInvoices()
    {
        QCOMPARE(FatturaEmessa::idEmessa("fatture", 2026, "1/A"), FatturaEmessa::idEmessa("fatture", 2026, "1-A"));
        QVERIFY(!FatturaEmessa::stessoNumero("1/A", "1-A"));
        QVERIFY(FatturaEmessa::stessoNumero(" 1/A", "1/A "));
    }

    void issuedInvoiceInForce_data()
    {
        QTest::addColumn<Value>("stato");
        QTest::addColumn<bool>("inVigore");
        QTest::newRow("missing") << Value() << true;
        QTest::newRow("empty") << Value("") << true;
        QTest::newRow("capitals with blanks") << Value("  EMESSA ") << true;
        QTest::newRow("rejected") << Value("scartata") << false;
        // A value that is not text means not in force, and it does not throw as fromDoc does.
        QTest::newRow("number") << Value(1) << false;
    }
    void issuedInvoiceInForce()
    {
        QFETCH(Value, stato);
        QFETCH(bool, inVigore);
        ValueMap row = {{"numero", "1"}};
        // A null in the column means a missing key, so nothing is put in the row.
        if (!stato.isNull())
            row.insert(QStringLiteral("stato"), stato);
        QCOMPARE(FatturaEmessa::emessaReale(row), inVigore);
    }

    void totalsRoundedOnlyOnIssuedInvoices()
    {
        const QDateTime data(QDate(2026, 3, 3), QTime(10, 0));
        const ValueMap doc = DocumentoRecord::datiNuovo("proforma", "3", data, "Cliente", 100.1, 22.022, {});
        // 100.1 + 22.022 is 122.122 and stays unrounded here; a total cut to 122.12 would fail
        // both checks, while toMap of the issued invoice below must give exactly that.
        QCOMPARE(doc.value(u"totale").toDouble(), 100.1 + 22.022);
        QVERIFY(qAbs(doc.value(u"totale").toDouble() - 122.122) < 1e-9);
        QCOMPARE(doc.keys(), (QStringList{"tipo", "numero", "data", "clienteNome", "imponibile", "imposta", "totale",
                                          "payload", "stato", "createdAt"}));
        QCOMPARE(doc.value(u"stato"), Value("aperto"));
        QCOMPARE(doc.value(u"data"), Value(RestTimestamp::fromDateTime(data)));

        FatturaEmessa e;
        e.numero = QStringLiteral("3");
        e.data = data;
        e.clienteNome = QStringLiteral("Cliente");
        e.imponibile = 100.1;
        e.imposta = 22.022;
        e.tipoDocumento = QStringLiteral("TD01");
        const ValueMap m = e.toMap();
        QCOMPARE(m.value(u"totale"), Value(122.12));
        QCOMPARE(m.keys(), (QStringList{"numero", "data", "clienteNome", "imponibile", "imposta", "totale",
                                        "attivitaId", "sdiStatus", "tipoDocumento", "rispostaSdi", "payload", "pagata",
                                        "dataPagamento", "createdAt"}));
        QVERIFY(m.value(u"dataPagamento").isNull());
        e.pagata = true;
        e.dataPagamento = data;
        QCOMPARE(e.toMap().value(u"dataPagamento"), Value(RestTimestamp::fromDateTime(data)));
        // 0.125 is exact in binary, so this is a true half cent: it must go up to 0.13, where
        // rounding half to even would give 0.12.
        e.imponibile = 0.125;
        e.imposta = 0;
        QCOMPARE(e.toMap().value(u"totale"), Value(0.13));

        // The update has updatedAt but no tipo, stato or createdAt, so the map holds nothing that
        // would reset what creation wrote.
        const ValueMap upd = DocumentoRecord::datiAggiornati("4", data, "C", 1, 2, {});
        QCOMPARE(upd.keys(), (QStringList{"numero", "data", "clienteNome", "imponibile", "imposta", "totale", "payload",
                                          "updatedAt"}));
        QCOMPARE(DocumentoRecord::datiConvertito("9").value(u"fatturaNumero"), Value("9"));
    }

    // A counter from another year starts again: 40 with anno 2025 counts as 0 in 2026, while 40
    // without a year is taken as it stands.
    void counterMaps_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("progressivo");
        QTest::newRow("none") << ValueMap{} << false << qint64(0);
        QTest::newRow("this year") << ValueMap{{"progressivo", 7}, {"anno", 2026}} << true << qint64(7);
        QTest::newRow("legacy without year") << ValueMap{{"progressivo", 40}} << true << qint64(40);
        QTest::newRow("another year") << ValueMap{{"progressivo", 40}, {"anno", 2025}} << true << qint64(0);
        // Reals are cut, not rounded: 12.7 gives 12, and 2026.4 still matches 2026.
        QTest::newRow("year as real") << ValueMap{{"progressivo", 12.7}, {"anno", 2026.4}} << true << qint64(12);
        QTest::newRow("no progressivo") << ValueMap{{"anno", 2026}} << true << qint64(0);
    }
    void counterMaps()
    {
        QFETCH(ValueMap, doc);
        QFETCH(bool, present);
        QFETCH(qint64, progressivo);
        // nullopt means that there is no counter document, so the doc column of the "none" row is
        // not used.
        QCOMPARE(ContatoreSerie::progressivoDa(present ? std::optional<ValueMap>(doc) : std::nullopt, 2026),
                 progressivo);
    }

    void counterPathsAndTypeErrors()
    {
        QCOMPARE(ContatoreSerie::serieDocId("fatture", 2026), QStringLiteral("fatture_2026"));
        QCOMPARE(ContatoreSerie::metaSeriePath("u1", "preventivi", 2026),
                 QStringLiteral("users/u1/meta/preventivi_2026"));
        QCOMPARE(ContatoreSerie::metaLegacyPath("u1", "fatture"), QStringLiteral("users/u1/meta/fatture"));
        const ValueMap m = ContatoreSerie::datiContatore(12, 2026);
        QCOMPARE(m.keys(), (QStringList{"progressivo", "anno", "updatedAt"}));
        // Digits in a text are still the wrong kind: "7" is not read as 7, and "2026" is not taken
        // as a matching year.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ContatoreSerie::progressivoDa(ValueMap{{"progressivo", "7"}}, 2026));
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ContatoreSerie::progressivoDa(ValueMap{{"anno", "2026"}}, 2026));
    }
};

// No application object is created, so a slot here cannot rely on an event loop. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp.
QTEST_APPLESS_MAIN(TestRegistryRecords)
#include "test_registry_records.moc"
