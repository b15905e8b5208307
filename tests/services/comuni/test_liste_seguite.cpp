// Which live lists load again after a write: only those that read what the
// write touched, over the local backend.
#include "support/service_test.h"

#include "services/anagrafica/clienti_service.h"
#include "services/bilancio/bilancio_service.h"
#include "services/commercialista/dm_service.h"
#include "services/commercialista/invite_service.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/fic_service.h"
#include "services/incassi/incassi_service.h"
#include "services/incassi/ondara_sync_service.h"
#include "services/listino/listino_service.h"
#include "services/notifiche/notifiche_service.h"
#include "services/profilo/profilo_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "services/scadenze/f24_service.h"
#include "services/scadenze/salvadanaio_service.h"

#include <QTest>

#include <algorithm>
#include <map>
#include <vector>

// Opens the live lists of the services together, writes one document and compares the lists that
// delivered a second value with those expected for that path. The function segui takes ownership
// of each stream and counts its values and errors under a name, and apriTutte does this for the
// whole set. The count of 1 after opening is the starting point, so the lists must have settled
// before the write is made, and the traffic it causes must have ended before they are judged.
class TestListeSeguite : public QObject
{
    Q_OBJECT
    BackendFixture f;
    // Owns the streams, so clearing it closes them. Their handlers write to the two members below.
    std::vector<std::unique_ptr<LiveStreamBase>> m_streams;
    // Values delivered under each name. The map keeps its names sorted, and the final comparison
    // relies on that.
    std::map<QString, int> m_valori;
    QStringList m_fallite;

    template <typename T> void segui(const QString& nome, std::unique_ptr<LiveStream<T>> s)
    {
        // The entry exists before any value arrives. A list that never delivers therefore stays at
        // 0 and holds up the wait in the test, instead of going unnoticed.
        m_valori[nome] = 0;
        s->onValue(this, [this, nome](const T&) { ++m_valori[nome]; });
        s->onError(this, [this, nome](std::exception_ptr) { m_fallite << nome; });
        m_streams.push_back(std::move(s));
    }

    // Every list of the services that follow the backend.
    void apriTutte()
    {
        // The document written by the test has no date, so the lists of one year are expected to
        // load again because of the path and not because the entry belongs to 2026.
        const int anno = 2026;
        segui(QStringLiteral("profilo"), ProfiloService::instance().watch());
        segui(QStringLiteral("collegamento"), InviteService::instance().watchCollegamento());
        segui(QStringLiteral("utenteFic"), FicService::instance().watchUtente());
        segui(QStringLiteral("ondara"), OndaraSyncService::instance().watch());
        segui(QStringLiteral("fatture"), FattureService::instance().watchAnno(anno));
        segui(QStringLiteral("incassi"), IncassiService::instance().watchAnno(anno));
        segui(QStringLiteral("bilanci"), BilancioService::instance().watchAll());
        segui(QStringLiteral("salvadanaio"), SalvadanaioService::instance().watchAnno(anno));
        segui(QStringLiteral("f24Anno"), F24Service::instance().watchAnno(anno));
        segui(QStringLiteral("f24DaPagare"), F24Service::instance().watchDaPagare());
        segui(QStringLiteral("scadEmesse"), ScadenzarioService::instance().watchEmesse());
        segui(QStringLiteral("scadPassive"), ScadenzarioService::instance().watchPassive());
        segui(QStringLiteral("scadNoteCredito"), ScadenzarioService::instance().watchNoteCredito());
        segui(QStringLiteral("clienti"), ClientiService::instance().watchClienti());
        segui(QStringLiteral("documenti"), DocumentiService::instance().streamDocumenti());
        segui(QStringLiteral("documentiDiTipo"),
              DocumentiService::instance().streamDocumentiDiTipo({QStringLiteral("preventivo")}));
        segui(QStringLiteral("emesse"), FattureEmesseService::instance().streamEmesse());
        segui(QStringLiteral("listino"), ListinoService::instance().watchProdotti());
        segui(QStringLiteral("notifiche"), NotificheService::instance().watch());
        segui(QStringLiteral("nonLette"), NotificheService::instance().countNonLette());
        segui(QStringLiteral("chat"), DmService::instance().watchMessages(QStringLiteral("chat-di-prova")));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    void init()
    {
        f.reset();
        f.signUp();
        m_streams.clear();
        m_valori.clear();
        m_fallite.clear();
    }
    // Runs after a failed row as well, so no stream is left open while init resets the backend for
    // the next one.
    void cleanup() { m_streams.clear(); }
    void cleanupTestCase() { f.stop(); }

    void soloLeListeCheLeggonoLaScrittura_data()
    {
        QTest::addColumn<QString>("scritto"); // under users/{uid}, "" for the user's document
        QTest::addColumn<QStringList>("ricaricate");
        QTest::newRow("register entry") << "fatture/v1" << QStringList{"fatture", "scadEmesse", "scadPassive"};
        // A document deeper down counts as a write to the collection above it, with the same lists
        // expected as for the entry itself.
        QTest::newRow("a register entry's subcollection")
            << "fatture/v1/allegati/a1" << QStringList{"fatture", "scadEmesse", "scadPassive"};
        QTest::newRow("issued invoice") << "fatture_emesse/e1"
                                        << QStringList{"scadEmesse", "scadNoteCredito", "emesse"};
        QTest::newRow("collection") << "incassi/i1" << QStringList{"incassi"};
        QTest::newRow("balance sheet") << "bilanci/2026" << QStringList{"bilanci"};
        QTest::newRow("saving") << "salvadanaio/s1" << QStringList{"salvadanaio"};
        QTest::newRow("F24 form") << "f24/m1" << QStringList{"f24Anno", "f24DaPagare"};
        QTest::newRow("customer") << "clienti_anagrafica/c1" << QStringList{"clienti"};
        QTest::newRow("document") << "documenti/d1" << QStringList{"documenti", "documentiDiTipo"};
        QTest::newRow("notice") << "notifiche/n1" << QStringList{"notifiche", "nonLette"};
        QTest::newRow("product") << "listino_prodotti/p1" << QStringList{"listino"};
        // The lists on collections under the user do not load again when only the user's own
        // document changes.
        QTest::newRow("the user's document") << "" << QStringList{"profilo", "collegamento", "utenteFic"};
        // With an empty expectation, any list that loads again here is an error.
        QTest::newRow("what no list reads") << "meta/pagamento" << QStringList{};
    }
    void soloLeListeCheLeggonoLaScrittura()
    {
        QFETCH(QString, scritto);
        QFETCH(QStringList, ricaricate);
        apriTutte();
        // Waits up to 20 seconds for exactly one value from each list. A second value at this
        // stage would also keep the condition false, since it could not be told from a reload
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_valori.begin(), m_valori.end(),
                                             [](const auto& v) { return v.second == 1; }),
                                 20000);
        // Lets the requests of the opening finish, so that none of them is taken for an effect of
        // the write.
        QVERIFY(f.proxy->waitIdle());
        const QString utente = QStringLiteral("users/") + uidCorrente();
        scriviDoc(scritto.isEmpty() ? utente : utente + u'/' + scritto, ValueMap{{"nota", "scritta dal test"}});
        // Lists that should stay still give no signal to wait for, so the end of the traffic is
        // what marks the moment to count.
        QVERIFY(f.proxy->waitIdle());
        QStringList viste;
        for (const auto& [nome, n] : m_valori) {
            // One write may load a list once more and no further: 1 means untouched, 2 loaded
            // again, and 3 or more fails with the list's name.
            QVERIFY2(n <= 2, qPrintable(nome));
            if (n == 2)
                viste << nome;
        }
        // The names seen come out of the map in order, so the expected ones are sorted to match:
        // scadEmesse, scadNoteCredito, emesse becomes emesse, scadEmesse, scadNoteCredito.
        ricaricate.sort();
        QCOMPARE(viste, ricaricate);
        // A reload that failed delivers no value and would look like a list left alone, so errors
        // are checked separately.
        QCOMPARE(m_fallite, QStringList());
    }
};

// Nothing here draws or opens a window, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestListeSeguite)
#include "test_liste_seguite.moc"
