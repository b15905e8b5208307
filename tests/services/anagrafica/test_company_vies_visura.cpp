// Company lookup, VIES and registry-extract reading through the local backend's functions.
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "services/anagrafica/company_service.h"
#include "services/anagrafica/vies_service.h"
#include "services/anagrafica/visura_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

CompanyService& imprese()
{
    return CompanyService::instance();
}

// The task is taken by rvalue because QCoro tasks can only be moved. A call that succeeds gives
// the fallback text, so the comparison fails with a readable message instead of dereferencing a
// missing exception.
QString messaggioCompany(QCoro::Task<std::optional<CompanyResult>>&& t)
{
    const auto e = failureOf<CompanyException>(std::move(t));
    return e ? e->messaggio() : QStringLiteral("(nessun errore)");
}

QString messaggioVies(QCoro::Task<EsitoVies>&& t)
{
    const auto e = failureOf<ViesException>(std::move(t));
    return e ? e->messaggio() : QStringLiteral("(nessun errore)");
}

// The path each companyLookup call asked for, in order.
QStringList percorsi(const RecordingProxy& proxy)
{
    QStringList out;
    // Other calls, such as those of the sign-up, are in the same record, so the list is filtered
    // by function name before each body is parsed.
    for (const RecordingProxy::Request& r : proxy.requests) {
        if (r.target.contains("companyLookup"))
            out << Json::parseObject(r.body).value(u"data").toMap().value(u"path").toString();
    }
    return out;
}

} // namespace

class TestCompanyViesVisura : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Points to the dialogs that Platform owns. It is replaced in init, so a test must not keep a
    // copy beyond its own run.
    ScriptedFileDialogs* m_dialogs = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer is taken before ownership moves to Platform, because the tests still
        // have to script the answers.
        m_dialogs = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
        f.signUp();
    }
    void cleanupTestCase() { f.stop(); }

    void companyByVatNumber()
    {
        const CompanyResult r = *TestWait::waitFor(imprese().perPiva(QStringLiteral("09876543217")));
        QCOMPARE(r.denominazione, QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(*r.piva, QStringLiteral("09876543217"));
        QCOMPARE(r.indirizzo, QStringLiteral("Via dell'Esempio 12"));
        QCOMPARE(r.comune, QStringLiteral("Milano"));
        QCOMPARE(*r.pec, QStringLiteral("lumenprova@pec-esempio.it"));
        QCOMPARE(*r.sdiCode, QStringLiteral("SANDBX1"));
        QCOMPARE(r.sottotitolo(), QStringLiteral("P.IVA 09876543217 · Milano (MI)"));
        // One lookup makes three calls: the first finds the company, the other two ask for the PEC
        // and the recipient code.
        QCOMPARE(percorsi(*f.proxy), (QStringList{"IT-start", "IT-pec", "IT-sdicode"}));
        const ClienteAnagrafica c = r.toClienteAnagrafica();
        QCOMPARE(c.codiceDestinatario, QStringLiteral("SANDBX1"));
        QCOMPARE(c.fonte, QStringLiteral("company"));
    }

    // Only the first call decides whether the company is found. The PEC and the recipient code are
    // extras, so their absence leaves the fields unset and the conversion to a client falls back
    // to "0000000".
    void secondaryLookupsThatFindNothingAreSwallowed()
    {
        const CompanyResult r = *TestWait::waitFor(imprese().perPiva(QStringLiteral("02020202020")));
        QCOMPARE(r.denominazione, QStringLiteral("Studio Fittizio Verdi"));
        QVERIFY(!r.pec && !r.sdiCode);
        QCOMPARE(r.toClienteAnagrafica().codiceDestinatario, QStringLiteral("0000000"));
    }

    void lookupErrors_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<QString>("messaggio");
        // A number missing from the register and one the register cannot handle get different
        // advice: check the number in the first case, remember that the register is Italian in the
        // second.
        QTest::newRow("unknown")
            << "11111111111"
            << "Nessuna impresa trovata con questi dati. Controlla la P.IVA, o compila i campi a mano.";
        QTest::newRow("foreign")
            << "DE123456789"
            << "Il registro imprese non ha saputo rispondere per questi dati. Se la P.IVA è estera, "
               "qui non c'è: è il registro italiano.";
    }
    void lookupErrors()
    {
        QFETCH(QString, piva);
        QFETCH(QString, messaggio);
        QCOMPARE(messaggioCompany(imprese().perPiva(piva)), messaggio);
    }

    void answerShapes()
    {
        // An empty record means that no company was found, and this is returned as an empty
        // optional, not as an error. There is then nothing to complete, so the two secondary calls
        // are not made.
        f.proxy->script("POST", "companyLookup", risultato(ValueMap{{"data", ValueMap{}}}));
        QVERIFY(!TestWait::waitFor(imprese().perPiva(QStringLiteral("1"))));
        QCOMPARE(percorsi(*f.proxy), QStringList{"IT-start"}); // no secondary calls

        // The record may lie one level deeper, under a second "data" key, and is unwrapped.
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{{"data", ValueMap{{"data", ValueMap{{"companyName", "Interna"}}}}}}));
        QCOMPARE(TestWait::waitFor(imprese().perPiva(QStringLiteral("1")))->denominazione, QStringLiteral("Interna"));

        // In a list the first map is taken, and entries of another type, like the "x" here, are
        // skipped.
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{{"data", ValueList{"x", ValueMap{{"companyName", "Prima mappa"}}}}}));
        QCOMPARE(TestWait::waitFor(imprese().perPiva(QStringLiteral("1")))->denominazione,
                 QStringLiteral("Prima mappa"));
    }

    void storedPecWinsAndEmptyOnesAreFilled()
    {
        // IT-start first (the latest script), then the two secondary calls get the other answer.
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{{"data", ValueMap{{"pec", "altra@pec.it"}, {"sdiCode", "ZZZ9999"}}}}), 2);
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{
                            {"data",
                             ValueList{ValueMap{{"companyName", "Tiene"}, {"pec", "tiene@pec.it"}, {"sdiCode", ""}}}}}),
                        1);
        const CompanyResult r = *TestWait::waitFor(imprese().perPiva(QStringLiteral("1")));
        QCOMPARE(*r.pec, QStringLiteral("tiene@pec.it"));
        QCOMPARE(*r.sdiCode, QStringLiteral("ZZZ9999"));
        // The PEC call is made even though the PEC is already known; the stored value wins only
        // when the answers are combined.
        QCOMPARE(percorsi(*f.proxy), (QStringList{"IT-start", "IT-pec", "IT-sdicode"}));
    }

    void pecFoundByTheAtSign()
    {
        // The PEC sits under a key with no fixed name, so it has to be recognised by its content.
        // The same answer serves both secondary calls, which lets the last check show that an
        // address is not taken for a recipient code.
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{{"data", ValueMap{{"contatto", "scrivi@pec-esempio.it"}, {"x", 1}}}}), 2);
        f.proxy->script("POST", "companyLookup", risultato(ValueMap{{"data", ValueMap{{"companyName", "Chiocciola"}}}}),
                        1);
        const CompanyResult r = *TestWait::waitFor(imprese().perPiva(QStringLiteral("1")));
        QCOMPARE(*r.pec, QStringLiteral("scrivi@pec-esempio.it"));
        QVERIFY(!r.sdiCode); // the at-sign rule is only for the PEC
    }

    void search()
    {
        QList<CompanyResult> r = TestWait::waitFor(imprese().cerca(QStringLiteral("prova")));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().denominazione, QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(TestWait::waitFor(imprese().cerca(QStringLiteral("0123"))).first().denominazione,
                 QStringLiteral("Forno Finto di Esempio S.n.c."));
        // The search term travels as an object inside "query", not as a plain string, so the
        // request has two levels of that name.
        QCOMPARE(Json::parseObject(f.proxy->last("companyLookup").body).value(u"data").toMap().value(u"query"),
                 Value(ValueMap{{"query", "0123"}}));

        // The results may also sit under "companies", with "name" in place of "companyName". The 3
        // in the list is no map and is skipped, so one company remains.
        f.proxy->script("POST", "companyLookup",
                        risultato(ValueMap{{"data", ValueMap{{"companies", ValueList{ValueMap{{"name", "A"}}, 3}}}}}),
                        1);
        r = TestWait::waitFor(imprese().cerca(QStringLiteral("aa")));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().denominazione, QStringLiteral("A"));
        // An answer of an unexpected type gives no results instead of an error.
        f.proxy->script("POST", "companyLookup", risultato(ValueMap{{"data", 7}}), 1);
        QVERIFY(TestWait::waitFor(imprese().cerca(QStringLiteral("aa"))).isEmpty());
    }

    void searchTooShortFails()
    {
        // One character is refused with the general failure message. The two-character searches
        // above go through.
        const auto e = failureOf<CompanyException>(imprese().cerca(QStringLiteral("x")));
        QVERIFY(e);
        QCOMPARE(e->messaggio(), QStringLiteral("Ricerca non riuscita. Riprova fra poco."));
    }

    void activityData()
    {
        const ValueMap d = *TestWait::waitFor(imprese().datiAttivita(QStringLiteral("09876543217")));
        QVERIFY(d.contains(u"atecoClassification"));
        // The advanced record already has the activity classification, so one call is enough.
        QCOMPARE(percorsi(*f.proxy), QStringList{"IT-advanced"});

        f.proxy->requests.clear();
        // This answer lacks the classification, so the full record is asked for as well. The
        // script has no count and serves both calls, and the full answer is returned even though
        // it has no classification either.
        f.proxy->script("POST", "companyLookup", risultato(ValueMap{{"data", ValueMap{{"companyName", "Solo full"}}}}));
        QCOMPARE(TestWait::waitFor(imprese().datiAttivita(QStringLiteral("1")))->value(u"companyName"),
                 Value("Solo full"));
        QCOMPARE(percorsi(*f.proxy), (QStringList{"IT-advanced", "IT-full"}));

        f.proxy->script("POST", "companyLookup", erroreFunzione(QStringLiteral("INTERNAL"), QStringLiteral("x"), 500));
        // A failed call gives an empty optional here, unlike perPiva, which throws. Callers cannot
        // tell an error from missing data.
        QVERIFY(!TestWait::waitFor(imprese().datiAttivita(QStringLiteral("1"))));
    }

    void noAnswerWithinThirtySeconds()
    {
        f.proxy->script("POST", "companyLookup", RecordingProxy::Reply{200, {}, true});
        auto task = imprese().perPiva(QStringLiteral("09876543217"));
        // The request must have reached the proxy before the clock moves; time advanced earlier
        // might not count against its limit.
        QTRY_COMPARE(f.proxy->count("companyLookup"), 1);
        // The fixture's clock is moved by hand, so the thirty-second limit is reached without
        // waiting for it.
        f.clock->advance(30s);
        const auto e = failureOf<CompanyException>(std::move(task));
        QVERIFY(e);
        QCOMPARE(e->messaggio(), QStringLiteral("Il registro imprese non ha risposto in tempo. Riprova."));
    }

    void failureMessages_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("unauthenticated") << "UNAUTHENTICATED"
                                         << "Sessione scaduta: rientra.";
        QTest::newRow("resource-exhausted") << "RESOURCE_EXHAUSTED"
                                            << "Credito esaurito sul servizio dati imprese.";
        QTest::newRow("permission-denied") << "PERMISSION_DENIED"
                                           << "Questo servizio non è attivo sul nostro account.";
        QTest::newRow("unavailable") << "UNAVAILABLE"
                                     << "Connessione assente: non riesco a raggiungere il registro.";
        // A status with no rule of its own gets the general message.
        QTest::newRow("other") << "ABORTED"
                               << "Ricerca non riuscita. Riprova fra poco.";
    }
    void failureMessages()
    {
        QFETCH(QString, status);
        QFETCH(QString, messaggio);
        // The text sent by the server is not shown: each row expects only the fixed sentence for
        // its status.
        f.proxy->script("POST", "companyLookup", erroreFunzione(status, QStringLiteral("errore del servizio")));
        QCOMPARE(messaggioCompany(imprese().perPiva(QStringLiteral("09876543217"))), messaggio);
    }

    // These rows test the text rules directly, without a call. The rules look for fragments inside
    // the error text, so the same sentence can come from a status code, an exception name or a
    // phrase.
    void messageRules_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("timeout type") << "TimeoutException(x)"
                                      << "Il registro imprese non ha risposto in tempo. Riprova.";
        QTest::newRow("402") << "HTTP 402"
                             << "Credito esaurito sul servizio dati imprese.";
        QTest::newRow("406") << "status 406"
                             << "Questo servizio non è attivo sul nostro account.";
        QTest::newRow("not found")
            << "company not found"
            << "Nessuna impresa trovata con questi dati. Controlla la P.IVA, o compila i campi a mano.";
        QTest::newRow("socket") << "SocketException: refused"
                                << "Connessione assente: non riesco a raggiungere il registro.";
        QTest::newRow("network") << "NetworkException(refused)"
                                 << "Connessione assente: non riesco a raggiungere il registro.";
        // Both codes occur in the text, and the rule for 402 is tried first. Changing the order of
        // the rules would change this answer.
        QTest::newRow("order: 402 before 404") << "402 404"
                                               << "Credito esaurito sul servizio dati imprese.";
        // The fragments are compared with their case, so the capital U keeps this text from
        // matching the expired-session rule.
        QTest::newRow("case-sensitive") << "Unauthenticated"
                                        << "Ricerca non riuscita. Riprova fra poco.";
    }
    void messageRules()
    {
        QFETCH(QString, testo);
        QFETCH(QString, messaggio);
        QCOMPARE(CompanyService::messaggioPer(testo), messaggio);
    }

    // VIES.
    void viesSandbox()
    {
        // The country code is accepted in lower case and put in capitals, so "it" becomes the
        // prefix of "IT09876543217".
        EsitoVies e = TestWait::waitFor(
            ViesService::instance().verifica(QStringLiteral("it"), QStringLiteral("09876543217")));
        QVERIFY(e.valido);
        QCOMPARE(e.denominazione, QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(e.partitaIvaCompleta(), QStringLiteral("IT09876543217"));
        QVERIFY(e.verificatoIl.isValid());
        QVERIFY(!e.daCache);

        // The number repeats its country prefix and contains spaces. Both are removed before the
        // prefix is added again, so the result is "DE123456789" and not "DEDE123456789".
        e = TestWait::waitFor(ViesService::instance().verifica(QStringLiteral("DE"), QStringLiteral("DE 123 456 789")));
        QVERIFY(e.valido);
        // A number can be valid without a name attached, so an empty name is no sign of failure.
        QVERIFY(e.denominazione.isEmpty());
        QCOMPARE(e.partitaIvaCompleta(), QStringLiteral("DE123456789"));

        e = TestWait::waitFor(ViesService::instance().verifica(QStringLiteral("FR"), QStringLiteral("00000000000")));
        // An invalid number is a normal result. Exceptions are kept for numbers that could not be
        // checked at all.
        QVERIFY(!e.valido);
    }

    void viesRefusals()
    {
        // Greece gets its own message, because VIES knows it as EL and not by its usual country
        // code.
        QCOMPARE(messaggioVies(ViesService::instance().verifica(QStringLiteral("GR"), QStringLiteral("123456789"))),
                 QStringLiteral("Per la Grecia VIES usa il codice EL, non GR."));
        QCOMPARE(messaggioVies(ViesService::instance().verifica(QStringLiteral("DE"), QStringLiteral("12345"))),
                 QStringLiteral("La partita IVA 12345 non ha il formato di DE."));
    }

    void viesFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("http");
        QTest::addColumn<QString>("messaggio");
        // The HTTP status is 200, but the result is a list where a map is expected, so it is
        // reported as an unrecognised answer.
        QTest::newRow("list") << Json::write(ValueMap{{"result", ValueList{1}}}) << 200
                              << "Risposta non riconosciuta dal server.";
        // With an empty server message the sentence is chosen by the error code. When the server
        // does send a text, as in the invalid-argument row, that text is shown instead.
        QTest::newRow("unavailable, empty") << erroreFunzione(QStringLiteral("UNAVAILABLE"), QString()).body << 503
                                            << "I registri IVA europei non rispondono in questo momento.";
        QTest::newRow("invalid-argument, message")
            << erroreFunzione(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Numero errato")).body << 400
            << "Numero errato";
        QTest::newRow("permission-denied, empty")
            << erroreFunzione(QStringLiteral("PERMISSION_DENIED"), QString()).body << 403 << "Verifica non consentita.";
        QTest::newRow("other, empty") << erroreFunzione(QStringLiteral("INTERNAL"), QString()).body << 500
                                      << "Verifica non riuscita.";
    }
    void viesFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, http);
        QFETCH(QString, messaggio);
        f.proxy->script("POST", "verificaVies", RecordingProxy::Reply{http, body});
        QCOMPARE(messaggioVies(ViesService::instance().verifica(QStringLiteral("DE"), QStringLiteral("123456789"))),
                 messaggio);
    }

    void viesOtherFailure()
    {
        // The body is not JSON although the status says success. Only the beginning of the message
        // is compared, since the rest comes from the underlying error.
        f.proxy->script("POST", "verificaVies", RecordingProxy::Reply{200, "non è json"});
        QVERIFY(messaggioVies(ViesService::instance().verifica(QStringLiteral("DE"), QStringLiteral("123456789")))
                    .startsWith(QStringLiteral("Verifica non riuscita: ")));
    }

    // Registry extract.
    void extractIsSentWhole()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("SCAN.PDF"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4 visura di prova");
        // Closing the file flushes it, so the service reads all of the content when it opens the
        // same path.
        out.close();
        m_dialogs->openAnswers = {file};
        // The local backend does not read extracts and answers "unavailable". The request is
        // recorded all the same, and its body is what this test is about.
        const auto e = failureOf<RestFunctionsException>(VisuraService::instance().caricaEAnalizza());
        QVERIFY(e);
        QCOMPARE(e->code(), std::optional<QString>("unavailable"));
        const ValueMap sent = Json::parseObject(f.proxy->last("parseVisura").body).value(u"data").toMap();
        QCOMPARE(sent.value(u"mimeType"), Value("application/pdf"));
        // Decoding the base64 text must give back the very bytes of the file, so nothing was cut
        // or converted on the way.
        QCOMPARE(QByteArray::fromBase64(sent.value(u"dataBase64").toString().toLatin1()),
                 QByteArray("%PDF-1.4 visura di prova"));
    }

    void extractTypes_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        // The extension is compared without regard to case, as "x.WebP" shows too. In "a.b.png"
        // only the part after the last dot counts, and a name without an extension is treated as a
        // JPEG image.
        QTest::newRow("pdf capitals") << "SCAN.PDF"
                                      << "application/pdf";
        QTest::newRow("jpeg") << "foto.jpeg"
                              << "image/jpeg";
        QTest::newRow("jpg") << "foto.jpg"
                             << "image/jpeg";
        QTest::newRow("png") << "a.b.png"
                             << "image/png";
        QTest::newRow("webp") << "x.WebP"
                              << "image/webp";
        QTest::newRow("no extension") << "visura"
                                      << "image/jpeg";
    }
    void extractTypes()
    {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QCOMPARE(VisuraService::mimeTypePer(nome), tipo);
    }

    void extractCancelledMakesNoCall()
    {
        // An empty answer stands for a user who closed the dialog. That is no error: the result is
        // an empty optional and nothing is uploaded.
        m_dialogs->openAnswers = {std::nullopt};
        QVERIFY(!TestWait::waitFor(VisuraService::instance().caricaEAnalizza()));
        QCOMPARE(f.proxy->count("parseVisura"), 0);
    }

    void extractAnswers()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("v.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("png");
        out.close();
        // One answer for each of the three calls below; all of them read the same file, since only
        // the scripted server answers differ.
        m_dialogs->openAnswers = {file, file, file};
        f.proxy->script("POST", "parseVisura",
                        risultato(ValueMap{{"tipoSoggetto", "societa"}, {"pIva", "09876543217"}}), 1);
        const std::optional<VisuraResult> r = TestWait::waitFor(VisuraService::instance().caricaEAnalizza());
        QVERIFY(r);
        QCOMPARE(r->tipoSoggetto, std::optional<QString>("societa"));
        QVERIFY(!r->codiceAteco);
        f.proxy->script("POST", "parseVisura", risultato(ValueMap{}), 1);
        // An empty map still gives a result, with its fields unset. This keeps an extract in which
        // nothing was recognised apart from a cancelled dialog, which gives no result.
        const VisuraResult vuoto = *TestWait::waitFor(VisuraService::instance().caricaEAnalizza());
        QVERIFY(!vuoto.tipoSoggetto && !vuoto.pIva && !vuoto.ragioneSociale);
        // A VAT number sent as a number is refused, not converted. The conversion would lose the
        // leading zero: 09876543217 would come back as 9876543217, one digit short.
        f.proxy->script("POST", "parseVisura", risultato(ValueMap{{"pIva", 9876543217LL}}), 1);
        QVERIFY(failureOf<RecordTypeError>(VisuraService::instance().caricaEAnalizza()));
    }
};

QTEST_GUILESS_MAIN(TestCompanyViesVisura)
#include "test_company_vies_visura.moc"
