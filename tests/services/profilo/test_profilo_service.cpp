// The fiscal profile's store over the local backend: a live list answers with the
// profile held at once and hears of a change made elsewhere from the read behind it;
// the application's own write and a change of user let the held profile go.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "backend/firestore_codec.h"
#include "services/profilo/profilo_service.h"

#include <QTest>

class TestProfiloService : public BackendTestCase
{
    Q_OBJECT

    static ProfiloFiscale profilo(const QString& nome)
    {
        ProfiloFiscale p;
        p.tipo = TipoSoggetto::ordinario;
        p.ragioneSociale = nome;
        return p;
    }

    // The user document as the store gives it, holding `p`.
    static QByteArray documento(const ProfiloFiscale& p)
    {
        QByteArray doc = "{\"name\":\"projects/demo-brivana/databases/(default)/documents/users/" +
                         uidCorrente().toUtf8() + "\",\"fields\":";
        FirestoreCodec::encodeFields(doc, p.toMap(), QDateTime::currentDateTime());
        return doc + '}';
    }

    // A list of the profile followed from now on: every name it gives, in order.
    struct Seguita
    {
        std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> lista = ProfiloService::instance().watch();
        QStringList nomi;
        bool fallita = false;
        QObject contesto;
        Seguita()
        {
            lista->onValue(&contesto, [this](const std::optional<ProfiloFiscale>& p) {
                nomi << (p ? p->ragioneSociale.value_or(QStringLiteral("?")) : QStringLiteral("nessuno"));
            });
            lista->onError(&contesto, [this](std::exception_ptr) { fallita = true; });
            lista->startNow();
        }
    };

    QString utente() const { return QStringLiteral("users/") + uidCorrente(); }

private Q_SLOTS:
    void aListAnswersWithTheHeldProfileAndHearsOfAChangeBehind()
    {
        f.signUp();
        TestWait::waitFor(ProfiloService::instance().salva(profilo(QStringLiteral("Studio Uno"))));
        QCOMPARE(TestWait::waitFor(ProfiloService::instance().load())->ragioneSociale, QStringLiteral("Studio Uno"));
        // Changed on another device: the read behind the held answer waits.
        f.proxy->script("GET", utente().toUtf8(), RecordingProxy::Reply{.hang = true});
        const int letture = f.proxy->count(utente().toUtf8());
        Seguita s;
        QTRY_COMPARE(s.nomi, QStringList{QStringLiteral("Studio Uno")});
        QTRY_COMPARE(f.proxy->count(utente().toUtf8()), letture + 1);
        f.proxy->clearScripts();
        f.proxy->answerSilences(200, documento(profilo(QStringLiteral("Studio Due"))));
        QTRY_COMPARE(s.nomi, (QStringList{QStringLiteral("Studio Uno"), QStringLiteral("Studio Due")}));
        // What it then loads is that read: nothing is read again behind it.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count(utente().toUtf8()), letture + 1);
        QCOMPARE(s.nomi.size(), 2);
        QVERIFY(!s.fallita);
        // A read behind that fails leaves the list with what it has.
        f.proxy->script(
            "GET", utente().toUtf8(),
            RecordingProxy::Reply{403, R"({"error":{"code":403,"message":"negato","status":"PERMISSION_DENIED"}})"});
        Seguita altra;
        QTRY_COMPARE(altra.nomi, QStringList{QStringLiteral("Studio Due")});
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(altra.nomi.size(), 1);
        QVERIFY(!altra.fallita);
        f.proxy->clearScripts();
    }

    // After the application's own write a list gives the profile written, never the one held before it.
    void anOwnWriteIsNeverAnsweredWithTheProfileBeforeIt()
    {
        f.signUp();
        TestWait::waitFor(ProfiloService::instance().salva(profilo(QStringLiteral("Studio Uno"))));
        Seguita s;
        QTRY_COMPARE(s.nomi, QStringList{QStringLiteral("Studio Uno")});
        QVERIFY(f.proxy->waitIdle());
        TestWait::waitFor(ProfiloService::instance().salva(profilo(QStringLiteral("Studio Tre"))));
        QTRY_VERIFY(s.nomi.size() >= 2);
        QCOMPARE(s.nomi.at(1), QStringLiteral("Studio Tre"));
        Seguita dopo;
        QTRY_COMPARE(dopo.nomi, QStringList{QStringLiteral("Studio Tre")});
    }

    // Another user signed in never gets the profile held for the one before.
    void aChangeOfUserLetsTheHeldProfileGo()
    {
        f.signUp();
        TestWait::waitFor(ProfiloService::instance().salva(profilo(QStringLiteral("Studio Uno"))));
        QCOMPARE(TestWait::waitFor(ProfiloService::instance().load())->ragioneSociale, QStringLiteral("Studio Uno"));
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        f.signUp();
        Seguita s;
        QTRY_COMPARE(s.nomi, QStringList{QStringLiteral("nessuno")});
    }
};

QTEST_GUILESS_MAIN(TestProfiloService)
#include "test_profilo_service.moc"
