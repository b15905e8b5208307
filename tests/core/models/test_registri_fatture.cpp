// Register entries, their ids and rebuild from issued records, collections,
// flat-rate revenue, series and original-file names.
#include "core/models/data_ignota.h"
#include "core/models/fattura_doc.h"
#include "core/models/fattura_emessa.h"
#include "core/models/incasso.h"
#include "core/models/originale_fattura.h"
#include "core/models/record_type_error.h"
#include "core/rules/ricavi_forfettario.h"

#include <QTest>

// Lets the channel travel through the QTest data tables as a column of its own type.
Q_DECLARE_METATYPE(FonteIncasso)

namespace {

// Local time, like the dates the rows read from ISO text without a zone. The ids below take their
// year, 2025, from it.
const QDateTime kData(QDate(2025, 6, 10), QTime(11, 30));

// Wraps a date in the timestamp type stored in records. Readers treat it differently from text or
// a plain integer, which is why the tables keep the kinds apart.
RestTimestamp ts(const QDateTime& d = kData)
{
    return RestTimestamp::fromDateTime(d);
}

// A complete issued record in which the keys of extra replace or add to the defaults. Passing
// Value() leaves the key present but null; to test a missing key it must be removed afterwards.
ValueMap emessa(ValueMap extra)
{
    ValueMap m{{"numero", "15"},    {"data", ts()},    {"clienteNome", "Beta srl"},
               {"imponibile", 100}, {"imposta", 22.0}, {"tipoDocumento", "TD01"}};
    for (const auto& [k, v] : extra)
        m.insert(k, v);
    return m;
}

// An entry with only the fields the revenue rule needs; iva keeps its default, so vatMovement sets
// it itself. Pass emessa = false for a received document.
FatturaDoc voce(double imponibile, double importo, std::optional<QString> numero, bool emessa = true)
{
    FatturaDoc f;
    f.data = kData;
    f.imponibile = imponibile;
    f.importo = importo;
    f.numero = std::move(numero);
    f.emessa = emessa;
    return f;
}

// With nota = false it imitates a collection whose date could not be read, normally paired with
// dataIgnota().
Incasso incasso(double importo, std::optional<QString> numeroFattura, QDateTime data = kData, bool nota = true)
{
    Incasso i;
    i.importo = importo;
    i.numeroFattura = std::move(numeroFattura);
    i.data = std::move(data);
    i.dataNota = nota;
    return i;
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. The tests build their own values and share only the constant date and the helpers above.
class TestRegistriFatture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The id is "em_", the year, an optional type and the number. Blanks around the number are
    // trimmed, and characters other than letters, digits, dash and underscore become dashes, with
    // runs reduced to one: " 12/A " gives "12-A" and "a//b" gives "a-b".
    void registerId_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("id");
        QTest::newRow("blanks and slash") << " 12/A "
                                          << "TD01"
                                          << "em_2025_12-A";
        // The type is trimmed and upper-cased before it enters the id, which keeps credit note
        // 12/A apart from invoice 12/A of the same year.
        QTest::newRow("credit note, lower case") << " 12/A "
                                                 << "td04"
                                                 << "em_2025_TD04_12-A";
        QTest::newRow("double slash") << "a//b"
                                      << "TD01"
                                      << "em_2025_a-b";
        // Any type beginning with TD01 counts as an ordinary invoice and adds no type part, and so
        // does a blank type.
        QTest::newRow("TD01 prefix") << "7"
                                     << "td01x"
                                     << "em_2025_7";
        QTest::newRow("no type") << "7"
                                 << " "
                                 << "em_2025_7";
        QTest::newRow("other type") << "7"
                                    << " td06 "
                                    << "em_2025_TD06_7";
        QTest::newRow("only dashes") << "---"
                                     << "TD01"
                                     << "em_2025_-";
        QTest::newRow("underscore kept, accent folded") << "N°3_b"
                                                        << "TD01"
                                                        << "em_2025_N-3_b";
        // Without a usable number the id falls back on the milliseconds of the date, so unnumbered
        // documents with different dates still get different ids.
        const QString ms = QString::number(kData.toMSecsSinceEpoch());
        QTest::newRow("empty number") << ""
                                      << "TD01"
                                      << "em_2025_" + ms;
        QTest::newRow("blank number") << "   "
                                      << "TD04"
                                      << "em_2025_TD04_" + ms;
    }
    void registerId()
    {
        QFETCH(QString, numero);
        QFETCH(QString, tipo);
        QFETCH(QString, id);
        QCOMPARE(FatturaDoc::idEmessa(kData, numero, tipo), id);
    }

    void registerIdDefaultsToInvoice()
    {
        // Leaving out the type must give the same id as an ordinary invoice.
        QCOMPARE(FatturaDoc::idEmessa(kData, QStringLiteral("3")), QStringLiteral("em_2025_3"));
    }

    void entryWithoutDateFallsInNoYear()
    {
        // A missing date is not an error: the entry gets the marker date and the dataMancante
        // flag. The marker's year is checked in local time because sums are made by calendar year,
        // and it must land in 1970, far from any real one. An entry that doesn't say otherwise
        // counts as issued.
        const FatturaDoc f = FatturaDoc::fromDoc(QStringLiteral("x"), ValueMap{{"importo", 10}});
        QVERIFY(f.dataMancante);
        QCOMPARE(f.data, dataIgnota());
        QVERIFY(eDataIgnota(f.data));
        QCOMPARE(f.data.toLocalTime().date().year(), 1970);
        QVERIFY(f.emessa);
        QCOMPARE(f.importo, 10.0);
        const FatturaDoc g = FatturaDoc::fromDoc(QStringLiteral("y"), ValueMap{{"data", ts()}, {"emessa", false}});
        QVERIFY(!g.dataMancante);
        QCOMPARE(g.data, kData);
        QVERIFY(!g.emessa);
    }

    // Absent fields are tolerated, but present ones of another kind are refused, dates included.
    // This is stricter than Incasso::fromDoc, which accepts a date written as ISO text.
    void entryOfWrongType_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::newRow("date as text") << ValueMap{{"data", "2025-06-10"}};
        QTest::newRow("date as integer") << ValueMap{{"data", 1749548400000LL}};
        QTest::newRow("amount as text") << ValueMap{{"data", ts()}, {"importo", "10"}};
        QTest::newRow("issued as text") << ValueMap{{"data", ts()}, {"emessa", "si"}};
        QTest::newRow("number as integer") << ValueMap{{"data", ts()}, {"numero", 15}};
    }
    void entryOfWrongType()
    {
        QFETCH(ValueMap, doc);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, FatturaDoc::fromDoc(QStringLiteral("x"), doc));
    }

    void vatMovement()
    {
        FatturaDoc f = voce(100, 122, QStringLiteral("1"), false);
        f.iva = 22;
        // Only the date, the tax and the direction pass into the movement; the taxable amount and
        // the total stay behind. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(f.mov(), (MovIva{kData, 22, false}));
    }

    // Where presa is false the remaining columns are filler, since the test stops before reading
    // them.
    void rebuildFromIssuedRecord_data()
    {
        QTest::addColumn<ValueMap>("record");
        QTest::addColumn<bool>("presa");
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("imponibile");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("importo");
        // The total is the plain sum, 122.122, and must not be rounded to 122.12.
        QTest::newRow("invoice, total not rounded") << emessa({{"imponibile", 100.1}, {"imposta", 22.022}}) << true
                                                    << "em_2025_15" << 100.1 << 22.022 << 100.1 + 22.022;
        // A total stored in the record is preferred to the sum, so 122.02 stays although 100 and
        // 22 make 122.
        QTest::newRow("stored total wins")
            << emessa({{"totale", 122.02}}) << true << "em_2025_15" << 100.0 << 22.0 << 122.02;
        // Credit notes end up negative whatever sign the record uses: 100 becomes -100 here, and
        // -100 in the next row is not flipped back.
        QTest::newRow("credit note made negative")
            << emessa({{"tipoDocumento", " td04 "}}) << true << "em_2025_TD04_15" << -100.0 << -22.0 << -122.0;
        QTest::newRow("credit note already negative")
            << emessa({{"tipoDocumento", "TD04"}, {"imponibile", -100}, {"imposta", -22}}) << true << "em_2025_TD04_15"
            << -100.0 << -22.0 << -122.0;
        // The key is removed, not set to null, so this covers a record that never had a type.
        QTest::newRow("no type is an invoice") <<
            [] {
                ValueMap m = emessa({});
                m.remove(u"tipoDocumento");
                return m;
            }() << true << "em_2025_15" << 100.0
                                               << 22.0 << 122.0;
        QTest::newRow("stato emessa") << emessa({{"stato", "emessa"}}) << true << "em_2025_15" << 100.0 << 22.0
                                      << 122.0;
        // The state is compared without regard to case or surrounding blanks.
        QTest::newRow("stato Emessa is the same state")
            << emessa({{"stato", "Emessa"}}) << true << "em_2025_15" << 100.0 << 22.0 << 122.0;
        QTest::newRow("stato with blanks")
            << emessa({{"stato", " emessa "}}) << true << "em_2025_15" << 100.0 << 22.0 << 122.0;
        // A converted document gives no entry.
        QTest::newRow("converted is skipped") << emessa({{"stato", "convertito"}}) << false << "" << 0.0 << 0.0 << 0.0;
        // A text date makes the rebuild skip the record, whereas FatturaDoc::fromDoc throws on the
        // same value.
        QTest::newRow("date as text is skipped")
            << emessa({{"data", "2025-06-10"}}) << false << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("no date is skipped") << emessa({{"data", Value()}}) << false << "" << 0.0 << 0.0 << 0.0;
        // Taxable amount and tax are both negligible here, so there is nothing to register. In the
        // next row a single cent of tax is enough to keep the record.
        QTest::newRow("amounts below half a cent are skipped")
            << emessa({{"imponibile", 0.004}, {"imposta", 0}}) << false << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("one cent of VAT is taken")
            << emessa({{"imponibile", 0}, {"imposta", 0.01}}) << true << "em_2025_15" << 0.0 << 0.01 << 0.01;
        // A plain date-time is accepted as well as the stored timestamp.
        QTest::newRow("date-time value") << emessa({{"data", kData}}) << true << "em_2025_15" << 100.0 << 22.0 << 122.0;
    }
    void rebuildFromIssuedRecord()
    {
        QFETCH(ValueMap, record);
        QFETCH(bool, presa);
        QFETCH(QString, id);
        QFETCH(double, imponibile);
        QFETCH(double, iva);
        QFETCH(double, importo);
        const std::optional<FatturaDoc> f = FatturaDoc::daEmessa(record);
        QCOMPARE(f.has_value(), presa);
        // A skipped record has no entry to inspect, and reading through the empty optional would
        // be undefined.
        if (!f)
            return;
        QCOMPARE(f->id, id);
        QCOMPARE(f->imponibile, imponibile);
        QCOMPARE(f->iva, iva);
        QCOMPARE(f->importo, importo);
        QVERIFY(f->emessa);
        QCOMPARE(f->data, kData);
        QCOMPARE(*f->numero, QStringLiteral("15"));
        QCOMPARE(*f->controparteNome, QStringLiteral("Beta srl"));
    }

    void rebuildTakesTheVatNumberFromTheCustomerBlock()
    {
        // The VAT number comes from the customer block inside the payload and is trimmed. One made
        // of blanks, or a record without payload, leaves the field unset rather than empty.
        const ValueMap payload{{"cessionario", ValueMap{{"denominazione", "Beta"}, {"piva", " 09876543217 "}}}};
        QCOMPARE(*FatturaDoc::daEmessa(emessa({{"payload", payload}}))->contropartePiva, QStringLiteral("09876543217"));
        const ValueMap senza{{"cessionario", ValueMap{{"denominazione", "Beta"}, {"piva", "  "}}}};
        QVERIFY(!FatturaDoc::daEmessa(emessa({{"payload", senza}}))->contropartePiva);
        QVERIFY(!FatturaDoc::daEmessa(emessa({}))->contropartePiva);
        // An empty customer name and a null number also become unset fields, and the id then uses
        // the milliseconds of the date.
        const FatturaDoc anonima = *FatturaDoc::daEmessa(emessa({{"clienteNome", ""}, {"numero", Value()}}));
        QVERIFY(!anonima.controparteNome && !anonima.numero);
        QCOMPARE(anonima.id, "em_2025_" + QString::number(kData.toMSecsSinceEpoch()));
    }

    void rebuildRefusesAmountsOfWrongType_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::newRow("imponibile") << "imponibile";
        QTest::newRow("imposta") << "imposta";
        QTest::newRow("totale") << "totale";
    }
    // Amounts are strict even though a bad date only skips the record: returning nothing here
    // would silently lose revenue. The base record has no "totale", so that row adds the key while
    // the other two replace theirs.
    void rebuildRefusesAmountsOfWrongType()
    {
        QFETCH(QString, chiave);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, FatturaDoc::daEmessa(emessa({{chiave, "100"}})));
    }

    // Invoices share one series whether transmitted or not, while credit notes, proformas and
    // quotes each have their own. An unknown type falls into the invoice series.
    void series_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("serie");
        QTest::newRow("invoice") << "fattura"
                                 << "fatture";
        QTest::newRow("not transmitted") << "fattura_non_trasmessa"
                                         << "fatture";
        QTest::newRow("credit note") << "nota_credito"
                                     << "note_credito";
        QTest::newRow("proforma") << "proforma"
                                  << "proforma";
        QTest::newRow("quote") << "preventivo"
                               << "preventivi";
        QTest::newRow("unknown") << "ricevuta"
                                 << "fatture";
    }
    void series()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, serie);
        QCOMPARE(FatturaEmessa::serie(tipo), serie);
    }

    void collectionChannel_data()
    {
        QTest::addColumn<Value>("etichetta");
        QTest::addColumn<FonteIncasso>("fonte");
        QTest::newRow("SdI") << Value("SdI") << FonteIncasso::sdi;
        QTest::newRow("Contanti") << Value("Contanti") << FonteIncasso::contanti;
        QTest::newRow("Bonifico") << Value("Bonifico") << FonteIncasso::bonifico;
        QTest::newRow("vending") << Value("Corrispettivi Vending Machine") << FonteIncasso::corrispettivoVending;
        QTest::newRow("online") << Value("Pagamenti online") << FonteIncasso::online;
        // Labels that are unknown or missing also end up as pos, so this channel serves as the
        // default. A label that isn't text is refused instead, as collectionOfWrongType shows.
        QTest::newRow("lower-case pos") << Value("pos") << FonteIncasso::pos;
        QTest::newRow("unknown label") << Value("Fattura SdI") << FonteIncasso::pos;
        QTest::newRow("missing") << Value() << FonteIncasso::pos;
    }
    void collectionChannel()
    {
        QFETCH(Value, etichetta);
        QFETCH(FonteIncasso, fonte);
        ValueMap doc{{"importo", 5}};
        // A null label means the key is left out of the document altogether.
        if (!etichetta.isNull())
            doc.insert(QStringLiteral("fonte"), etichetta);
        const Incasso i = Incasso::fromDoc(QStringLiteral("a"), doc);
        QCOMPARE(i.fonte, fonte);
        // Writing must give back the label that was read. Rows ending in pos are left out, because
        // an unknown or missing label cannot be recovered from that default.
        if (!etichetta.isNull() && fonte != FonteIncasso::pos)
            QCOMPARE(i.toMap().value(u"fonte"), etichetta);
    }

    // A collection accepts a timestamp, a date-time or ISO text; a bare date means local midnight.
    // Anything else, even a valid number of milliseconds, is not an error: the collection is kept
    // with dataNota false and the marker date, so its amount isn't lost.
    void collectionDate_data()
    {
        QTest::addColumn<Value>("data");
        QTest::addColumn<bool>("nota");
        QTest::addColumn<QDateTime>("attesa");
        QTest::newRow("timestamp") << Value(ts()) << true << kData;
        QTest::newRow("date-time") << Value(kData) << true << kData;
        QTest::newRow("ISO date") << Value("2025-06-10") << true << QDateTime(QDate(2025, 6, 10), QTime(0, 0));
        QTest::newRow("ISO date-time") << Value("2025-06-10T11:30:00") << true << kData;
        QTest::newRow("epoch milliseconds") << Value(kData.toMSecsSinceEpoch()) << false << dataIgnota();
        QTest::newRow("text that is no date") << Value("ieri") << false << dataIgnota();
        QTest::newRow("missing") << Value() << false << dataIgnota();
    }
    void collectionDate()
    {
        QFETCH(Value, data);
        QFETCH(bool, nota);
        QFETCH(QDateTime, attesa);
        const Incasso i = Incasso::fromDoc(QStringLiteral("a"), ValueMap{{"data", data}, {"importo", 10}});
        QCOMPARE(i.dataNota, nota);
        // Comparing milliseconds checks the instant itself, whichever time representation the
        // reader chose.
        QCOMPARE(i.data.toMSecsSinceEpoch(), attesa.toMSecsSinceEpoch());
    }

    // Apart from the date, fields of the wrong kind stop the read, including a channel given as a
    // number.
    void collectionOfWrongType_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::newRow("amount as text") << ValueMap{{"importo", "10"}};
        QTest::newRow("description as number") << ValueMap{{"descrizione", 3}};
        QTest::newRow("imported as text") << ValueMap{{"importatoSdi", "no"}};
        QTest::newRow("VAT rate as text") << ValueMap{{"aliquota", "22"}};
        QTest::newRow("taxable as text") << ValueMap{{"imponibile", "1"}};
        QTest::newRow("channel as number") << ValueMap{{"fonte", 2}};
    }
    void collectionOfWrongType()
    {
        QFETCH(ValueMap, doc);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, Incasso::fromDoc(QStringLiteral("a"), doc));
    }

    void collectionMaps()
    {
        Incasso i = incasso(50, QStringLiteral("7"));
        i.fonte = FonteIncasso::bonifico;
        i.origine = QStringLiteral("manuale");
        // Both maps share these keys in this order and differ only in the last one, so an update
        // never rewrites the creation time.
        const QStringList corpo{"importo", "fonte", "data", "descrizione", "numeroFattura", "importatoSdi", "origine"};
        QCOMPARE(i.toMap().keys(), corpo + QStringList{"createdAt"});
        QCOMPARE(i.toUpdateMap().keys(), corpo + QStringList{"updatedAt"});
        // An unset description is still written, as null, and its key stays in the list above.
        QVERIFY(i.toMap().value(u"descrizione").isNull());
        QCOMPARE(i.toMap().value(u"fonte"), Value("Bonifico"));
        QCOMPARE(i.toMap().value(u"data"), Value(ts()));
        // The creation time is a marker for the server to fill in, not a local clock value.
        QVERIFY(i.toMap().value(u"createdAt").isServerTime());
        // The id is not part of the map and comes back through the argument of fromDoc, so it has
        // to be set before comparing the round trip.
        i.id = QStringLiteral("a");
        QCOMPARE(Incasso::fromDoc(QStringLiteral("a"), i.toMap()), i);
    }

    // The vending channel blocks editing first, even for a manual origin. Then the origin decides:
    // "ai" and "manuale" stay editable even when imported, "ondara" and "corrispettivo_vm" do not.
    // Without an origin, the import flag settles it.
    void collectionEditable_data()
    {
        QTest::addColumn<QString>("origine");
        QTest::addColumn<FonteIncasso>("fonte");
        QTest::addColumn<bool>("importatoSdi");
        QTest::addColumn<bool>("modificabile");
        QTest::newRow("ai and imported") << "ai" << FonteIncasso::sdi << true << true;
        QTest::newRow("none and imported") << "" << FonteIncasso::sdi << true << false;
        QTest::newRow("none, by hand") << "" << FonteIncasso::contanti << false << true;
        QTest::newRow("ondara") << "ondara" << FonteIncasso::contanti << false << false;
        QTest::newRow("vending takings") << "corrispettivo_vm" << FonteIncasso::pos << false << false;
        QTest::newRow("vending channel beats manual")
            << "manuale" << FonteIncasso::corrispettivoVending << false << false;
        QTest::newRow("manual") << "manuale" << FonteIncasso::bonifico << true << true;
        QTest::newRow("unknown origin, imported") << "altro" << FonteIncasso::sdi << true << false;
    }
    void collectionEditable()
    {
        QFETCH(QString, origine);
        QFETCH(FonteIncasso, fonte);
        QFETCH(bool, importatoSdi);
        QFETCH(bool, modificabile);
        Incasso i;
        // An empty cell leaves the origin unset, which is the case the "none" rows describe.
        if (!origine.isEmpty())
            i.origine = origine;
        i.fonte = fonte;
        i.importatoSdi = importatoSdi;
        QCOMPARE(i.modificabile(), modificabile);
    }

    void collectionsTotalAddsEverything()
    {
        QCOMPARE(Incasso::totale({}), 0.0);
        // The plain total ignores dates and signs: 10 + 5.5 - 2 = 13.5, with the undated
        // collection included. Filtering by year belongs to ricaviForfettario.
        QCOMPARE(Incasso::totale({incasso(10, {}), incasso(5.5, {}, dataIgnota(), false), incasso(-2, {})}), 13.5);
    }

    // Revenue for 2025 is the year's collections plus the issued entries not already covered by
    // one of them, matched by number.
    void flatRateRevenue_data()
    {
        QTest::addColumn<QList<Incasso>>("incassi");
        QTest::addColumn<QList<FatturaDoc>>("fatture");
        QTest::addColumn<double>("ricavi");
        const QDateTime altroAnno(QDate(2024, 12, 31), QTime(23, 0));
        QTest::newRow("nothing") << QList<Incasso>{} << QList<FatturaDoc>{} << 0.0;
        // A taxable amount that is practically zero is replaced by the document total, so 0.004
        // with a total of 100 counts as 100.
        QTest::newRow("taxable below half a cent counts the total")
            << QList<Incasso>{} << QList<FatturaDoc>{voce(0.004, 100, QStringLiteral("1"))} << 100.0;
        // The matching number does not cancel a credit note: 200 - 50 = 150.
        QTest::newRow("credit note always subtracts")
            << QList<Incasso>{incasso(200, QStringLiteral("NC1"))}
            << QList<FatturaDoc>{voce(-50, -61, QStringLiteral("nc1"))} << 150.0;
        // The numbers match despite their case, so the invoice is not added on top of the
        // collection and 300 is counted once.
        QTest::newRow("paid through a collection, matched in lower case")
            << QList<Incasso>{incasso(300, QStringLiteral("ft-1"))}
            << QList<FatturaDoc>{voce(300, 366, QStringLiteral("FT-1"))} << 300.0;
        // The trailing blank makes the numbers differ, so both amounts count: 300 + 300 = 600.
        QTest::newRow("numbers compared whole, untrimmed")
            << QList<Incasso>{incasso(300, QStringLiteral("FT-1 "))}
            << QList<FatturaDoc>{voce(300, 366, QStringLiteral("FT-1"))} << 600.0;
        // The undated collection neither adds its 80 nor marks FT-2 as paid, so the invoice counts
        // in full for 100.
        QTest::newRow("collection with an unreadable date never counts")
            << QList<Incasso>{incasso(80, QStringLiteral("FT-2"), dataIgnota(), false)}
            << QList<FatturaDoc>{voce(100, 122, QStringLiteral("FT-2"))} << 100.0;
        QTest::newRow("collection of another year")
            << QList<Incasso>{incasso(80, {}, altroAnno)} << QList<FatturaDoc>{} << 0.0;
        QTest::newRow("received entries never count")
            << QList<Incasso>{} << QList<FatturaDoc>{voce(100, 122, QStringLiteral("R1"), false)} << 0.0;
        // The empty number of the collection must not match the missing number of the entry: 10 +
        // 40 = 50.
        QTest::newRow("entry without number always counts")
            << QList<Incasso>{incasso(10, QString())} << QList<FatturaDoc>{voce(40, 48.8, std::nullopt)} << 50.0;
    }
    void flatRateRevenue()
    {
        QFETCH(QList<Incasso>, incassi);
        QFETCH(QList<FatturaDoc>, fatture);
        QFETCH(double, ricavi);
        QCOMPARE(ricaviForfettario(incassi, fatture, 2025), ricavi);
    }

    // The extension follows the content type, with plain XML for an empty one. Slashes and blanks
    // in the number become underscores, while dashes and underscores stay; an empty number gives
    // the same name as none.
    void originalFileName_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<std::optional<QString>>("numero");
        QTest::addColumn<QString>("nome");
        QTest::newRow("zip") << "application/zip" << std::optional<QString>(QStringLiteral("2026/7"))
                             << "fattura_2026_7.zip";
        QTest::newRow("signed") << "application/pkcs7-mime" << std::optional<QString>(QStringLiteral("12/A"))
                                << "fattura_12_A.xml.p7m";
        QTest::newRow("plain, no number") << "" << std::optional<QString>() << "fattura.xml";
        QTest::newRow("one for one") << "text/xml" << std::optional<QString>(QStringLiteral("a b-c_d"))
                                     << "fattura_a_b-c_d.xml";
        QTest::newRow("empty number") << "text/xml" << std::optional<QString>(QString()) << "fattura.xml";
    }
    void originalFileName()
    {
        QFETCH(QString, contentType);
        QFETCH(std::optional<QString>, numero);
        QFETCH(QString, nome);
        QCOMPARE((OriginaleFattura{{}, contentType}.nomeFile(numero)), nome);
    }
};

// Starts a core application without any GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRegistriFatture)
#include "test_registri_fatture.moc"
