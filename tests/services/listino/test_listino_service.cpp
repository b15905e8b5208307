// The price list: ProdottoListino and ListinoService over the local backend.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "core/models/record_type_error.h"
#include "services/listino/listino_service.h"

#include <QTest>

#include <cmath>

namespace {

// The service is one shared instance for the whole run, so what separates one test from the next
// is the signed-in user and the stored documents, not a fresh service.
ListinoService& listino()
{
    return ListinoService::instance();
}

// Built again at each call from the current uid, so it has to be called after signUp and follows
// whoever is signed in at that moment.
QString prodottiPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/listino_prodotti");
}

// The document behind the product codes. Its progressivo field holds the last number handed out,
// not the next one: with 9999 stored, the next product gets P10000.
QString contatorePath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/meta/listino");
}

// Leaves id and codice empty. That is what makes salva treat the product as a new one and take a
// number from the counter for it.
ProdottoListino nuovo(const QString& descrizione, double prezzo = 10, double aliquota = 22)
{
    ProdottoListino p;
    p.descrizione = descrizione;
    p.prezzoUnitario = prezzo;
    p.aliquota = aliquota;
    return p;
}

// Writes straight to the store and goes around ListinoService, so a document can lack fields or
// hold the wrong kind of value. No code is assigned and the counter is not moved.
QString aggiungi(const ValueMap& data)
{
    return TestWait::waitFor(fiscalDb().addDoc(prodottiPath(), data));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList descrizioni(const QList<ProdottoListino>& l)
{
    QStringList out;
    for (const ProdottoListino& p : l)
        out << p.descrizione;
    return out;
}

} // namespace

// The conversion tests call static functions and need no session. The tests that store products
// call f.signUp() first, because the paths and the writes depend on a signed-in user. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once for each row.
class TestListinoService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a stored map with the values expected after reading. conUnita tells whether a
    // unit should be present at all, since a missing unit is an empty optional and not an empty
    // string.
    void readsStoredProduct_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<double>("aliquota");
        QTest::addColumn<QString>("codice");
        QTest::addColumn<bool>("conUnita");
        QTest::newRow("complete") << ValueMap{{"codice", "P0003"},
                                              {"descrizione", "Consulenza"},
                                              {"prezzoUnitario", 80.5},
                                              {"aliquota", 5.5},
                                              {"unitaMisura", "ore"}}
                                  << 80.5 << 5.5 << "P0003" << true;
        // The price is stored as the integer 3 and must read as 3.0: whole numbers are accepted
        // where a double is expected.
        QTest::newRow("no rate reads 22")
            << ValueMap{{"descrizione", "A"}, {"prezzoUnitario", 3}} << 3.0 << 22.0 << "" << false;
        QTest::newRow("no price reads 0")
            << ValueMap{{"descrizione", "A"}, {"aliquota", 4}} << 0.0 << 4.0 << "" << false;
        // An explicit null counts the same as a missing key. The description is absent here too,
        // and the reading still succeeds.
        QTest::newRow("nulls take defaults") << ValueMap{{"codice", Value()},
                                                         {"prezzoUnitario", Value()},
                                                         {"aliquota", Value()},
                                                         {"unitaMisura", Value()}}
                                             << 0.0 << 22.0 << "" << false;
    }
    // The id comes from the first argument, as the document map does not carry it.
    void readsStoredProduct()
    {
        QFETCH(ValueMap, doc);
        QFETCH(double, prezzo);
        QFETCH(double, aliquota);
        QFETCH(QString, codice);
        QFETCH(bool, conUnita);
        const ProdottoListino p = ProdottoListino::fromDoc(QStringLiteral("x1"), doc);
        QCOMPARE(p.id, QStringLiteral("x1"));
        QCOMPARE(p.prezzoUnitario, prezzo);
        QCOMPARE(p.aliquota, aliquota);
        QCOMPARE(p.codice, codice);
        QCOMPARE(p.unitaMisura.has_value(), conUnita);
    }

    // Only a missing or null value falls back to a default. A value of another kind is refused and
    // not converted: the text "12" does not become the price 12.
    void wrongKindFailsTheReading_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::newRow("price as text") << ValueMap{{"prezzoUnitario", "12"}};
        QTest::newRow("rate as text") << ValueMap{{"aliquota", "22"}};
        QTest::newRow("description as number") << ValueMap{{"descrizione", 5}};
        QTest::newRow("unit as number") << ValueMap{{"unitaMisura", 1}};
    }
    void wrongKindFailsTheReading()
    {
        QFETCH(ValueMap, doc);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, ProdottoListino::fromDoc(QStringLiteral("x"), doc));
    }

    // toMap trims the texts and writes a unit made only of blanks as null.
    void writtenMapHasItsKeysInOrder()
    {
        ProdottoListino p = nuovo(QStringLiteral("  Sito web  "), 1200, 22);
        p.id = QStringLiteral("mai-scritto");
        p.unitaMisura = QStringLiteral("   ");
        const ValueMap m = p.toMap();
        // Comparing the whole key list fixes the order and also proves that the id set above is
        // not written into the document.
        QCOMPARE(m.keys(), (QStringList{"codice", "descrizione", "prezzoUnitario", "aliquota", "unitaMisura"}));
        QCOMPARE(m.value(u"descrizione"), Value("Sito web"));
        // The key list has already shown that unitaMisura is present, so this is a null kept under
        // its key and not a dropped field.
        QVERIFY(m.value(u"unitaMisura").isNull());
        p.unitaMisura = QStringLiteral(" pz ");
        QCOMPARE(p.toMap().value(u"unitaMisura"), Value("pz"));
    }

    // The same number is shown in two ways. A price has grouping points, a decimal comma and at
    // least two decimals; a rate has a decimal point, no grouping and no padding. So 1234.5 gives
    // "1.234,50" as a price and "1234.5" as a rate.
    void fieldTexts_data()
    {
        QTest::addColumn<double>("valore");
        QTest::addColumn<QString>("prezzo");
        QTest::addColumn<QString>("aliquota");
        QTest::newRow("whole") << 480.0 << "480,00"
                               << "480";
        QTest::newRow("one decimal") << 1234.5 << "1.234,50"
                                     << "1234.5";
        QTest::newRow("reduced rate") << 5.5 << "5,50"
                                      << "5.5";
        QTest::newRow("three decimals") << 0.125 << "0,125"
                                        << "0.125";
        QTest::newRow("binary fraction") << 0.1 << "0,10"
                                         << "0.1";
        QTest::newRow("large") << 1500000.0 << "1.500.000,00"
                               << "1500000";
        QTest::newRow("zero") << 0.0 << "0,00"
                              << "0";
        QTest::newRow("negative") << -12.5 << "-12,50"
                                  << "-12.5";
    }
    void fieldTexts()
    {
        QFETCH(double, valore);
        QFETCH(QString, prezzo);
        QFETCH(QString, aliquota);
        QCOMPARE(ProdottoListino::testoPrezzo(valore), prezzo);
        QCOMPARE(ProdottoListino::testoAliquota(valore), aliquota);
        // What a field shows reads back as the same number: an amount of cents
        // by the amount reading alone, a finer price as the one it was shown for.
        QCOMPARE(ProdottoListino::leggiPrezzo(ProdottoListino::testoPrezzo(valore), valore),
                 std::optional<double>(valore));
        // Skips amounts finer than a cent. For 0.125 the product is 12.5 and rounds to 13, so that
        // row is checked only with the second argument given; the other rows come out whole and
        // are read from the text alone.
        if (valore * 100 == std::round(valore * 100))
            QCOMPARE(ProdottoListino::leggiPrezzo(ProdottoListino::testoPrezzo(valore)), std::optional<double>(valore));
        QCOMPARE(ProdottoListino::leggiNumero(ProdottoListino::testoAliquota(valore)), std::optional<double>(valore));
    }

    // Where letto is false the valore column is a filler that is not compared.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("letto");
        QTest::addColumn<double>("valore");
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("point") << "12.5" << true << 12.5;
        QTest::newRow("spaces") << " 7 " << true << 7.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        // leggiNumero takes one decimal separator and no grouping, so it refuses text in the form
        // testoPrezzo produces for 1234.56. Price texts go through leggiPrezzo instead.
        QTest::newRow("thousands point and comma") << "1.234,56" << false << 0.0;
        // Qt's own conversion to double accepts "inf" and "nan", so refusing them takes a check
        // beyond a successful conversion.
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("blank") << "" << false << 0.0;
    }
    void typedNumbers()
    {
        QFETCH(QString, testo);
        QFETCH(bool, letto);
        QFETCH(double, valore);
        const std::optional<double> v = ProdottoListino::leggiNumero(testo);
        QCOMPARE(v.has_value(), letto);
        // Dereferencing an empty optional is undefined behaviour, so the value is compared only
        // when one was read.
        if (letto)
            QCOMPARE(*v, valore);
    }

    // The number is padded with zeros to four digits, which is a minimum width and not a limit: 10
    // gives P0010, while 10000 keeps its five digits and gives P10000.
    void codes_data()
    {
        QTest::addColumn<qint64>("numero");
        QTest::addColumn<QString>("codice");
        QTest::newRow("first") << qint64(1) << "P0001";
        QTest::newRow("tenth") << qint64(10) << "P0010";
        QTest::newRow("last of four") << qint64(9999) << "P9999";
        QTest::newRow("never cut") << qint64(10000) << "P10000";
    }
    void codes()
    {
        QFETCH(qint64, numero);
        QFETCH(QString, codice);
        QCOMPARE(ListinoService::codice(numero), codice);
    }

    void newProductsTakeTheNextCode()
    {
        f.signUp();
        // A new account has no counter document yet, so this save also covers the start of the
        // numbering at 1.
        const ProdottoListino primo = TestWait::waitFor(listino().salva(nuovo(QStringLiteral("Logo"))));
        QCOMPARE(primo.codice, QStringLiteral("P0001"));
        QVERIFY(!primo.id.isEmpty());
        QCOMPARE(leggiDoc(contatorePath())->value(u"progressivo").toInt(), 1);
        QVERIFY(leggiDoc(contatorePath())->value(u"updatedAt").isTimestamp());
        const ValueMap doc = *leggiDoc(prodottiPath() + u'/' + primo.id);
        QCOMPARE(doc.value(u"codice"), Value("P0001"));
        QVERIFY(doc.value(u"createdAt").isTimestamp());
        // A first save sets createdAt alone; updatedAt appears only once the product is edited.
        QVERIFY(!doc.contains(u"updatedAt"));
        QVERIFY(doc.contains(u"unitaMisura") && doc.value(u"unitaMisura").isNull());

        // Puts the counter at the last four-digit number, so the next save has to move to 10000
        // and widen the code.
        scriviDoc(contatorePath(), ValueMap{{"progressivo", 9999}});
        QCOMPARE(TestWait::waitFor(listino().salva(nuovo(QStringLiteral("Hosting")))).codice, QStringLiteral("P10000"));
        QCOMPARE(leggiDoc(contatorePath())->value(u"progressivo").toInt(), 10000);
    }

    // A product that arrives with a code keeps it, and salva then neither reads nor writes the
    // counter. Numbers are used up only by products without a code.
    void givenCodeIsKeptAndTheCounterLeftAlone()
    {
        f.signUp();
        ProdottoListino p = nuovo(QStringLiteral("Importato"));
        p.codice = QStringLiteral("FIC-7");
        const ProdottoListino salvato = TestWait::waitFor(listino().salva(p));
        QCOMPARE(salvato.codice, QStringLiteral("FIC-7"));
        // Counted before the test's own read of the counter document below, so that read cannot be
        // mistaken for one made by salva.
        QCOMPARE(f.proxy->count("/meta/listino"), 0);
        QVERIFY(!leggiDoc(contatorePath()));
    }

    void editRewritesTheProductAndKeepsCreatedAt()
    {
        f.signUp();
        ProdottoListino p = nuovo(QStringLiteral("Traduzione"), 30, 22);
        p.unitaMisura = QStringLiteral("pagina");
        // The saved product replaces the local one because it carries the new id and code. The id
        // is what turns the second salva into an edit of the same document.
        p = TestWait::waitFor(listino().salva(p));
        // Taken before the edit, so the comparison below shows that the stored creation time
        // survives the rewrite.
        const Value creato = leggiDoc(prodottiPath() + u'/' + p.id)->value(u"createdAt");
        p.descrizione = QStringLiteral(" Traduzione giurata ");
        p.prezzoUnitario = 1234.5;
        p.aliquota = 5.5;
        p.unitaMisura = QStringLiteral("");
        const ProdottoListino dopo = TestWait::waitFor(listino().salva(p));
        // The result equals what was passed in, spaces around the description included, although
        // the store receives the trimmed text checked below.
        QCOMPARE(dopo, p);
        const ValueMap doc = *leggiDoc(prodottiPath() + u'/' + p.id);
        QCOMPARE(doc.value(u"createdAt"), creato);
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
        QCOMPARE(doc.value(u"descrizione"), Value("Traduzione giurata"));
        QCOMPARE(doc.value(u"prezzoUnitario").toDouble(), 1234.5);
        QCOMPARE(doc.value(u"aliquota").toDouble(), 5.5);
        QCOMPARE(doc.value(u"codice"), Value("P0001"));
        QVERIFY(doc.contains(u"unitaMisura") && doc.value(u"unitaMisura").isNull());
        // Still 1 after two saves: an edit takes no new number.
        QCOMPARE(leggiDoc(contatorePath())->value(u"progressivo").toInt(), 1);
    }

    void lookupByDescriptionIsExact()
    {
        f.signUp();
        const ProdottoListino salvato = TestWait::waitFor(
            listino().salva(nuovo(QStringLiteral("  Manutenzione sito  "))));
        // The result holds the description as given; the store holds it trimmed.
        QCOMPARE(salvato.descrizione, QStringLiteral("  Manutenzione sito  "));
        // The text searched for is trimmed just as the stored one was, so both spellings find the
        // product. The description found comes from the store and is therefore the trimmed one.
        for (const char* t : {"Manutenzione sito", "  Manutenzione sito "}) {
            const auto trovato = TestWait::waitFor(listino().cercaPerDescrizione(QString::fromUtf8(t)));
            QVERIFY2(trovato, t);
            QCOMPARE(trovato->id, salvato.id);
            QCOMPARE(trovato->descrizione, QStringLiteral("Manutenzione sito"));
        }
        // A different case, a mere beginning and a longer text must all miss, because the
        // comparison covers the whole text exactly.
        for (const char* t : {"manutenzione sito", "Manutenzione", "Manutenzione sito web"})
            QVERIFY2(!TestWait::waitFor(listino().cercaPerDescrizione(QString::fromUtf8(t))), t);
        // A blank text is answered with no result without sending a request, which the unchanged
        // request count proves.
        const int prima = f.proxy->requests.size();
        QVERIFY(!TestWait::waitFor(listino().cercaPerDescrizione(QStringLiteral("   "))));
        QCOMPARE(f.proxy->requests.size(), prima);
    }

    // Without a session the reads are quiet and the writes fail: the stream gives one empty list
    // and ends, the lookup finds nothing, while salva and elimina report an authentication error.
    void signedOutReadsNothingAndWritesNothing()
    {
        auto stream = listino().watchProdotti();
        QCOMPARE(primoValore(*stream).size(), 0);
        QTRY_VERIFY(stream->isDone());
        QVERIFY(!TestWait::waitFor(listino().cercaPerDescrizione(QStringLiteral("Logo"))));
        // Checked before the writes are tried, so it speaks for the stream and the lookup alone.
        QCOMPARE(f.proxy->requests.size(), 0);
        const auto e = failureOf<RestAuthException>(listino().salva(nuovo(QStringLiteral("Logo"))));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
        QVERIFY(failureOf<RestAuthException>(listino().elimina(QStringLiteral("x"))));
    }

    void streamIsOrderedAndFollowsLocalWrites()
    {
        f.signUp();
        // Stored in the opposite order to the one expected, so a stream that merely kept the order
        // of insertion would fail.
        aggiungi({{"codice", "P0002"}, {"descrizione", "Sviluppo"}, {"prezzoUnitario", 50}});
        aggiungi({{"codice", "P0001"}, {"descrizione", "Analisi"}});
        auto stream = listino().watchProdotti();
        QList<QStringList> visti;
        // Declared after visti and so destroyed before it. The handler tied to this object holds
        // visti by reference, so the order of these two declarations matters.
        QObject ctx;
        stream->onValue(&ctx, [&](const QList<ProdottoListino>& l) { visti << descrizioni(l); });
        QTRY_COMPARE(visti.size(), 1);
        QCOMPARE(visti.first(), (QStringList{"Analisi", "Sviluppo"}));
        const ProdottoListino p = TestWait::waitFor(listino().salva(nuovo(QStringLiteral("Grafica"))));
        // Looks at the latest list and not at the number of lists, so the test does not depend on
        // how many updates one write produces.
        QTRY_COMPARE(visti.last(), (QStringList{"Analisi", "Grafica", "Sviluppo"}));
        TestWait::waitFor(listino().elimina(p.id));
        QTRY_COMPARE(visti.last(), (QStringList{"Analisi", "Sviluppo"}));
        QVERIFY(!leggiDoc(prodottiPath() + u'/' + p.id));
        // Already gone counts as deleted.
        TestWait::waitFor(listino().elimina(p.id));
    }

    // One stored product with a price of the wrong kind fails the whole stream; it is not skipped
    // to show the rest.
    void unreadableStoredProductEndsTheStream()
    {
        f.signUp();
        aggiungi({{"descrizione", "Rotto"}, {"prezzoUnitario", "dieci"}});
        auto stream = listino().watchProdotti();
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, primoValore(*stream));
    }

    void storeFailureReachesTheCaller()
    {
        f.signUp();
        // Only requests for the product collection are made to fail. The counter is a different
        // document, so its step goes through before the product write is refused.
        f.proxy->script("POST", "/listino_prodotti",
                        RecordingProxy::Reply{500, "{\"error\":{\"code\":500,"
                                                   "\"message\":\"boom\",\"status\":"
                                                   "\"INTERNAL\"}}"});
        QVERIFY(failureOf<RestFirestoreException>(listino().salva(nuovo(QStringLiteral("Logo")))));
        // The number taken for the failed write is not given back.
        QCOMPARE(leggiDoc(contatorePath())->value(u"progressivo").toInt(), 1);
        f.proxy->clearScripts();
        // The code after a failed save is P0002, which leaves a gap at P0001. Codes are therefore
        // unique but not gapless.
        QCOMPARE(TestWait::waitFor(listino().salva(nuovo(QStringLiteral("Logo")))).codice, QStringLiteral("P0002"));
    }

    void importFromFattureInCloud()
    {
        f.signUp();
        // With no scripted reply the local backend answers that the account is not connected, and
        // that message has to reach the caller.
        const auto e = failureOf<RestFunctionsException>(listino().importaDaFic());
        QVERIFY(e);
        QVERIFY(e->message().contains(QStringLiteral("non collegato")));
        QCOMPARE(f.proxy->last("ficImportProducts").body, QByteArray("{\"data\":{}}"));

        // The count is cut and not rounded, so 4.9 gives 4. Further down, a reply without the
        // field counts as 0, while a reply that is a list instead of a map is an error.
        f.proxy->script("POST", "ficImportProducts", risultato(ValueMap{{"importati", 4.9}}), 1);
        QCOMPARE(TestWait::waitFor(listino().importaDaFic()), 4);
        f.proxy->script("POST", "ficImportProducts", risultato(ValueMap{{"importati", 0}}), 1);
        QCOMPARE(TestWait::waitFor(listino().importaDaFic()), 0);
        f.proxy->script("POST", "ficImportProducts", risultato(ValueMap{}), 1);
        QCOMPARE(TestWait::waitFor(listino().importaDaFic()), 0);
        f.proxy->script("POST", "ficImportProducts", risultato(ValueList{}), 1);
        QVERIFY(failureOf<RecordTypeError>(listino().importaDaFic()));
    }
};

// Runs with a core application only, enough for the event loop the waits need. The class is
// declared in this source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestListinoService)
#include "test_listino_service.moc"
