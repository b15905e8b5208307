// The server functions that write into the held ledger, over the local
// backend: after each, only the documents it names are read again (one batch
// read, no read of the collection), and the held year then shows what the
// store holds, new, changed and removed documents alike. An answer that cannot
// say what it wrote, or a call that failed half way, reads the collection
// again; the accountant's link functions leave the ledger alone.
#include "support/service_test.h"

#include "../../localbackend/backend_http.h"
#include "anno_tenuto_test_support.h"
#include "backend/rest_functions.h"
#include "backend/rest_stream.h"
#include "services/accesso/auth_service.h"
#include "services/anagrafica/clienti_service.h"
#include "services/commercialista/collegamento_commercialista.h"
#include "services/commercialista/invite_service.h"
#include "services/comuni/anno_tenuto.h"
#include "services/fatture/emissione_service.h"
#include "services/incassi/fic_service.h"
#include "services/incassi/ondara_sync_service.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// Lets the data table below carry a Value column through QTest and QFETCH. It has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Value)

namespace {

// In sorted order, because documentiLetti() sorts the ids of each request before they are
// compared. The three fic_e and two fic_r ids match the pair (3, 2) the sync returns.
const QStringList kFic{"fic_e1", "fic_e2", "fic_e3", "fic_r1", "fic_r2"};

using AnnoTenutoTest::ids;

} // namespace

class TestScrittiFunzione : public QObject
{
    Q_OBJECT
    BackendFixture f;
    // Answer bytes of whole collection queries and, in the next field, of batch reads. The proxy's
    // signal adds to them and init() sets them back to zero.
    qint64 m_byteInteri = 0;
    qint64 m_byteDocumenti = 0;

    QString percorso(const QString& collezione) const
    {
        return QStringLiteral("users/") + uidCorrente() + u'/' + collezione;
    }

    int letture(const QString& collezione) const { return AnnoTenutoTest::letture(*f.proxy, collezione); }

    // The document reads the client sent, each as the sorted ids it named.
    QList<QStringList> documentiLetti() const
    {
        // One inner list for each batch request, in the order sent: the outer size is the number
        // of requests, and an empty result means that no document was read by name.
        QList<QStringList> out;
        for (const RecordingProxy::Request& r : f.proxy->requests) {
            if (!r.target.contains(":batchGet"))
                continue;
            QStringList nomi;
            const Value documenti = Json::parseObject(r.body).value(u"documents");
            // Only the last part of the full document name is kept, so a name ending in
            // "fatture/fic_e1" becomes "fic_e1".
            for (const Value& n : documenti.toList())
                nomi << n.toString().section(u'/', -1);
            nomi.sort();
            out << nomi;
        }
        return out;
    }

    // Asking is what brings the held rows up to date after a function has run, so tests call this
    // before they count reads.
    QList<ValueMap> tenute(const QString& collezione)
    {
        return TestWait::waitFor(AnnoTenuto::instance().query(collezione));
    }

    // What is held is what the store holds, row for row (this reads the collection once more).
    void comeLoStore(const QString& collezione)
    {
        // The direct query below also passes for a read of the collection, so tests call this
        // after they have checked their counts.
        const QList<ValueMap> tenuto = tenute(collezione);
        const QList<ValueMap> store = TestWait::waitFor(fiscalDb().query(percorso(collezione)));
        // Compared first because a failure returns from here: past this line both lists have the
        // same length, and at(i) stays in range.
        QCOMPARE(ids(tenuto), ids(store));
        for (qsizetype i = 0; i < store.size(); ++i)
            QCOMPARE(tenuto.at(i), store.at(i));
    }

    // A year's worth of rows, so that reading the collection again would show.
    void semina(const QString& collezione, int quanti)
    {
        QList<RestWrite> scritture;
        // The number is padded to four digits, so the ids sort as text in the order of their
        // numbers: 7 gives seme_0007, before seme_0010.
        for (int i = 0; i < quanti; ++i)
            scritture << RestWrite{percorso(collezione) + QStringLiteral("/seme_%1").arg(i, 4, 10, QLatin1Char('0')),
                                   {{"descrizione", QStringLiteral("Riga di prova numero %1 dell'anno").arg(i)},
                                    {"importo", 100.0 + i},
                                    {"emessa", i % 2 == 0}},
                                   RestWrite::Kind::Replace};
        // One commit for all rows. The tests seed before their first ask, so that ask is the
        // single whole read they count.
        TestWait::waitFor(fiscalDb().commit(scritture));
    }

    // The user links the sandbox Fatture in Cloud account, as on its page.
    void collegaFic()
    {
        // The function gives the address of the consent page; posting the form there stands in for
        // the user's click on it.
        const Value r = TestWait::waitFor(callFn(QStringLiteral("ficAuthUrl"), ValueMap()));
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(r.toMap().value(u"url").toString()));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* reply = nam.post(req, QByteArrayLiteral("azione=autorizza"));
        // Waits up to 15 seconds with the event loop running. A failed check leaves only this
        // helper, and the calling test goes on.
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    // The same user on another device: straight to the backend, unheard by this client.
    std::pair<std::unique_ptr<BackendHttp>, QString> altroDispositivo()
    {
        // The token of the session now open, so the backend sees the same user. The caller owns
        // the returned client, and a missing token becomes an empty string.
        const std::optional<QString> token = TestWait::waitFor(RestBackend::instance().auth().getIdToken());
        return {std::make_unique<BackendHttp>(f.backend.baseUrl()), token.value_or(QString())};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.error));
        // Connected once, after start(), and kept for all the tests. The request's target tells
        // the two kinds of read apart; other requests are not summed.
        connect(f.proxy.get(), &RecordingProxy::answered, this,
                [this](const QByteArray&, const QByteArray& target, int, qint64 bytes) {
                    if (target.contains(":batchGet"))
                        m_byteDocumenti += bytes;
                    else if (target.contains(":runQuery"))
                        m_byteInteri += bytes;
                });
    }
    void init()
    {
        f.reset();
        f.signUp();
        m_byteInteri = m_byteDocumenti = 0;
    }

    void ficSyncReadsAgainOnlyItsInvoices()
    {
        collegaFic();
        semina(QStringLiteral("fatture"), 150);
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 150);
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        // Taken before the sync, so it is the cost of reading the whole register of 150 rows.
        const qint64 anno = m_byteInteri;

        QCOMPARE(TestWait::waitFor(FicService::instance().sincronizza()), std::make_pair(3, 2));
        const QList<ValueMap> dopo = tenute(QStringLiteral("fatture"));
        // The 150 seeded rows plus the 3 issued and 2 received invoices of the sync.
        QCOMPARE(dopo.size(), 155);
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        QCOMPARE(documentiLetti(), QList<QStringList>{kFic});
        qInfo().noquote() << "register of 150: read whole" << anno << "bytes; after the sync" << m_byteDocumenti
                          << "bytes of its documents";
        // The five documents must cost less than a tenth of the whole register. By row count they
        // are a thirtieth, which leaves room for the invoices being larger than the seeded rows.
        QVERIFY2(m_byteDocumenti * 10 < anno, qPrintable(QStringLiteral("%1 of %2").arg(m_byteDocumenti).arg(anno)));
        // Asked again, nothing more is read.
        tenute(QStringLiteral("fatture"));
        QCOMPARE(documentiLetti().size(), 1);

        // A second sync changes them; another device then removes one and edits another.
        QCOMPARE(TestWait::waitFor(FicService::instance().sincronizza()), std::make_pair(3, 2));
        // Both changes are made before the held rows are asked for again, so the read of the
        // sync's documents is the one that finds them.
        auto [http, token] = altroDispositivo();
        QCOMPARE(http->deleteDoc(percorso(QStringLiteral("fatture/fic_r2")), token).status, 200);
        // The mask limits the change to this one field; the rest of the invoice stays as the sync
        // wrote it.
        QCOMPARE(http->patchDoc(percorso(QStringLiteral("fatture/fic_e1")) +
                                    QStringLiteral("?updateMask.fieldPaths=pagata"),
                                {{"pagata", Typed::boolean(true)}}, token)
                     .status,
                 200);
        const QList<ValueMap> ancora = tenute(QStringLiteral("fatture"));
        // One fewer than 155: a named document that the store no longer has must leave the held
        // rows too.
        QCOMPARE(ancora.size(), 154);
        QVERIFY(!ids(ancora).contains(u"fic_r2"));
        QCOMPARE(ancora.at(ids(ancora).indexOf(u"fic_e1")).value(u"pagata"), Value(true));
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        // The second request names the same five ids, fic_r2 included: the list comes from the
        // function's answer, which was given before the removal.
        QCOMPARE(documentiLetti(), (QList<QStringList>{kFic, kFic}));
        comeLoStore(QStringLiteral("fatture"));
    }

    void ondaraImportReadsAgainOnlyTheDay()
    {
        TestWait::waitFor(OndaraSyncService::instance().imposta(true));
        semina(QStringLiteral("incassi"), 60);
        QCOMPARE(tenute(QStringLiteral("incassi")).size(), 60);

        const ValueMap esito = TestWait::waitFor(OndaraSyncService::instance().importaOra());
        QCOMPARE(esito.value(u"importati"), Value(1));
        // 60 seeded rows and the one imported. The collection's read count below must stay at the
        // one made before the import.
        QCOMPARE(tenute(QStringLiteral("incassi")).size(), 61);
        QCOMPARE(letture(QStringLiteral("incassi")), 1);
        QCOMPARE(documentiLetti().size(), 1);
        // One request naming one document. The size is checked before first() is used on the inner
        // list.
        QCOMPARE(documentiLetti().first().size(), 1);
        QVERIFY(documentiLetti().first().first().startsWith(u"ondara_"));

        // The day is in already: the function names nothing, and nothing is read.
        QCOMPARE(TestWait::waitFor(OndaraSyncService::instance().importaOra()).value(u"importati"), Value(0));
        QCOMPARE(tenute(QStringLiteral("incassi")).size(), 61);
        QCOMPARE(letture(QStringLiteral("incassi")), 1);
        // Still the one request from the first import: an answer that names nothing must not send
        // an empty batch read.
        QCOMPARE(documentiLetti().size(), 1);
        comeLoStore(QStringLiteral("incassi"));
    }

    void clientImportReadsAgainOnlyThem()
    {
        collegaFic();
        semina(QStringLiteral("clienti_anagrafica"), 40);
        QCOMPARE(tenute(QStringLiteral("clienti_anagrafica")).size(), 40);
        QCOMPARE(TestWait::waitFor(ClientiService::instance().importaDaFic()), 3);
        // 40 seeded clients and the 3 imported, reached without a second read of the collection.
        QCOMPARE(tenute(QStringLiteral("clienti_anagrafica")).size(), 43);
        QCOMPARE(letture(QStringLiteral("clienti_anagrafica")), 1);
        QCOMPARE(documentiLetti(), QList<QStringList>{QStringList({"fic_c1", "fic_c2", "fic_c3"})});
        comeLoStore(QStringLiteral("clienti_anagrafica"));
    }

    void passiveSyncReadsAgainOnlyTheReceived()
    {
        // The profile is written before the sync is called, with the user's own VAT number in it.
        scriviDoc(QStringLiteral("users/") + uidCorrente(), {{"profilo", ValueMap{{"pIva", "09876543210"}}}});
        semina(QStringLiteral("fatture"), 30);
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 30);
        // The folder belongs to the new user, so it starts empty; QFile::copy does not overwrite
        // and would return false if the file were already there.
        const QDir inbox(f.backend.dataDir() + QStringLiteral("/inbox/") + uidCorrente());
        QVERIFY(inbox.mkpath(QStringLiteral(".")));
        QVERIFY(QFile::copy(QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture/piana/input.xml"),
                            inbox.filePath(QStringLiteral("ricevuta.xml"))));

        // A list that follows the register hears of it, and is answered from what is held.
        const auto lista = restStream<int>({percorso(QStringLiteral("fatture"))}, [this]() -> QCoro::Task<int> {
            // Run for the first value and again each time the stream hears of a change. It asks
            // the held ledger and not the store, so the list adds no read of its own.
            co_return int((co_await AnnoTenuto::instance().query(QStringLiteral("fatture"))).size());
        });
        // Declared before the context object, which is therefore destroyed first: the subscription
        // ends while this list still exists.
        QList<int> valori;
        QObject contesto;
        lista->onValue(&contesto, [&valori](int n) { valori << n; });
        // The first value has to arrive before the sync, or 30 and 31 could not be told apart as
        // two separate answers.
        QTRY_COMPARE(valori, QList<int>{30});

        QCOMPARE(TestWait::waitFor(EmissioneService::instance().sincronizzaPassive()).ricevute, 1);
        // The sync alone must wake the list: nothing else is written or asked between the two
        // values.
        QTRY_COMPARE(valori, (QList<int>{30, 31}));
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        QCOMPARE(documentiLetti().size(), 1);
        QCOMPARE(documentiLetti().first().size(), 1);
        QVERIFY(documentiLetti().first().first().startsWith(u"ric_"));
        comeLoStore(QStringLiteral("fatture"));
    }

    void ownWritesAfterTheFunctionStay()
    {
        collegaFic();
        semina(QStringLiteral("fatture"), 20);
        tenute(QStringLiteral("fatture"));
        // Nothing asks for the register after this call, so the read of the sync's documents is
        // still to come when the write below is made.
        TestWait::waitFor(FicService::instance().sincronizza());
        // Written here before the next ask: shown at once, and not undone by the read of the function's documents.
        scriviDoc(percorso(QStringLiteral("fatture/fic_e1")), {{"pagata", true}});
        // Asked twice in one expression, first for the position of the row and then for the row;
        // with no change in between, both give the same order.
        QCOMPARE(tenute(QStringLiteral("fatture"))
                     .at(ids(tenute(QStringLiteral("fatture"))).indexOf(u"fic_e1"))
                     .value(u"pagata"),
                 Value(true));
        // Written while that read may still be out.
        TestWait::waitFor(FicService::instance().sincronizza());
        // The task is started and not yet awaited, so the write below can overtake the read it may
        // have sent.
        QCoro::Task<QList<ValueMap>> inArrivo = AnnoTenuto::instance().query(QStringLiteral("fatture"));
        scriviDoc(percorso(QStringLiteral("fatture/fic_e2")), {{"pagata", true}});
        TestWait::waitFor(std::move(inArrivo));
        const QList<ValueMap> righe = tenute(QStringLiteral("fatture"));
        // Had the answer of the earlier read replaced the local write, the paid mark would be lost
        // here.
        QCOMPARE(righe.at(ids(righe).indexOf(u"fic_e2")).value(u"pagata"), Value(true));
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        comeLoStore(QStringLiteral("fatture"));
    }

    // The last two columns are what the call should cost: further whole reads of the register, and
    // batch requests for named documents. An error text in the second column makes the call fail
    // instead of giving the answer.
    void answersThatCannotSay_data()
    {
        QTest::addColumn<Value>("risposta");
        QTest::addColumn<QString>("errore");
        QTest::addColumn<int>("intere");
        QTest::addColumn<int>("documenti");
        ValueList troppi;
        // The bound is inclusive: d0 to d1000 are 1001 ids.
        for (int i = 0; i <= 1000; ++i)
            troppi << QStringLiteral("d%1").arg(i);
        QTest::newRow("an answer of the older shape") << Value(ValueMap{{"emesse", 2}}) << "" << 1 << 0;
        QTest::newRow("not a list") << Value(ValueMap{{"scritti", ValueMap{{"fatture", "fic_e1"}}}}) << "" << 1 << 0;
        // One bad id spoils the whole list: fic_e1 is not read by name either, and the register is
        // read whole.
        QTest::newRow("an id that is a path")
            << Value(ValueMap{{"scritti", ValueMap{{"fatture", ValueList{"fic_e1", "x/y"}}}}}) << "" << 1 << 0;
        QTest::newRow("too long a list") << Value(ValueMap{{"scritti", ValueMap{{"fatture", troppi}}}}) << "" << 1 << 0;
        // A well-formed answer that names no collection means nothing was written, unlike the
        // first row, where the list itself is absent.
        QTest::newRow("the register left alone") << Value(ValueMap{{"scritti", ValueMap()}}) << "" << 0 << 0;
        // Two collections are named, so two batch requests are expected, one for each, and no
        // whole read.
        QTest::newRow("another held collection named")
            << Value(ValueMap{{"scritti", ValueMap{{"fatture", ValueList{"fic_e1"}}, {"incassi", ValueList{"i1"}}}}})
            << "" << 0 << 2;
        // The call may have written something before it failed, so the held rows cannot be relied
        // on and the register is read again.
        QTest::newRow("failed half way") << Value() << "INTERNAL" << 1 << 0;
        // This status means the call was refused before it started, so the held rows still stand.
        QTest::newRow("turned down before any work") << Value() << "FAILED_PRECONDITION" << 0 << 0;
    }
    void answersThatCannotSay()
    {
        QFETCH(Value, risposta);
        QFETCH(QString, errore);
        QFETCH(int, intere);
        QFETCH(int, documenti);
        // Both collections are held before the call, the second one empty, so each starts with one
        // whole read.
        semina(QStringLiteral("fatture"), 10);
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("incassi"));
        if (errore.isEmpty()) {
            // The proxy answers in the function's place, so the store does not change, and the
            // comparison at the end holds even for ids that do not exist.
            f.proxy->script("POST", "ficSync", risultato(risposta));
            TestWait::waitFor(FicService::instance().sincronizza());
        } else {
            f.proxy->script("POST", "ficSync", erroreFunzione(errore, QStringLiteral("a metà"), 500));
            QVERIFY(failureOf<std::exception>(FicService::instance().sincronizza()));
        }
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("incassi"));
        QCOMPARE(letture(QStringLiteral("fatture")), 1 + intere);
        // Stays at one in all the rows: doubt about the register must not cost a read of the
        // receipts, even when these are named.
        QCOMPARE(letture(QStringLiteral("incassi")), 1);
        QCOMPARE(documentiLetti().size(), documenti);
        comeLoStore(QStringLiteral("fatture"));
        comeLoStore(QStringLiteral("incassi"));
    }

    void theAccountantsLinkLeavesTheLedger()
    {
        const InviteResult invito = TestWait::waitFor(
            InviteService::instance().mintInvite(QStringLiteral("studio@example.com"), QStringLiteral("Studio"),
                                                 std::nullopt));
        // Kept now, because the sign-up below changes the current user and the removal at the end
        // needs the first one's uid.
        const QString cliente = uidCorrente();
        f.signUp();
        semina(QStringLiteral("fatture"), 10);
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("clienti_anagrafica"));
        // Every live list reads again.
        const std::unique_ptr<LiveStream<CollegamentoCommercialista>> link =
            InviteService::instance().watchCollegamento();
        int valori = 0;
        QObject contesto;
        link->onValue(&contesto, [&valori](const CollegamentoCommercialista&) { ++valori; });
        // The first value must be in before the claim, so that each later step can be seen to add
        // exactly one.
        QTRY_COMPARE(valori, 1);

        TestWait::waitFor(InviteService::instance().claimInvite(invito.token));
        QTRY_COMPARE(valori, 2);
        QVERIFY(TestWait::waitFor(InviteService::instance().rimuoviCommercialista(cliente)));
        // One value at the start, one after the claim and one after the removal: live lists are
        // told of both calls although the ledger is not read again.
        QTRY_COMPARE(valori, 3);
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("clienti_anagrafica"));
        // The two asks just above were answered from what is held, leaving only the read made
        // before the link.
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        QCOMPARE(letture(QStringLiteral("clienti_anagrafica")), 1);
        QCOMPARE(documentiLetti().size(), 0);
    }
};

QTEST_MAIN(TestScrittiFunzione)
#include "test_scritti_funzione.moc"
