// ProfiloService and RatesService over the local backend.
#include "support/service_test.h"

#include "backend/backend_settings.h"
#include "backend/firestore_codec.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Tests two services that treat failure differently. ProfiloService keeps the profile as a map
// inside the user document: loadOrThrow and salva report failures, while load turns them into no
// profile. RatesService reads one shared document and falls back to the built-in rates whatever
// goes wrong, leaving a log line in most cases, so those tests check the returned rates and the
// log together. Both are shared instances, which is why init resets the rates and empties the log
// before each test.
ProfiloService& profili()
{
    return ProfiloService::instance();
}

QString userPath()
{
    return QStringLiteral("users/") + uidCorrente();
}

// Fills in enums, numbers, a date, texts and a list, so that comparing it whole after a save and a
// load covers each kind of field.
ProfiloFiscale profiloCompleto()
{
    ProfiloFiscale p;
    p.tipo = TipoSoggetto::ordinario;
    p.coeffKey = QStringLiteral("altre_attivita");
    p.coefficiente = 0.67;
    p.cassa = CassaInps::cassaProfessionale;
    p.cassaProfessionaleId = QStringLiteral("enpam");
    p.dataNascita = QDate(1985, 4, 3);
    p.periodicitaIva = PeriodicitaIva::trimestrale;
    p.ragioneSociale = QStringLiteral("Studio Prova");
    p.pIva = QStringLiteral("09876543217");
    p.oggettoSociale = {QStringLiteral("formazione")};
    return p;
}

// A document reply of the store holding `fields`, for the proxy to give.
RecordingProxy::Reply documento(const ValueMap& fields)
{
    // The object is left open on purpose: encodeFields appends the encoded map to body, and the
    // closing brace follows. Going through FirestoreCodec gives the service the same typed values
    // a real reply would carry.
    QByteArray body = "{\"name\":\"projects/demo-brivana/databases/(default)/documents/app_config/forfettario_rates\","
                      "\"fields\":";
    FirestoreCodec::encodeFields(body, fields, QDateTime::currentDateTime());
    body += '}';
    return RecordingProxy::Reply{200, body};
}

// Searches for a part of a line, so a test can look for a fixed beginning without knowing the
// rest. Checks that a text is absent rely on init having cleared the log.
bool logHa(const QString& testo)
{
    for (const QString& l : BackendFixture::logLines()) {
        if (l.contains(testo))
            return true;
    }
    return false;
}

} // namespace

class TestProfiloRatesService : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        // The last loaded rates stay in the instance and config() returns them, so without this a
        // test could see the figures of the one before.
        RatesService::instance().reimposta();
        BackendFixture::clearLogLines();
    }
    void cleanupTestCase() { f.stop(); }

    void noProfileGivesNothingFromAllReads()
    {
        f.signUp();
        QVERIFY(!TestWait::waitFor(profili().load()));
        QVERIFY(!TestWait::waitFor(profili().loadOrThrow()));
        auto stream = profili().watch();
        QVERIFY(!primoValore(*stream));
    }

    void profileThatIsNotAMapGivesNothing()
    {
        f.signUp();
        scriviDoc(userPath(), ValueMap{{"profilo", "non una mappa"}});
        QVERIFY(!TestWait::waitFor(profili().loadOrThrow()));
        QVERIFY(!TestWait::waitFor(profili().load()));
    }

    void saveKeepsTheRestOfTheUserDocument()
    {
        f.signUp();
        // Puts a codiceCliente into the user document, next to the fields made at sign-up, so
        // there is something outside profilo that a careless save could lose.
        const Value codice = TestWait::waitFor(callFn(QStringLiteral("assegnaCodiceCliente")));
        const ValueMap prima = *leggiDoc(userPath());
        scriviDoc(userPath(), ValueMap{{"profilo", ValueMap{{"vecchiaChiave", true}}}});

        TestWait::waitFor(profili().salva(profiloCompleto()));

        const ValueMap dopo = *leggiDoc(userPath());
        for (const char* k : {"email", "displayName", "codiceCliente"}) {
            // Two missing values would compare equal, so each field is first shown to exist.
            QVERIFY2(!prima.value(QString::fromLatin1(k)).isNull(), k);
            QCOMPARE(dopo.value(QString::fromLatin1(k)), prima.value(QString::fromLatin1(k)));
        }
        QCOMPARE(dopo.value(u"codiceCliente"), codice.toMap().value(u"codiceCliente"));
        const ValueMap profilo = dopo.value(u"profilo").toMap();
        // Inside profilo the rule is the opposite of the rest of the document: the map is replaced
        // as a whole, so the old key is gone and exactly the 25 written keys remain.
        QCOMPARE(profilo.size(), 25);
        QVERIFY(!profilo.contains(u"vecchiaChiave"));
        QCOMPARE(profilo.value(u"dataNascita"), Value("1985-04-03"));
        QCOMPARE(*TestWait::waitFor(profili().loadOrThrow()), profiloCompleto());
    }

    void saveCreatesAMissingUserDocument()
    {
        f.signUp();
        // Signing up creates the user document, so it is deleted to make salva start from nothing.
        // The new document holds profilo alone.
        TestWait::waitFor(fiscalDb().deleteDoc(userPath()));
        TestWait::waitFor(profili().salva(ProfiloFiscale()));
        QCOMPARE(leggiDoc(userPath())->keys(), QStringList{"profilo"});
        QCOMPARE(*TestWait::waitFor(profili().load()), ProfiloFiscale::predefinito());
    }

    void wrongTypeFailsLoadOrThrowOnly()
    {
        f.signUp();
        // The coefficient is stored as text instead of a number. loadOrThrow reports the wrong
        // type, and load hides it as no profile.
        scriviDoc(userPath(), ValueMap{{"profilo", ValueMap{{"coefficiente", "0.78"}}}});
        QVERIFY(failureOf<RecordTypeError>(profili().loadOrThrow()));
        QVERIFY(!TestWait::waitFor(profili().load()));
    }

    void signedOutFailsWithoutSending()
    {
        const int before = f.proxy->requests.size();
        QVERIFY(!TestWait::waitFor(profili().load()));
        const auto e = failureOf<RestAuthException>(profili().loadOrThrow());
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
        QVERIFY(failureOf<RestAuthException>(profili().salva(ProfiloFiscale())));
        QCOMPARE(f.proxy->requests.size(), before);
    }

    void networkFailure()
    {
        f.signUp();
        // A new user has no profile, so load would give nothing even without the 503. The
        // exception from loadOrThrow is what shows that the failure was really met.
        f.proxy->script("GET", "/documents/users/", RecordingProxy::Reply{503, "{}"});
        QVERIFY(!TestWait::waitFor(profili().load()));
        QVERIFY(failureOf<RestFirestoreException>(profili().loadOrThrow()));
    }

    void watchFollowsSaves()
    {
        f.signUp();
        auto stream = profili().watch();
        QList<std::optional<ProfiloFiscale>> visti;
        QObject ctx;
        stream->onValue(&ctx, [&](const std::optional<ProfiloFiscale>& p) { visti << p; });
        // The first value, no profile, must arrive before the save. Otherwise the stream might
        // deliver only the saved profile and the count would never reach 2.
        QTRY_COMPARE(visti.size(), 1);
        QVERIFY(!visti.first());
        TestWait::waitFor(profili().salva(profiloCompleto()));
        QTRY_COMPARE(visti.size(), 2);
        QCOMPARE(*visti.last(), profiloCompleto());
    }

    // Rates.
    void seededDocumentHoldsTheBuiltInValues()
    {
        f.signUp();
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()), RatesConfig::builtIn());
        // The fallback equals the expected rates, so the values alone prove little. The silent log
        // rules out a refused document or a failed read.
        QVERIFY(!logHa(QStringLiteral("RatesService")));
    }

    // The demo seed of the local backend carries the built-in figures, whole and valid.
    void demoSeedHoldsTheBuiltInRates()
    {
        // A second backend started from the demo seed file. Its settings replace the current ones
        // for the whole process until they are set back below.
        LocalBackendProcess seeded;
        const QUrl base = seeded.start(LocalBackendProcess::demoSeedFile());
        QVERIFY2(!base.isEmpty(), qPrintable(seeded.errorText()));
        BackendSettings::setCurrent(BackendSettings::forLocalBackend(base.toString(), seeded.projectId(),
                                                                     QString::fromLatin1(BackendFixture::kApiKey)));
        TestWait::waitFor(RestBackend::instance().auth().signIn(QStringLiteral("demo@brivana.local"),
                                                                QStringLiteral("demo-brivana-2026")));
        // Read directly as well, because load would answer with the same built-in figures if the
        // seed were missing or invalid.
        const std::optional<ValueMap> doc = leggiDoc(QStringLiteral("app_config/forfettario_rates"));
        const RatesConfig letto = TestWait::waitFor(RatesService::instance().load());
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        // Points back to the proxy, not straight to the backend, so that later tests can still
        // script and count requests. This comes before the checks because a failed QVERIFY leaves
        // the function at once and would strand the following tests on the stopped backend.
        BackendSettings::setCurrent(BackendSettings::forLocalBackend(f.proxy->baseUrl().toString(),
                                                                     f.backend.projectId(),
                                                                     QString::fromLatin1(BackendFixture::kApiKey)));
        seeded.stop();
        QVERIFY(doc);
        QCOMPARE(RatesConfig::fromMap(*doc), RatesConfig::builtIn());
        QCOMPARE(letto, RatesConfig::builtIn());
        QVERIFY(!logHa(QStringLiteral("RatesService")));
    }

    void remoteKeysAreTaken()
    {
        f.signUp();
        // Only two keys are sent. 20.9 is cut to 20 because the day is a whole number, and a key
        // that is absent, such as impostaStd, keeps its built-in value.
        f.proxy->script("GET", "app_config/forfettario_rates",
                        documento({{"limiteRicavi", 90000}, {"inpsR2Giorno", 20.9}}));
        const RatesConfig c = TestWait::waitFor(RatesService::instance().load());
        QCOMPARE(c.limiteRicavi, 90000.0);
        QCOMPARE(c.inpsR2Giorno, 20);
        QCOMPARE(c.impostaStd, 0.15);
        QCOMPARE(RatesService::instance().config(), c);
    }

    void invalidDocumentIsRefusedWhole()
    {
        f.signUp();
        // A day of 0 and a month of 13 are out of range. The valid 90000 is dropped with them,
        // since a partly applied document would mix two sets of rates. The log names both
        // problems, joined by a semicolon.
        f.proxy->script("GET", "app_config/forfettario_rates",
                        documento({{"limiteRicavi", 90000}, {"saldoGiorno", 0}, {"acconto2Mese", 13}}));
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()), RatesConfig::builtIn());
        QVERIFY(logHa(QStringLiteral("RatesService: valori remoti scartati: giorno di scadenza fuori range; "
                                     "mese di scadenza fuori range")));
    }

    void typeErrorKeepsTheBuiltInValues()
    {
        f.signUp();
        // The number is stored as text, which counts as a failed read rather than an invalid
        // value, so the log line has a different beginning.
        f.proxy->script("GET", "app_config/forfettario_rates", documento({{"limiteRicavi", "85000"}}));
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()), RatesConfig::builtIn());
        QVERIFY(logHa(QStringLiteral("RatesService: lettura app_config/forfettario_rates fallita: TypeError(")));
    }

    void missingDocumentKeepsQuietly()
    {
        f.signUp();
        // A missing document is a normal state, not an error: the built-in rates stay and nothing
        // is logged.
        f.proxy->script("GET", "app_config/forfettario_rates", RecordingProxy::Reply{404, "{}"});
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()), RatesConfig::builtIn());
        QVERIFY(!logHa(QStringLiteral("RatesService")));
    }

    void signedOutKeepsTheBuiltInValues()
    {
        // There is no sign-up, so the read fails for lack of a session. The caller still gets
        // rates, and the reason appears only in the log.
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()), RatesConfig::builtIn());
        QVERIFY(logHa(QStringLiteral("RatesService: lettura app_config/forfettario_rates fallita: ")));
        QVERIFY(logHa(QStringLiteral("NO_SESSION")));
    }

    void noAnswerWithinSixSeconds()
    {
        f.signUp();
        f.proxy->script("GET", "app_config/forfettario_rates",
                        RecordingProxy::Reply{200, documento({{"limiteRicavi", 90000}}).body, false, 60000});
        auto task = RatesService::instance().load();
        // The clock may move only once the request has reached the proxy; otherwise the time could
        // pass before the read had begun.
        QTRY_COMPARE(f.proxy->count("app_config/forfettario_rates"), 1);
        // The limit is measured on the test clock, so 5999 + 1 = 6000 ms go by without a real
        // wait.
        f.clock->advance(5999ms);
        QCoreApplication::processEvents();
        f.clock->advance(1ms);
        QCOMPARE(TestWait::waitFor(std::move(task), 5000), RatesConfig::builtIn());
        QVERIFY(logHa(QStringLiteral("RatesService: lettura app_config/forfettario_rates fallita: ")));
        // The 90000 of the late reply must not have reached the shared configuration either.
        QCOMPARE(RatesService::instance().config(), RatesConfig::builtIn());
    }
};

QTEST_GUILESS_MAIN(TestProfiloRatesService)
#include "test_profilo_rates_service.moc"
