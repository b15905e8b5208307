// The invoicing service over the local backend: validation, issue, time-outs on
// the manual clock, the service's own error texts, original files, received-invoice sync.
#include "support/backend_test_case.h"
#include "invoices_test_support.h"

#include "backend/rest_exceptions.h"
#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fatture_emesse_service.h"

#include <QTest>

using namespace std::chrono_literals;

// Runs the service through a recording proxy that either passes a call on to the local backend or
// plays back a scripted reply, silence or a dropped connection. A test then checks two ends: what
// the service returned or threw, and what the proxy recorded as sent. Time-outs follow one order:
// start the task, wait until it sleeps on the manual clock, advance the clock, and then await the
// task. Exact request counts assume that the record starts empty for each test. Replies travel
// through test data columns, so their type has to be a registered metatype.
Q_DECLARE_METATYPE(RecordingProxy::Reply)

namespace {

EmissioneService& servizio()
{
    return EmissioneService::instance();
}

// The text a screen shows for the failure a task ends with, and the failure's type.
template <typename T> std::pair<QString, QString> fallimento(QCoro::Task<T>&& task)
{
    // The task's value is thrown away because callers care about the failure alone. An exception
    // outside the BrivanaError hierarchy is not turned into a pair and leaves this helper.
    try {
        TestWait::waitFor(std::move(task));
    } catch (const BrivanaError& e) {
        // The catch is by reference to the base, so the thrown object keeps its own type and
        // typeName() can report names such as "EsitoIncertoFattura". Type comes first in the pair
        // and text second.
        return {e.typeName(), e.toString()};
    }
    // A task that ends well yields this marker, so a test expecting a failure stops on a readable
    // mismatch.
    return {QStringLiteral("(nessun errore)"), QString()};
}

// Wraps raw bytes as a successful reply that carries a document. Base64 output is plain ASCII, so
// the Latin-1 conversion loses nothing even when the bytes are binary.
RecordingProxy::Reply base64(const QByteArray& bytes, const QString& contentType)
{
    return risultato(ValueMap{{"origine", "sdi"},
                              {"xmlBase64", QString::fromLatin1(bytes.toBase64())},
                              {"contentType", contentType}});
}

} // namespace

class TestEmissioneService : public BackendTestCase
{
    Q_OBJECT

public:
    // Starts with an account already signed in, so the tests here can call the service without
    // signing up first.
    TestEmissioneService() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    void validationSendsTheWireShape()
    {
        const PayloadFattura payload = buildFatturaPayload(fatturaDiProva());
        const ValueMap risposta = TestWait::waitFor(servizio().validaFattura(payload));
        // The verdict is an optional, so an answer without one equals neither true nor false and
        // fails here as well as in validationRefusals().
        QCOMPARE(verdetto(risposta), std::optional<bool>(true));
        const ValueMap inviato = Json::parseObject(f.proxy->last("fatturaOpenapi").body).value(u"data").toMap();
        // Comparing the full key list makes a surplus field in the envelope fail, not just a
        // missing one.
        QCOMPARE(inviato.keys(), (QStringList{"op", "payload"}));
        QCOMPARE(inviato.value(u"op"), Value("invoice_validate"));
        QCOMPARE(inviato.value(u"payload").toMap().keys(), QStringList{"fattura"});
        // Compares field names with those of the built payload; the values are outside this check.
        QCOMPARE(inviato.value(u"payload").toMap().value(u"fattura").toMap().keys(), payload.keys());
    }

    void validationRefusals_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("no rows") << 0;
        QTest::newRow("zero rate without nature") << 1;
        QTest::newRow("customer without VAT number or tax code") << 2;
    }
    void validationRefusals()
    {
        // Starts from an invoice that passes validation and spoils one thing per row, so the
        // refusal can be put down to that change. Row 2 clears the VAT number alone, so its name
        // holds only while fatturaDiProva() sets no tax code.
        QFETCH(int, caso);
        DatiPayloadFattura d = fatturaDiProva();
        if (caso == 0)
            d.righe.clear();
        else if (caso == 1)
            d.righe[0].natura.reset();
        else
            d.cliente.piva.reset();
        // A refusal is an ordinary answer with a false verdict and an explanation, not an
        // exception, which is why the wait stands outside any try block.
        const ValueMap risposta = TestWait::waitFor(servizio().validaFattura(buildFatturaPayload(d)));
        QCOMPARE(verdetto(risposta), std::optional<bool>(false));
        QVERIFY2(!erroriValidazione(risposta).trimmed().isEmpty(),
                 qPrintable(QString::fromUtf8(Json::write(risposta))));
    }

    void issueThenOriginalXml()
    {
        // The same number goes into the payload and into the registration. It comes back as the
        // end of the id, as <Numero> in the XML and in the download name, so the three checks
        // below depend on it.
        const PayloadFattura payload = buildFatturaPayload(fatturaDiProva(QStringLiteral("21")));
        const QString id = emettiERegistra(payload, QStringLiteral("21"));
        QCOMPARE(id, QStringLiteral("fatture_2026_21"));
        const ValueMap record = *leggiDoc(QStringLiteral("users/%1/fatture_emesse/%2").arg(uidCorrente(), id));
        const ValueMap sdi = record.value(u"rispostaSdi").toMap();
        QVERIFY(!sdi.value(u"id").textForm().isEmpty());
        QVERIFY(!record.value(u"sdiStatus").toString().isEmpty());
        // The stored record keeps the payload exactly as it was submitted, with no field added or
        // rewritten.
        QCOMPARE(record.value(u"payload").toMap(), payload);

        const EsitoOriginale esito = TestWait::waitFor(servizio().originale(id, false));
        // EsitoOriginale holds either a file or a structured payload. An invoice issued through
        // the backend comes back as the file.
        QVERIFY(esito.file && !esito.payload);
        const QString xml = QString::fromUtf8(esito.file->bytes);
        QVERIFY2(xml.contains(u"FatturaElettronica"), qPrintable(xml.left(300)));
        QVERIFY(xml.contains(u"<Numero>21</Numero>"));
        QVERIFY(xml.contains(u"09876543217"));
        QVERIFY(esito.file->contentType.contains(u"xml"));
        // The name is built from the number passed in, not from the document id: "21" with an XML
        // content type gives "fattura_21.xml".
        QCOMPARE(esito.file->nomeFile(QStringLiteral("21")), QStringLiteral("fattura_21.xml"));
        const ValueMap inviato = Json::parseObject(f.proxy->last("fatturaOriginale").body).value(u"data").toMap();
        QCOMPARE(inviato, (ValueMap{{"docId", id}, {"inArchivio", false}}));
    }

    void originalOfAnUnknownInvoice()
    {
        // The backend itself answers here, so the check stops at the type and a non-empty text.
        // The exact wordings are covered by originals() with scripted replies.
        const auto [tipo, testo] = fallimento(servizio().originale(QStringLiteral("fatture_2026_999"), false));
        QCOMPARE(tipo, QStringLiteral("ErroreOriginaleFattura"));
        QVERIFY(!testo.isEmpty());
    }

    void activityOutsideThePurposeSendsNothing()
    {
        const PayloadFattura payload = buildFatturaPayload(fatturaDiProva());
        // The list holds the permitted activities, and "consulenza" is not among them. The tests
        // below pass an empty list with the same activity and their invoice does go out, so an
        // empty list sets no restriction.
        const QStringList oggetto{QStringLiteral("attivita-che-non-e-questa")};
        const auto e = failureOf<FatturaFuoriOggetto>(
            servizio().creaFattura(payload, QStringLiteral("consulenza"), oggetto));
        QVERIFY(e);
        QVERIFY(e->toString().startsWith(u"Non puoi emettere questa fattura: l'attività"));
        // The refusal has to come before the network call, since a request that has left could
        // already have issued the invoice.
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 0);
    }

    void issueWithoutAnAnswerIsUncertain()
    {
        // The sandbox gets the invoice; the client never hears back.
        RecordingProxy::Reply silenzio;
        silenzio.forwardSilently = true;
        f.proxy->script("POST", "fatturaOpenapi", silenzio);
        // QCoro tasks start running when they are created, so the request leaves now although
        // nothing awaits the task yet.
        auto task = servizio().creaFattura(buildFatturaPayload(fatturaDiProva()), QStringLiteral("consulenza"), {});
        QTRY_COMPARE(f.proxy->count("fatturaOpenapi"), 1);
        // The clock may move only once the time-out is asleep on it. Advancing earlier would push
        // the deadline later, and the 115 seconds counted below would no longer reach it.
        QTRY_COMPARE(f.clock->sleepers(), 1);
        // 114 s leaves the sleeper in place and one more second ends the wait, which pins the
        // limit at exactly 115 s.
        f.clock->advance(114s);
        QCOMPARE(f.clock->sleepers(), 1); // still waiting
        f.clock->advance(1s);
        const auto [tipo, testo] = fallimento(std::move(task));
        QCOMPARE(tipo, QStringLiteral("EsitoIncertoFattura"));
        QCOMPARE(testo, QStringLiteral("Il server non ha risposto in tempo: l'esito è INCERTO. La fattura potrebbe "
                                       "essere stata trasmessa comunque. NON riemetterla adesso: apri l'elenco delle "
                                       "fatture e controlla se c'è già, poi riprova solo se non la trovi."));
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 1); // never retried
    }

    // However the connection of a pending issue ends, the invoice goes out once
    // and the outcome is reported as open.
    void issueGoesOutOnce_data()
    {
        QTest::addColumn<RecordingProxy::Reply>("reply");
        QTest::addColumn<bool>("giveUpFirst");
        QTest::addColumn<QString>("apertura");
        const QString caduta = QStringLiteral("La connessione si è interrotta prima della risposta");
        // One reply object is changed from row to row. Streaming it into a row stores a copy, so
        // later changes leave the earlier rows as they were.
        RecordingProxy::Reply drop;
        drop.dropUnanswered = true;
        QTest::newRow("closed on arrival") << drop << false << caduta;
        drop.delayMs = 30;
        QTest::newRow("closed while waiting") << drop << false << caduta;
        // The delay goes back to zero, so this row differs from the first only in that the backend
        // receives the request before the connection drops.
        drop.delayMs = 0;
        drop.forwardSilently = true;
        QTest::newRow("closed after the sandbox issued it") << drop << false << caduta;
        // This reply does not drop the connection by itself. The test closes it later, after the
        // client's own time-out has decided the outcome.
        RecordingProxy::Reply silenzio;
        silenzio.forwardSilently = true;
        QTest::newRow("closed after the client gave up")
            << silenzio << true << QStringLiteral("Il server non ha risposto in tempo");
    }
    void issueGoesOutOnce()
    {
        QFETCH(RecordingProxy::Reply, reply);
        QFETCH(bool, giveUpFirst);
        QFETCH(QString, apertura);
        f.proxy->script("POST", "fatturaOpenapi", reply);
        auto task = servizio().creaFattura(buildFatturaPayload(fatturaDiProva()), QStringLiteral("consulenza"), {});
        if (giveUpFirst) {
            QTRY_COMPARE(f.clock->sleepers(), 1);
            // Uses the service's own constant, so this row follows a changed limit, while
            // issueWithoutAnAnswerIsUncertain() fixes the number of seconds.
            f.clock->advance(EmissioneService::kAttesaOpenapi);
        }
        const auto [tipo, testo] = fallimento(std::move(task));
        // Comes after the task has failed, so in the last row the connection closes once the
        // client has already given up. That late close must not set off a second send.
        f.proxy->dropSilences();
        // Waiting for the proxy to go quiet gives a resend time to show up. Counting straight away
        // could miss it and still find 1.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(tipo, QStringLiteral("EsitoIncertoFattura"));
        // The opening tells a broken connection from a time-out, while the warning after it is
        // shared, because in both cases the invoice may exist.
        QVERIFY2(testo.startsWith(apertura + QStringLiteral(": l'esito è INCERTO.")), qPrintable(testo));
        QVERIFY(testo.contains(u"NON riemetterla"));
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 1);
    }

    void backendFailures_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("testo");
        // The server's text is shown with its outer blanks trimmed, and it replaces the service's
        // own sentence.
        QTest::newRow("resource-exhausted with a text") << "RESOURCE_EXHAUSTED"
                                                        << "   Credito Openapi esaurito "
                                                        << "ErroreServizioFattura"
                                                        << "Credito Openapi esaurito";
        // With an empty server text the service falls back to its general unavailability message.
        QTest::newRow("resource-exhausted with no text")
            << "RESOURCE_EXHAUSTED"
            << ""
            << "ErroreServizioFattura"
            << "Il servizio di fatturazione non è disponibile in questo momento.";
        // The original exception passes through untouched, and its text still names the function
        // that failed.
        QTest::newRow("other codes pass unchanged") << "INVALID_ARGUMENT"
                                                    << "payload assente"
                                                    << "RestFunctionsException"
                                                    << "RestFunctionsException(fatturaOpenapi: payload assente)";
    }
    void backendFailures()
    {
        QFETCH(QString, status);
        QFETCH(QString, messaggio);
        QFETCH(QString, tipo);
        QFETCH(QString, testo);
        // The last argument is 429 in all the rows, INVALID_ARGUMENT included, so the translation
        // depends on the status string and not on that number.
        f.proxy->script("POST", "fatturaOpenapi", erroreFunzione(status, messaggio, 429));
        const auto [t, m] = fallimento(servizio().validaFattura(buildFatturaPayload(fatturaDiProva())));
        QCOMPARE(t, tipo);
        QCOMPARE(m, testo);
    }

    void answerThatIsNotAMap()
    {
        // The call itself succeeds but its result is a string. The service must fail with a type
        // error and not hand back an empty map, which would look like an answer without a verdict.
        f.proxy->script("POST", "fatturaOpenapi", risultato(Value("ok")));
        QCOMPARE(fallimento(servizio().validaFattura(buildFatturaPayload(fatturaDiProva()))).first,
                 QStringLiteral("TypeError"));
    }

    void originals_data()
    {
        QTest::addColumn<RecordingProxy::Reply>("risposta");
        // Read in one of four ways: "payload", "file " plus the content type, the text of an
        // ErroreOriginaleFattura, or the type name of another error.
        QTest::addColumn<QString>("esito");
        const ValueList righe{ValueMap{{"descrizione", "Servizio"}, {"quantita", 1}, {"prezzoUnitario", 10}}};
        QTest::newRow("payload") << risultato(ValueMap{{"origine", "sdi"}, {"payload", ValueMap{{"righe", righe}}}})
                                 << "payload";
        // A payload takes precedence over a file. Its empty row list is reported as an error even
        // though the same reply carries a document, so there is no fallback to the file.
        QTest::newRow("payload without rows, despite the file")
            << risultato(ValueMap{{"payload", ValueMap{{"righe", ValueList{}}}}, {"xmlBase64", "PGE+PC9hPg=="}})
            << "Il documento è arrivato senza le righe di dettaglio: non c'è niente da mostrare.";
        QTest::newRow("payload with no rows key")
            << risultato(ValueMap{{"payload", ValueMap{{"numero", "1"}}}})
            << "Il documento è arrivato senza le righe di dettaglio: non c'è niente da mostrare.";
        // These bytes are not valid UTF-8, so a detour through text would change them. The test
        // compares them one for one.
        QTest::newRow("signed file") << base64(QByteArray("\x30\x82\x01\x02", 4),
                                               QStringLiteral("application/pkcs7-mime"))
                                     << "file application/pkcs7-mime";
        QTest::newRow("empty file") << risultato(ValueMap{{"xmlBase64", ""}, {"contentType", "text/xml"}})
                                    << "Il documento originale è arrivato vuoto. Riprova più tardi.";
        // A missing document gets the same message as an empty one.
        QTest::newRow("no file") << risultato(ValueMap{{"origine", "sdi"}})
                                 << "Il documento originale è arrivato vuoto. Riprova più tardi.";
        QTest::newRow("not found, no text") << erroreFunzione(QStringLiteral("NOT_FOUND"), QString(), 404)
                                            << "L'originale di questo documento non è disponibile.";
        // Shares its fallback text with NOT_FOUND, unlike the session and general failures below,
        // which have texts of their own.
        QTest::newRow("failed precondition, no text")
            << erroreFunzione(QStringLiteral("FAILED_PRECONDITION"), QString())
            << "L'originale di questo documento non è disponibile.";
        QTest::newRow("server text wins")
            << erroreFunzione(QStringLiteral("NOT_FOUND"), QStringLiteral(" Non c'è "), 404) << "Non c'è";
        QTest::newRow("unauthenticated") << erroreFunzione(QStringLiteral("UNAUTHENTICATED"), QString(), 401)
                                         << "Sessione scaduta: esci e rientra, poi riprova.";
        QTest::newRow("other code") << erroreFunzione(QStringLiteral("INTERNAL"), QString(), 500)
                                    << "Non sono riuscito a scaricare il documento originale. Riprova più tardi.";
        // Broken encoding surfaces as a plain FormatException and is not wrapped in the service's
        // own error, so this row expects a type name.
        QTest::newRow("text that is not Base64") << risultato(ValueMap{{"xmlBase64", "%%%"}}) << "FormatException";
    }
    void originals()
    {
        QFETCH(RecordingProxy::Reply, risposta);
        QFETCH(QString, esito);
        f.proxy->script("POST", "fatturaOriginale", risposta);
        try {
            const EsitoOriginale e = TestWait::waitFor(servizio().originale(QStringLiteral("em_2026_1"), true));
            // Exactly one of the two may be set. If a row expects an error but the call returns,
            // the comparisons below still fail, because its text is neither "payload" nor a "file
            // ..." string.
            QVERIFY(bool(e.file) != bool(e.payload));
            if (e.payload) {
                QCOMPARE(esito, QStringLiteral("payload"));
                QCOMPARE(righeDaPayload(*e.payload).size(), 1);
            } else {
                QCOMPARE(QStringLiteral("file ") + e.file->contentType, esito);
                QCOMPARE(e.file->bytes, QByteArray("\x30\x82\x01\x02", 4));
            }
        } catch (const ErroreOriginaleFattura& e) {
            // This handler has to stand before the BrivanaError one. The base would catch this
            // type too, and the row would then be compared with a type name and not with its text.
            QCOMPARE(e.toString(), esito);
        } catch (const BrivanaError& e) {
            QCOMPARE(e.typeName(), esito);
        }
        // Checked after the try block so that it also covers the rows that end in an error. The
        // archive flag is true here and false in issueThenOriginalXml(), so both values are seen
        // on the wire.
        QCOMPARE(Json::parseObject(f.proxy->last("fatturaOriginale").body).value(u"data").toMap().value(u"inArchivio"),
                 Value(true));
    }

    void originalTakesTooLong()
    {
        f.proxy->script("POST", "fatturaOriginale", RecordingProxy::Reply{200, {}, true});
        auto task = servizio().originale(QStringLiteral("x"), false);
        QTRY_COMPARE(f.clock->sleepers(), 1);
        // Downloads have their own limit: 70 s is enough to end this wait, well short of the 115 s
        // allowed for issuing. The message invites a retry, since fetching again cannot issue
        // anything.
        f.clock->advance(70s);
        QCOMPARE(fallimento(std::move(task)).second,
                 QStringLiteral("Il download dell'originale è andato troppo per le lunghe. Riprova fra un minuto."));
    }

    void passiveSyncTexts_data()
    {
        QTest::addColumn<Value>("risposta");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<bool>("tuttoScartato");
        // Five documents came in and three were kept. A received count above zero decides the
        // message, and the two others are not mentioned.
        QTest::newRow("received") << Value(
                                         ValueMap{{"ricevute", 3}, {"diagnostica", ValueMap{{"ricevutiDaOpenapi", 5}}}})
                                  << "3 fatture ricevute sincronizzate ✓" << false;
        // None kept out of five returned: this pair of numbers, not the discarded count, is what
        // makes tuttoScartato() true, as the next row shows.
        QTest::newRow("all discarded")
            << Value(ValueMap{{"ricevute", 0},
                              {"diagnostica", ValueMap{{"ricevutiDaOpenapi", 5}, {"scartatiNonMiei", 5}}}})
            << "Openapi ha restituito 5 documenti ma nessuno risulta intestato a te (5 scartati). Controlla la partita "
               "IVA nel profilo."
            << true;
        // Both absent counters are read as 0. Two returned and none received still means that all
        // were discarded, and the text says "0 scartati".
        QTest::newRow("discarded count missing")
            << Value(ValueMap{{"diagnostica", ValueMap{{"ricevutiDaOpenapi", 2}}}})
            << "Openapi ha restituito 2 documenti ma nessuno risulta intestato a te (0 scartati). Controlla la partita "
               "IVA nel profilo."
            << true;
        // Null diagnostics count as zero documents returned, which separates an empty inbox from
        // one whose documents were all discarded.
        QTest::newRow("nothing") << Value(ValueMap{{"ricevute", 0}, {"diagnostica", Value()}})
                                 << "Nessuna nuova fattura ricevuta." << false;
        QTest::newRow("empty answer") << Value(ValueMap{}) << "Nessuna nuova fattura ricevuta." << false;
    }
    void passiveSyncTexts()
    {
        QFETCH(Value, risposta);
        QFETCH(QString, messaggio);
        QFETCH(bool, tuttoScartato);
        f.proxy->script("POST", "fatturePassiveSync", risultato(risposta));
        const EsitoPassive e = TestWait::waitFor(servizio().sincronizzaPassive());
        QCOMPARE(e.messaggio(), messaggio);
        QCOMPARE(e.tuttoScartato(), tuttoScartato);
        // The call takes no arguments but still sends an empty map as its data, not null.
        QCOMPARE(Json::parseObject(f.proxy->last("fatturePassiveSync").body).value(u"data"), Value(ValueMap{}));
    }

    void passiveSyncOfAnEmptyInbox()
    {
        // No reply is scripted, so the answer comes from the local backend and its real shape is
        // parsed.
        const EsitoPassive e = TestWait::waitFor(servizio().sincronizzaPassive());
        QCOMPARE(e.ricevute, 0);
        QCOMPARE(e.messaggio(), QStringLiteral("Nessuna nuova fattura ricevuta."));
    }

    void passiveSyncTimesOutAfterNinetySeconds()
    {
        f.proxy->script("POST", "fatturePassiveSync", RecordingProxy::Reply{200, {}, true});
        auto task = servizio().sincronizzaPassive();
        QTRY_COMPARE(f.clock->sleepers(), 1);
        // 89 s keeps the task waiting and the next second ends it. The bare TimeoutException
        // reaches the caller here, whereas issuing turns its time-out into an uncertain outcome.
        f.clock->advance(89s);
        QCOMPARE(f.clock->sleepers(), 1);
        f.clock->advance(1s);
        QCOMPARE(fallimento(std::move(task)).first, QStringLiteral("TimeoutException"));
    }
};

// The .moc include below is required because the Q_OBJECT class is defined in a .cpp; without it
// the class's meta-object code would not be linked.
QTEST_MAIN(TestEmissioneService)
#include "test_emissione_service.moc"
