// The e-signature service over the local backend: the request it sends, the
// signer's page reached from the recorded link, the state check, its errors.
#include "services/fatture/invoices_test_support.h"

#include "backend/rest_exceptions.h"
#include "services/documenti/firma_service.h"
#include "services/fatture/fattura_pdf_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// Lets a scripted answer be a column of a data table and be fetched by QFETCH. The macro has to
// stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(RecordingProxy::Reply)

namespace {

FirmaService& servizio()
{
    return FirmaService::instance();
}

// A quote of the signed-in user, as the editor saves it.
void scriviPreventivo(const QString& id)
{
    // Written straight to the database with no firma entry, so statoDi finds no signature until a
    // request has been made. The payload is built from the same invoice number that chiedi sends.
    scriviDoc(QStringLiteral("users/%1/documenti/%2").arg(uidCorrente(), id),
              ValueMap{{"tipo", "preventivo"},
                       {"numero", "3"},
                       {"clienteNome", "Lumen Prova Software S.r.l."},
                       {"totale", 500.0},
                       {"payload", buildFatturaPayload(fatturaDiProva(QStringLiteral("3")))},
                       {"stato", "aperto"}});
}

// Empty in two cases: the document is not there, or it is there and StatoFirma::da finds no
// signature in it.
std::optional<StatoFirma> statoDi(const QString& id)
{
    const std::optional<ValueMap> doc = leggiDoc(QStringLiteral("users/%1/documenti/%2").arg(uidCorrente(), id));
    return doc ? StatoFirma::da(*doc) : std::nullopt;
}

// Hands back the task without waiting, so a test can wait for its success or pass it to failureOf
// to catch the exception it expects.
QCoro::Task<FirmaAvviata> chiedi(const QString& id)
{
    return servizio().chiediFirma(id, QStringLiteral("PREVENTIVO"),
                                  buildFatturaPayload(fatturaDiProva(QStringLiteral("3"))), LivelloFirma::avanzata,
                                  QStringLiteral("Lumen"), QStringLiteral("lumen@example.com"));
}

// The signer types the code of the message and presses "Firma" on the page of the link.
int firmaDalLink(const QString& link, const QString& codice)
{
    // Plays the signer's browser: a plain form post with a network manager of its own, outside the
    // service under test. The result is the HTTP status, or 0 when no HTTP answer came.
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(link)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A reply that times out still emits finished, so the loop below ends after 30 seconds even if
    // the server stays silent.
    request.setTransferTimeout(30000);
    // The code is percent-encoded because a raw & or + in it would change how the form is split or
    // read.
    QNetworkReply* reply = nam.post(request,
                                    QByteArrayLiteral("azione=firma&codice=") + QUrl::toPercentEncoding(codice));
    // The signal is connected before the loop runs. The reply finishes through event processing,
    // so its end cannot slip by between the two steps.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

} // namespace

// One backend serves all the slots, and each starts with a new user. Some slots let the backend
// answer for real, others script the proxy's answer to reach shapes the backend would not give on
// request, and the last pair reads signature states from plain maps.
class TestFirmaService : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the other slots, so none of them runs
        // against a backend that did not start.
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // A signature request carries a PDF made from the payload, so the data folder is set
        // before the first slot asks for one.
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }
    // Qt Test calls this before every data row too, so rows that write the same id, such as p2, do
    // not meet each other's documents. The reset comes first, or it would undo the sign-up.
    void init()
    {
        f.reset();
        f.signUp();
    }
    void cleanupTestCase() { f.stop(); }

    // Follows one quote from no signature to waiting to signed, checking the stored document at
    // each stage.
    void richiestaFirmaEControllo()
    {
        scriviPreventivo(QStringLiteral("p1"));
        QVERIFY(!statoDi(QStringLiteral("p1")));
        TestWait::waitFor(chiedi(QStringLiteral("p1")));

        // The arguments of the function call travel inside a data object in the request body.
        const ValueMap inviata = Json::parseObject(f.proxy->last("richiediFirmaDocumento").body).value(u"data").toMap();
        // The comparison covers order as well as names. All eight keys are sent even when there is
        // nothing to put in them: the phone and the surname go as empty strings.
        QCOMPARE(inviata.keys(), (QStringList{"documentoId", "livello", "titolo", "pdfBase64", "email", "cellulare",
                                              "nome", "cognome"}));
        QCOMPARE(inviata.value(u"livello").toString(), QStringLiteral("avanzata"));
        QCOMPARE(inviata.value(u"titolo").toString(), QStringLiteral("PREVENTIVO"));
        // Decoded back and checked only for the PDF signature at the start, which is enough to
        // tell a document from an empty or wrongly encoded field.
        QVERIFY(QByteArray::fromBase64(inviata.value(u"pdfBase64").toString().toLatin1()).startsWith("%PDF-"));
        QCOMPARE(inviata.value(u"cellulare"), Value(QString()));
        QCOMPARE(inviata.value(u"cognome"), Value(QString()));

        // Read again from the database, so the request must have recorded its state there and not
        // just returned it.
        std::optional<StatoFirma> s = statoDi(QStringLiteral("p1"));
        QVERIFY(s && s->inAttesa());
        QCOMPARE(s->destinatario(), QStringLiteral("lumen@example.com"));
        QVERIFY(s->link().startsWith(f.backend.sandboxUrl().toString()));
        QVERIFY(!s->firmatoIl());
        // False here means that the check found nothing new. It is an ordinary answer, not an
        // error.
        QCOMPARE(TestWait::waitFor(servizio().aggiornaStato(QStringLiteral("p1"))), false);

        // The link alone, as the requester holds it, signs nothing.
        QCOMPARE(firmaDalLink(s->link(), QString()), 400);
        // The refused attempt with an empty code must leave the request waiting, so the check
        // still has no change to report.
        QCOMPARE(TestWait::waitFor(servizio().aggiornaStato(QStringLiteral("p1"))), false);
        // The code comes from the test backend by link, standing in for the message the signer
        // would receive.
        QCOMPARE(firmaDalLink(s->link(), f.backend.codiceFirma(s->link())), 200);
        QCOMPARE(TestWait::waitFor(servizio().aggiornaStato(QStringLiteral("p1"))), true);
        s = statoDi(QStringLiteral("p1"));
        QVERIFY(s && s->firmato());
        QVERIFY(s->firmatoIl() && s->firmatoIl()->isValid());
        // An hour of slack either way absorbs the time the steps take, yet a time read two hours
        // off its zone would miss by about 7200 seconds and fail.
        QVERIFY(qAbs(s->firmatoIl()->secsTo(QDateTime::currentDateTime())) < 3600);
        // The same signed document now gives false: the result says whether this check changed the
        // state, not whether the document is signed.
        QCOMPARE(TestWait::waitFor(servizio().aggiornaStato(QStringLiteral("p1"))), false);
    }

    void richiestaRifiutataDalBackend()
    {
        // No document with this id is written, so the refusal is the backend's own. The service
        // puts "Firma non avviata: " in front of the function name and the server's text.
        const std::optional<FirmaException> e = failureOf<FirmaException>(chiedi(QStringLiteral("manca")));
        QVERIFY(e);
        QCOMPARE(e->message(),
                 QStringLiteral("Firma non avviata: richiediFirmaDocumento: Non trovo questo documento tra i tuoi."));
    }

    // An empty map counts as a started request, so no field of the answer is required. A list or a
    // text is refused as unrecognised, and an error of the function keeps its own words behind the
    // service's prefix.
    void rispostaDellaRichiesta_data()
    {
        QTest::addColumn<RecordingProxy::Reply>("risposta");
        QTest::addColumn<QString>("errore"); // empty: the request started
        const QString nonRiconosciuta = QStringLiteral("Risposta non riconosciuta dal server.");
        QTest::newRow("mappa vuota") << risultato(ValueMap()) << QString();
        QTest::newRow("lista") << risultato(ValueList{1, 2}) << nonRiconosciuta;
        QTest::newRow("testo") << risultato(QStringLiteral("ok")) << nonRiconosciuta;
        QTest::newRow("errore della funzione")
            << erroreFunzione(QStringLiteral("UNAVAILABLE"), QStringLiteral("Servizio di firma fermo."), 503)
            << QStringLiteral("Firma non avviata: richiediFirmaDocumento: Servizio di firma fermo.");
    }

    void rispostaDellaRichiesta()
    {
        QFETCH(RecordingProxy::Reply, risposta);
        QFETCH(QString, errore);
        scriviPreventivo(QStringLiteral("p2"));
        f.proxy->script("POST", "richiediFirmaDocumento", risposta);
        // Without an exception the optional is empty and turns into an empty string, which is what
        // the row for a started request expects.
        const std::optional<FirmaException> e = failureOf<FirmaException>(chiedi(QStringLiteral("p2")));
        QCOMPARE(e ? e->message() : QString(), errore);
    }

    // Only a real boolean true counts as a change: the text "true" and the number 1 give false. A
    // list gives false as well, where the request treats it as an error.
    void rispostaDelControllo_data()
    {
        QTest::addColumn<RecordingProxy::Reply>("risposta");
        QTest::addColumn<bool>("cambiato");
        QTest::newRow("vero") << risultato(ValueMap{{"cambiato", true}}) << true;
        QTest::newRow("falso") << risultato(ValueMap{{"cambiato", false}}) << false;
        QTest::newRow("testo true") << risultato(ValueMap{{"cambiato", "true"}}) << false;
        QTest::newRow("numero 1") << risultato(ValueMap{{"cambiato", 1}}) << false;
        QTest::newRow("mappa vuota") << risultato(ValueMap()) << false;
        QTest::newRow("lista") << risultato(ValueList{true}) << false;
    }

    void rispostaDelControllo()
    {
        QFETCH(RecordingProxy::Reply, risposta);
        QFETCH(bool, cambiato);
        // No document p3 is written: the answer is scripted, so the slot tests only how the
        // service reads it and what it sends.
        f.proxy->script("POST", "aggiornaStatoFirma", risposta);
        QCOMPARE(TestWait::waitFor(servizio().aggiornaStato(QStringLiteral("p3"))), cambiato);
        QCOMPARE(Json::parseObject(f.proxy->last("aggiornaStatoFirma").body).value(u"data").toMap(),
                 (ValueMap{{"documentoId", "p3"}}));
    }

    // The check's failures reach the caller as they are.
    void controlloFallito()
    {
        // The type is the functions exception, not FirmaException, and the message lacks the
        // "Firma non avviata: " that a failed request gets.
        const std::optional<RestFunctionsException> e = failureOf<RestFunctionsException>(
            servizio().aggiornaStato(QStringLiteral("manca")));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("aggiornaStatoFirma: Non trovo questo documento tra i tuoi."));
    }

    void statoDaDocumento_data()
    {
        QTest::addColumn<ValueMap>("documento");
        QTest::addColumn<bool>("presente");
        QTest::addColumn<QString>("stato"); // "in_attesa", "firmato", "fallito" or "nessuno"
        QTest::addColumn<QDateTime>("firmatoIl");
        // A default QDateTime is invalid, and the rows use it to say that no signing time is
        // expected.
        const QDateTime mai;
        // Stated in UTC so that the saved timestamp and the ISO text 2025-03-05T13:07:00Z name the
        // same instant in both rows.
        const QDateTime istante = QDateTime(QDate(2025, 3, 5), QTime(13, 7), Qt::UTC);
        QTest::newRow("senza firma") << ValueMap{{"numero", "1"}} << false << QString() << mai;
        QTest::newRow("firma non mappa") << ValueMap{{"firma", "firmato"}} << false << QString() << mai;
        // A signature map with no state counts as waiting, and so does a null state. A state with
        // an unknown name is different: the map is present, but none of the three questions
        // answers yes.
        QTest::newRow("senza stato") << ValueMap{{"firma", ValueMap{{"link", "x"}}}} << true << "in_attesa" << mai;
        QTest::newRow("stato nullo") << ValueMap{{"firma", ValueMap{{"stato", Value()}}}} << true << "in_attesa" << mai;
        QTest::newRow("stato sconosciuto")
            << ValueMap{{"firma", ValueMap{{"stato", "annullato"}}}} << true << "nessuno" << mai;
        QTest::newRow("fallito") << ValueMap{{"firma", ValueMap{{"stato", "fallito"}}}} << true << "fallito" << mai;
        QTest::newRow("firmato, istante salvato")
            << ValueMap{{"firma", ValueMap{{"stato", "firmato"}, {"firmatoIl", RestTimestamp::fromDateTime(istante)}}}}
            << true << "firmato" << istante;
        QTest::newRow("firmato, testo ISO")
            << ValueMap{{"firma", ValueMap{{"stato", "firmato"}, {"firmatoIl", "2025-03-05T13:07:00Z"}}}} << true
            << "firmato" << istante;
        // An unreadable time does not undo the signature: the state stays signed and only the time
        // is absent.
        QTest::newRow("firmato, testo non data")
            << ValueMap{{"firma", ValueMap{{"stato", "firmato"}, {"firmatoIl", "ieri"}}}} << true << "firmato" << mai;
    }

    void statoDaDocumento()
    {
        QFETCH(ValueMap, documento);
        QFETCH(bool, presente);
        QFETCH(QString, stato);
        QFETCH(QDateTime, firmatoIl);
        const std::optional<StatoFirma> s = StatoFirma::da(documento);
        QCOMPARE(bool(s), presente);
        // Rows that expect no state end here, since the checks below dereference it.
        if (!s)
            return;
        // All three are checked on every row, so a state that answers yes to two questions fails.
        QCOMPARE(s->inAttesa(), stato == u"in_attesa");
        QCOMPARE(s->firmato(), stato == u"firmato");
        QCOMPARE(s->fallito(), stato == u"fallito");
        QCOMPARE(bool(s->firmatoIl()), firmatoIl.isValid());
        if (s->firmatoIl())
            QCOMPARE(s->firmatoIl()->toUTC(), firmatoIl);
    }
};

QTEST_MAIN(TestFirmaService)
#include "test_firma_service.moc"
