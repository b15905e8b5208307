// The cash book over the held ledger, on the local backend: once the year's collections
// (F24 forms among them) are held it reads none of them, and shows the application's own
// writes at once.
#include "support/service_test.h"

#include "services/comuni/anno_tenuto_test_support.h"
#include "platform/clock.h"
#include "services/comuni/anno_anticipato.h"
#include "services/comuni/anno_tenuto.h"
#include "services/incassi/incassi_service.h"
#include "services/primanota/prima_nota_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "services/scadenze/f24_service.h"

#include <QTest>

namespace {

// The year is fixed to the one the clock is set to in init and that registro() loads; a date in
// another year would drop out of every check.
QDateTime giorno(int mese, int g)
{
    return QDateTime(QDate(2026, mese, g), QTime(10, 0));
}

// The collections read ahead for the year. The tests pass this list to anticipa and then require
// exactly one read for each name in it.
QStringList tutte()
{
    return {QStringLiteral("fatture_emesse"),
            QStringLiteral("fatture"),
            QStringLiteral("incassi"),
            QStringLiteral("prima_nota"),
            QStringLiteral("clienti_anagrafica"),
            QStringLiteral("f24")};
}

// An expense from cassa on a fixed day, so the tests tell the rows apart by id and not by date.
MovimentoPrimaNota movimento(const QString& descrizione, double importo)
{
    MovimentoPrimaNota m;
    m.data = giorno(3, 2);
    m.descrizione = descrizione;
    m.importo = importo;
    m.entrata = false;
    m.contoId = QStringLiteral("cassa");
    return m;
}

// Leaves pagato unset, yet the form is expected to appear in the book. The tests thus rely on the
// value it gets from the type or from the service.
F24Pagamento f24(double totale)
{
    F24Pagamento f;
    f.data = giorno(6, 16);
    f.totale = totale;
    return f;
}

// A typed movement keeps its plain document id. Rows made from other documents carry a prefix:
// inc_ for a collection, f24_ for a form and fat_ for an issued invoice.
QStringList ids(const QList<MovimentoPrimaNota>& righe)
{
    QStringList out;
    for (const MovimentoPrimaNota& m : righe)
        out << m.id;
    return out;
}

} // namespace

class TestPrimaNotaTenuta : public QObject
{
    Q_OBJECT
    BackendFixture f;
    // The ids of the documents created by init, which the tests look for among the rows.
    QString m_manuale, m_incasso, m_f24;

    // Counts the reads of one collection among the requests recorded by the proxy, which is how a
    // test tells held data from data read again.
    int letture(const QString& collezione) const { return AnnoTenutoTest::letture(*f.proxy, collezione); }

    // Takes the path that loads rows and opening together and drops the opening. This is also the
    // load that uses rows made ahead, so each call counts as a load.
    QList<MovimentoPrimaNota> registro()
    {
        return TestWait::waitFor(PrimaNotaService::instance().caricaConApertura(2026)).movimenti;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }

    // The clock is set before anything is written, so that 2026 is the current year for every
    // service. The request list is emptied last; otherwise the requests of this setup would enter
    // the counts.
    void init()
    {
        f.reset();
        f.clock->setNow(giorno(12, 16));
        f.signUp();
        // Issued but not paid, so it has no row at first. A later test marks it paid and expects
        // fat_e1 to appear.
        scriviDoc(percorsoUtente(QStringLiteral("fatture_emesse/e1")),
                  {{"data", RestTimestamp::fromDateTime(giorno(2, 1))}, {"stato", "emessa"}, {"totale", 122}});
        scriviDoc(percorsoUtente(QStringLiteral("fatture/r1")),
                  {{"data", RestTimestamp::fromDateTime(giorno(2, 3))}, {"emessa", false}, {"totale", 61}});
        scriviDoc(percorsoUtente(QStringLiteral("clienti_anagrafica/c1")), {{"denominazione", "Rossi Srl"}});
        m_manuale = TestWait::waitFor(PrimaNotaService::instance().add(movimento(QStringLiteral("Cancelleria"), 40)));
        Incasso incasso;
        incasso.importo = 300;
        incasso.data = giorno(4, 5);
        m_incasso = TestWait::waitFor(IncassiService::instance().add(incasso));
        m_f24 = TestWait::waitFor(F24Service::instance().add(f24(512)));
        f.proxy->requests.clear();
    }

    // Runs after each test, also a failed one, since the services are single instances that
    // outlive it. Two tests sign out by themselves, so this must also work without a session.
    void cleanup() { TestWait::waitFor(RestBackend::instance().auth().signOut()); }

    void theCashBookReadsNoneOfItAndShowsOwnWritesAtOnce()
    {
        AnnoTenuto::instance().anticipa(tutte());
        // anticipa only starts the reads; this waits for them to end. Without it, queries still
        // under way could fall after the mark taken below.
        TestWait::waitFor(AnnoTenuto::instance().letture());
        const qsizetype prima = f.proxy->requests.size();
        const QStringList letti = ids(registro());
        QVERIFY(letti.contains(m_manuale));
        QVERIFY(letti.contains(QStringLiteral("inc_") + m_incasso));
        QVERIFY(letti.contains(QStringLiteral("f24_") + m_f24));
        // Forbids only collection queries. A load may still send other requests, such as a read of
        // a single document.
        for (qsizetype i = prima; i < f.proxy->requests.size(); ++i)
            QVERIFY2(!f.proxy->requests.at(i).target.contains(":runQuery"), f.proxy->requests.at(i).body.constData());

        const QString nuovo = TestWait::waitFor(
            PrimaNotaService::instance().add(movimento(QStringLiteral("Toner"), 90)));
        const QString modulo = TestWait::waitFor(F24Service::instance().add(f24(77)));
        TestWait::waitFor(PrimaNotaService::instance().remove(m_manuale));
        const QStringList dopo = ids(registro());
        QVERIFY(dopo.contains(nuovo));
        QVERIFY(dopo.contains(QStringLiteral("f24_") + modulo));
        QVERIFY(!dopo.contains(m_manuale));
        // Still one read each after two additions, a removal and a second load: the writes were
        // applied to the held data and nothing was fetched again.
        for (const QString& c : tutte())
            QCOMPARE(letture(c), 1);
    }

    void theRestReadAheadAfterTheHomeLeavesTheCashBookNothingToQuery()
    {
        // Started and not waited for, so that ilResto is called while the home's reads may still
        // be under way. The order of the requests below is what shows that it holds back.
        AnnoAnticipato::perLaHome();
        TestWait::waitFor(AnnoAnticipato::ilResto());
        TestWait::waitFor(AnnoTenuto::instance().letture());
        // The home's first, then the rest: none of the rest goes out beside the home's.
        qsizetype ultimaHome = -1, primaResto = -1;
        // Keeps the last request of the home and the first of the rest. If the first of the rest
        // comes after the last of the home, the two groups do not overlap.
        for (qsizetype i = 0; i < f.proxy->requests.size(); ++i) {
            const QByteArray& corpo = f.proxy->requests.at(i).body;
            // The closing quote is part of the search, so "fatture" does not also match
            // "fatture_emesse".
            if (corpo.contains("\"collectionId\":\"fatture_emesse\"") || corpo.contains("\"collectionId\":\"fatture\""))
                ultimaHome = i;
            if (primaResto < 0 &&
                (corpo.contains("\"collectionId\":\"incassi\"") || corpo.contains("\"collectionId\":\"prima_nota\"")))
                primaResto = i;
        }
        // Without this check a home that sent no query would leave -1 here and let the next
        // comparison pass.
        QVERIFY(ultimaHome >= 0);
        QVERIFY(primaResto > ultimaHome);
        QCOMPARE(letture(QStringLiteral("incassi")), 1);
        QCOMPARE(letture(QStringLiteral("prima_nota")), 1);

        // Asked again, as a second trigger would: what is held is not read again.
        TestWait::waitFor(AnnoAnticipato::ilResto());
        const QStringList letti = ids(registro());
        QVERIFY(letti.contains(m_manuale));
        QVERIFY(letti.contains(QStringLiteral("inc_") + m_incasso));
        QCOMPARE(letture(QStringLiteral("incassi")), 1);
        QCOMPARE(letture(QStringLiteral("prima_nota")), 1);
    }

    void theRowsMadeAheadAreThoseALoadMakesAndReadNothing()
    {
        AnnoTenuto::instance().anticipa(tutte());
        TestWait::waitFor(AnnoTenuto::instance().letture());
        // Prepares the rows from the held collections. It is waited for before the mark is taken,
        // so the loop below covers the load alone.
        TestWait::waitFor(PrimaNotaService::instance().anticipa());
        const qsizetype prima = f.proxy->requests.size();
        const QList<MovimentoPrimaNota> fatte = registro();
        for (qsizetype i = prima; i < f.proxy->requests.size(); ++i)
            QVERIFY2(!f.proxy->requests.at(i).target.contains(":runQuery"), f.proxy->requests.at(i).body.constData());
        QVERIFY(ids(fatte).contains(m_manuale));
        QVERIFY(ids(fatte).contains(QStringLiteral("inc_") + m_incasso));
        QVERIFY(ids(fatte).contains(QStringLiteral("f24_") + m_f24));
        // Taken once: the next load makes its own, the same.
        QCOMPARE(registro(), fatte);
    }

    // One row for each kind of write that can change the book. They go through four different
    // services, and each has to make the rows prepared earlier out of date.
    void theRowsMadeAheadFollowAWrite_data()
    {
        QTest::addColumn<QString>("scrittura");
        QTest::newRow("a typed movement") << QStringLiteral("movimento");
        QTest::newRow("a typed movement removed") << QStringLiteral("eliminazione");
        QTest::newRow("a collection") << QStringLiteral("incasso");
        QTest::newRow("an F24 form") << QStringLiteral("f24");
        QTest::newRow("an issued invoice marked paid") << QStringLiteral("pagata");
    }

    void theRowsMadeAheadFollowAWrite()
    {
        QFETCH(QString, scrittura);
        AnnoTenuto::instance().anticipa(tutte());
        TestWait::waitFor(AnnoTenuto::instance().letture());
        // Shows that the unpaid invoice is not in the book yet. It must come before anticipa,
        // because a load uses up the rows made ahead and the write would then have nothing to
        // overtake.
        QVERIFY(!ids(registro()).contains(QStringLiteral("fat_e1")));
        TestWait::waitFor(PrimaNotaService::instance().anticipa());
        // Written after the rows were made ahead, before the load that would take them.
        QString atteso;
        // False only for the removal, where the row must be gone instead of present.
        bool presente = true;
        if (scrittura == u"movimento") {
            atteso = TestWait::waitFor(PrimaNotaService::instance().add(movimento(QStringLiteral("Toner"), 90)));
        } else if (scrittura == u"eliminazione") {
            TestWait::waitFor(PrimaNotaService::instance().remove(m_manuale));
            atteso = m_manuale;
            presente = false;
        } else if (scrittura == u"incasso") {
            Incasso incasso;
            incasso.importo = 45;
            incasso.data = giorno(5, 7);
            atteso = QStringLiteral("inc_") + TestWait::waitFor(IncassiService::instance().add(incasso));
        } else if (scrittura == u"f24") {
            atteso = QStringLiteral("f24_") + TestWait::waitFor(F24Service::instance().add(f24(33)));
        } else {
            // Reached for the "pagata" row. Marking e1 paid on 9 March 2026 gives the invoice its
            // first row in the book.
            TestWait::waitFor(
                ScadenzarioService::instance().segnaPagataById(QStringLiteral("e1"), true, false, giorno(3, 9)));
            atteso = QStringLiteral("fat_e1");
        }
        QCOMPARE(ids(registro()).contains(atteso), presente);
        // The write must show up without a second read of any collection.
        for (const QString& c : tutte())
            QCOMPARE(letture(c), 1);
    }

    void aWriteWhileTheRowsAreMadeAheadIsShown()
    {
        AnnoTenuto::instance().anticipa(tutte());
        TestWait::waitFor(AnnoTenuto::instance().letture());
        // Whichever ends first, the write or the rows made ahead, the load shows the write.
        QCoro::Task<> anticipo = PrimaNotaService::instance().anticipa();
        const QString nuovo = TestWait::waitFor(
            PrimaNotaService::instance().add(movimento(QStringLiteral("Francobolli"), 12)));
        // The task can only be moved, hence std::move. Waiting here makes sure the preparation has
        // ended before the load and does not outlive the test.
        TestWait::waitFor(std::move(anticipo));
        QVERIFY(ids(registro()).contains(nuovo));
    }

    void nothingIsMadeAheadWithoutASession()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        // Cleared after signing out, so a request made by the sign-out itself is not counted.
        f.proxy->requests.clear();
        TestWait::waitFor(PrimaNotaService::instance().anticipa());
        QCOMPARE(f.proxy->requests.size(), 0);
    }

    void theRestIsNotReadWithoutASession()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        f.proxy->requests.clear();
        TestWait::waitFor(AnnoAnticipato::ilResto());
        // Waits for any read that might have been started after all; without it a late one would
        // go unnoticed by the counts below.
        TestWait::waitFor(AnnoTenuto::instance().letture());
        QCOMPARE(letture(QStringLiteral("incassi")), 0);
        QCOMPARE(letture(QStringLiteral("prima_nota")), 0);
    }
};

QTEST_GUILESS_MAIN(TestPrimaNotaTenuta)
#include "test_prima_nota_tenuta.moc"
