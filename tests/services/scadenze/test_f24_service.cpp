// F24 forms over the local backend: stored shape, the paid mark, the year and to-pay lists, removal with the archive.
#include "support/backend_test_case.h"
#include "tax_test_support.h"

#include "backend/rest_exceptions.h"
#include "services/documenti/archivio_file_service.h"
#include "services/scadenze/f24_service.h"

#include <QTest>

namespace {

F24Service& f24s()
{
    return F24Service::instance();
}

// The tax year is always "2025", whatever the date of the form that holds the row, so a test picks
// only code, section and amount.
TributoF24 rigaF24(const QString& codice, const QString& sezione, double importo)
{
    TributoF24 t;
    t.codice = codice;
    t.sezione = sezione;
    t.anno = QStringLiteral("2025");
    t.importo = importo;
    return t;
}

// The total is stored as passed and not summed from the rows. The first test relies on this: it
// gives 1500 over rows of 1000 and 600, so a total worked out from the rows would show up as 1600.
F24Pagamento moduloF24(const QDateTime& data, double totale, bool pagato, QList<TributoF24> righe = {})
{
    F24Pagamento p;
    p.data = data;
    p.totale = totale;
    p.pagato = pagato;
    p.tributi = std::move(righe);
    return p;
}

// Keeps the order of the list. The tests give each form its own total, so one comparison checks
// both which forms are listed and in what order.
QList<double> totaliDi(const QList<F24Pagamento>& lista)
{
    QList<double> out;
    for (const F24Pagamento& p : lista)
        out << p.totale;
    return out;
}

} // namespace

// The lists are compared whole, with exact sizes and totals, so a slot counts on finding no forms
// left by the one before it. New slots should create the forms they need and not build on those of
// another.
class TestF24Service : public BackendTestCase
{
    Q_OBJECT

public:
    TestF24Service() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    void unpaidFormThenPaid()
    {
        F24Pagamento p = moduloF24(alle(2026, 6, 30), 1500, false,
                                   {rigaF24(QStringLiteral("1790"), QStringLiteral("Erario"), 1000),
                                    rigaF24(QStringLiteral("CXX"), QStringLiteral("INPS"), 600)});
        p.filePath = QStringLiteral("users/x/f24/f24_1.pdf");
        const QString id = TestWait::waitFor(f24s().add(p));
        QVERIFY(!id.isEmpty());

        // Read as a raw document and not through the service, so that the key names and value
        // types are checked too, not just a round trip through the same code.
        const ValueMap doc = *leggiDoc(percorsoUtente(QStringLiteral("f24/") + id));
        QCOMPARE(doc.value(u"pagato"), Value(false));
        // An unpaid form carries its due date twice, under "scadenza" and under "data". The year
        // list can therefore place it before it is paid.
        QCOMPARE(doc.value(u"scadenza").toDateTime(), alle(2026, 6, 30));
        QCOMPARE(doc.value(u"data").toDateTime(), alle(2026, 6, 30));
        QCOMPARE(doc.value(u"totale").toDouble(), 1500.0);
        QCOMPARE(doc.value(u"filePath"), Value("users/x/f24/f24_1.pdf"));
        QCOMPARE(doc.value(u"tributi").toList().size(), 2);
        QVERIFY(doc.value(u"createdAt").isTimestamp());

        auto daPagare = f24s().watchDaPagare();
        const QList<F24Pagamento> prima = primoValore(*daPagare);
        QCOMPARE(prima.size(), 1);
        QCOMPARE(prima.first().id, id);
        // The description is built from the row codes in their order, joined by a middle dot: 1790
        // and CXX give "1790 · CXX".
        QCOMPARE(prima.first().descrizione(), QStringLiteral("1790 · CXX"));

        // The payment falls on 2 July, after the due date of 30 June, so the new "data" cannot be
        // mistaken for the old one.
        TestWait::waitFor(f24s().segnaPagato(id, alle(2026, 7, 2, 9, 15)));
        const ValueMap pagato = *leggiDoc(percorsoUtente(QStringLiteral("f24/") + id));
        QCOMPARE(pagato.value(u"pagato"), Value(true));
        // Paying clears the deadline and moves "data" to the moment of payment; the due date is no
        // longer kept under either key.
        QVERIFY(pagato.value(u"scadenza").isNull());
        QCOMPARE(pagato.value(u"data").toDateTime(), alle(2026, 7, 2, 9, 15));
        // Only the three keys move.
        QCOMPARE(pagato.value(u"tributi"), doc.value(u"tributi"));
        QCOMPARE(pagato.value(u"filePath"), doc.value(u"filePath"));
        QCOMPARE(pagato.value(u"createdAt"), doc.value(u"createdAt"));

        // A new watch is opened after the payment, so this checks what a fresh list holds, not how
        // an open one is updated.
        auto ancora = f24s().watchDaPagare();
        QVERIFY(primoValore(*ancora).isEmpty());
        auto anno = f24s().watchAnno(2026);
        const QList<F24Pagamento> elenco = primoValore(*anno);
        QCOMPARE(elenco.size(), 1);
        QVERIFY(elenco.first().pagato);
        QCOMPARE(elenco.first().tributi, p.tributi);
    }

    void yearListEdgesAndOrder()
    {
        // The four dated forms sit on both sides of the year's edges. 1 January 2026 at 00:00 is
        // in, while 31 December 2025 at 23:59 and 1 January 2027 at 00:00 are out: the start
        // counts, the end does not.
        TestWait::waitFor(f24s().add(moduloF24(alle(2025, 12, 31, 23, 59), 1, true)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 1, 1, 0, 0), 2, true)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 11, 16), 3, true)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2027, 1, 1, 0, 0), 4, true)));
        // Written by an older client: no date at all.
        scriviDoc(percorsoUtente(QStringLiteral("f24/senzadata")), ValueMap{{"totale", 9}, {"pagato", true}});
        auto anno = f24s().watchAnno(2026);
        // Newest first: 16 November (3) comes before 1 January (2). The undated form with total 9
        // is in no position at all.
        QCOMPARE(totaliDi(primoValore(*anno)), (QList<double>{3, 2}));
    }

    void toPayListLeavesOutFormsWithoutTheFlag()
    {
        // Added as November, June, August, so the expected order cannot come from the order of
        // insertion.
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 11, 30), 30, false)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 6, 30), 10, false)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 8, 20), 20, false)));
        TestWait::waitFor(f24s().add(moduloF24(alle(2026, 7, 1), 99, true)));
        scriviDoc(percorsoUtente(QStringLiteral("f24/senzaflag")),
                  ValueMap{{"totale", 5}, {"data", RestTimestamp::fromDateTime(alle(2026, 5, 1))}});
        auto daPagare = f24s().watchDaPagare();
        // Earliest deadline first, the reverse of the year list. The paid form (99) and the one
        // without the flag (5) are both missing.
        QCOMPARE(totaliDi(primoValore(*daPagare)), (QList<double>{10, 20, 30}));
        // The form without the flag reads as paid where it is listed.
        auto anno = f24s().watchAnno(2026);
        const QList<F24Pagamento> elenco = primoValore(*anno);
        // Paid and unpaid together, newest first: 30 November, 20 August, 1 July, 30 June, 1 May.
        QCOMPARE(totaliDi(elenco), (QList<double>{30, 20, 99, 10, 5}));
        QVERIFY(elenco.last().pagato);
    }

    void listFollowsAddAndRemove()
    {
        auto anno = f24s().watchAnno(2026);
        QList<QList<F24Pagamento>> valori;
        QObject ctx;
        // Each delivered list is appended, so the length of valori counts the deliveries. The
        // callback writes to a local by reference, so valori must outlive the last delivery.
        anno->onValue(&ctx, [&](const QList<F24Pagamento>& v) { valori << v; });
        // The first, empty list has to be in before the form is added. Otherwise the add could
        // already be part of it, and the later counts of 2 and 3 would not match one change each.
        QTRY_COMPARE(valori.size(), 1);
        QVERIFY(valori.last().isEmpty());
        const QString id = TestWait::waitFor(f24s().add(moduloF24(alle(2026, 3, 16), 250, true)));
        QTRY_COMPARE(valori.size(), 2);
        QCOMPARE(totaliDi(valori.last()), QList<double>{250});
        TestWait::waitFor(f24s().remove(id));
        QTRY_COMPARE(valori.size(), 3);
        QVERIFY(valori.last().isEmpty());
    }

    void removeWithItsArchivedFile()
    {
        const QByteArray pdf("%PDF-1.4 F24 di prova");
        const auto file = TestWait::waitFor(
            ArchivioFileService::instance().caricaF24(pdf, QStringLiteral("pdf"), QStringLiteral("application/pdf")));
        // The upload hands back a path that may be empty, so it is checked before it is
        // dereferenced below.
        QVERIFY(file);
        F24Pagamento p = moduloF24(alle(2026, 6, 30), 400, true);
        p.filePath = *file;
        const QString id = TestWait::waitFor(f24s().add(p));
        auto anno = f24s().watchAnno(2026);
        QCOMPARE(primoValore(*anno).first().filePath, file);

        // As the deadlines screen removes a form: the file first, then the record.
        TestWait::waitFor(ArchivioFileService::instance().elimina(*file));
        TestWait::waitFor(f24s().remove(id));
        QVERIFY(!leggiDoc(percorsoUtente(QStringLiteral("f24/") + id)));
        // Downloading a deleted file does not throw here: it gives a result without bytes.
        QVERIFY(!TestWait::waitFor(ArchivioFileService::instance().scaricaF24(*file)).bytes);
        TestWait::waitFor(f24s().remove(id)); // already gone: no failure
    }

    void signedOutFailsWithTheSessionError()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        // With no session the add fails through its awaited result, and failureOf catches the
        // exception by type so that its message can be checked too.
        const auto e = failureOf<RestAuthException>(f24s().add(moduloF24(alle(2026, 6, 30), 1, true)));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
        auto anno = f24s().watchAnno(2026);
        // Opening the watch does not throw. The error comes out when its first value is read,
        // which is why only that read stands inside the macro.
        QVERIFY_THROWS_EXCEPTION(RestAuthException, primoValore(*anno));
    }
};

QTEST_MAIN(TestF24Service)
#include "test_f24_service.moc"
